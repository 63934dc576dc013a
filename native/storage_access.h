#pragma once
// KOLVAStorage: the storage-access component, the only way to reach a folder the user picked on shared
// storage. It speaks in opaque document handles and hands back real files only through its cache or a
// direct path. Only Storage (core/storage.h) talks to it.
//
// On the desktop the component is absent: Storage is given none and runs on the app's own clips
// folder. tests/native/storage_access_fake.h is a test double for the paths where it is present.
//
// Answers: JSON arrays and plain texts; an empty text means none. Method names are the component's
// own. Signals are delivered on the main thread; a component that works in the background posts them
// there (MainQueue) before emitting.
#include <string>

#include "platform/scene/signal.h"

namespace vxr {

class KOLVAStorage {
public:
    virtual ~KOLVAStorage() = default;

    // The grant of an earlier pick, kept across runs; empty when none.
    virtual std::string getFolderUri() = 0;
    virtual std::string getFolderLabel(const std::string& tree_uri) = 0;
    // Shows the system picker; answers folder_picked or folder_pick_cancelled.
    virtual void pickFolder() = 0;
    // JSON array of {"name", "folder", "document_uri"}: every file at the top level and in each
    // sub-folder directly inside it. Synchronous.
    virtual std::string listMedia(const std::string& tree_uri) = 0;
    // Changes when the folder's content changes; empty when it cannot tell.
    virtual std::string folderStamp(const std::string& tree_uri) = 0;
    // uris_json: JSON array of handles in order; cached in the background within cap_mb; answers
    // prefetch_done.
    virtual void prefetch(const std::string& uris_json, int cap_mb) = 0;
    virtual std::string cachedPath(const std::string& document_uri) = 0;    // empty when not cached
    virtual std::string playablePath(const std::string& document_uri) = 0;  // empty when refused
    virtual std::string copyToCache(const std::string& document_uri, int cap_mb) = 0;  // blocks; empty on failure
    virtual bool deleteDocument(const std::string& document_uri) = 0;
    // destination: a tree handle or the absolute path of the app clips folder. Answers import_progress
    // per file, then import_done(JSON array of names) or import_failed(reason).
    virtual void importDocuments(const std::string& destination) = 0;
    // Answers pack_progress per file, then pack_done.
    virtual void importPack(const std::string& tree_uri) = 0;
    virtual void cancelImport() = 0;
    // paths_json: JSON array of absolute file paths; names already there are skipped; answers files_copied.
    virtual void copyFilesIntoTree(const std::string& tree_uri, const std::string& paths_json) = 0;
    // Writes the picked picture to destination (a ".png" path); answers image_picked.
    virtual void pickImage(const std::string& destination) = 0;
    virtual std::string appVersion() = 0;     // empty when it cannot tell
    virtual std::string recordingsDir() = 0;  // empty when it cannot tell

    Signal<std::string, std::string> folder_picked;  // uri, label
    Signal<> folder_pick_cancelled;
    Signal<std::string, int, int> import_progress;  // file name, i, n
    Signal<std::string> import_done;                // JSON array of imported names
    Signal<std::string> import_failed;              // reason
    Signal<std::string> image_picked;               // path; empty when nothing was picked
    Signal<int, int> prefetch_done;                 // new copies, MB cached
    Signal<int, int> files_copied;                  // copied, skipped
    Signal<std::string, int, int> pack_progress;    // file name, i, n (n <= 0: total not known)
    Signal<int, int, std::string> pack_done;        // imported, skipped, status
};

}  // namespace vxr

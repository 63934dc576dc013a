#pragma once
// DeckViewSource: what the clip grid and the sequencer strip read of the clip library, the thumbnail
// service, deck A's clip engine and the storage service, behind one seam so the views run headless on a
// fake in tests. Every query is read-only; requesting a thumbnail only queues work in the service.
// The controller's own changes to the library (a rebuild after a new order, live flags read again, every
// thumbnail asked for) and the library's ready signal pass the same seam; the views never use them, and a
// source that only feeds views (a view test's) does nothing for them. LibraryViewSource forwards the real
// services and their four signals. Main thread only.
//
//   LibraryViewSource source(library, thumbs, lane_a, storage);  // all four outlive it
//   grid->setup(&source, label_font);
//   strip->setup(&lane_a_seq, &source, label_font);
#include <memory>
#include <string>
#include <vector>

#include "engine/clip_library.h"
#include "platform/scene/signal.h"

namespace vxr {

class ClipEngine;
class Storage;
class ThumbnailService;
class Texture;

class DeckViewSource {
public:
    virtual ~DeckViewSource() = default;
    virtual Folder get_folder(const FolderId& id) const = 0;
    virtual const ClipData* get_clip(const ClipId& id) const = 0;  // null for an id not held
    virtual ClipId id_for_path(const ClipPath& path) const = 0;
    virtual void request_thumbnail(const ClipId& id) = 0;
    virtual std::vector<ClipPath> deck_clips() const = 0;  // deck A's clip list, in play order
    virtual int deck_current_index() const = 0;            // deck A's clip on air, -1 none
    virtual std::string idle_clip_path() = 0;               // "" when there is no idle clip

    // The controller's, not the views': the library rebuilt from deck A's list, its live flags read again
    // from deck A, every clip's thumbnail asked for. A source without a library does nothing.
    virtual void rebuild_library() {}
    virtual void refresh_live() {}
    virtual void request_all_thumbnails() {}

    // Raised as the services raise theirs.
    Signal<> library_ready;
    Signal<FolderId> folder_updated;
    Signal<ClipId, std::shared_ptr<Texture>> thumbnail_ready;
    Signal<std::string, int, int> clip_changed;  // deck A's: file name, index, count
};

class LibraryViewSource : public DeckViewSource {
public:
    LibraryViewSource(ClipLibrary& library, ThumbnailService& thumbs, ClipEngine& deck_a, Storage& storage);
    ~LibraryViewSource() override;
    LibraryViewSource(const LibraryViewSource&) = delete;
    LibraryViewSource& operator=(const LibraryViewSource&) = delete;

    Folder get_folder(const FolderId& id) const override;
    const ClipData* get_clip(const ClipId& id) const override;
    ClipId id_for_path(const ClipPath& path) const override;
    void request_thumbnail(const ClipId& id) override;
    std::vector<ClipPath> deck_clips() const override;
    int deck_current_index() const override;
    std::string idle_clip_path() override;
    void rebuild_library() override;
    void refresh_live() override;
    void request_all_thumbnails() override;

private:
    ClipLibrary& _library;
    ThumbnailService& _thumbs;
    ClipEngine& _deck;
    Storage& _storage;
    ConnectionId _c_ready = 0, _c_folder = 0, _c_thumb = 0, _c_clip = 0;
};

}  // namespace vxr

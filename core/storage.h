#pragma once
// Storage: where the clips are and how to open them. One instance for the whole run, made before the
// scene. The clips folder is either the app's own clips folder inside the data folder ("app storage")
// or a folder the user picked through the storage-access component (native/storage_access.h), which
// Storage reaches only through document handles and virtual clip paths "saf://<label>/<rel>".
//
// Does: lists the clips folder (top level and one level of sub-folders) into sorted clip paths; turns
// a clip path into its relative name (rel) and back (resolve); gives the decoder a real file
// (playable); deletes clips; starts imports; installs and stages the packaged demo clips; names the
// recordings folder; keeps storage.cfg; at start, removes the temporary files interrupted saves left in
// the data, clips and demo stage folders.
// Does not: decode, or run anything off the main thread (list_clip_folder may be run there by its
// caller). playable() and a scan of a picked folder wait
// for the component and so may stall the frame they run in.
//
// Desktop: Storage(StorageOptions{data_dir, demo_dir, nullptr, defer}).start();
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/clip_id.h"
#include "native/storage_access.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

using ClipPath = std::string;
using ClipRelName = std::string;

// One file of the component's listing.
struct MediaEntry {
    std::string name;          // file name
    std::string folder;        // sub-folder name; empty at the top level
    std::string document_uri;  // the component's handle, opaque
};

struct StorageOptions {
    std::string data_dir;  // the app's private data folder
    std::string demo_dir;  // the packaged, read-only demo_clips folder
    KOLVAStorage* plugin = nullptr;  // the storage-access component; none on the desktop. Not owned.
    // Runs a call at the end of the current frame (the scene's deferred calls). Required.
    std::function<void(std::function<void()>)> defer;
    const Clock* clock = nullptr;              // times playable()'s blocking copy; a SystemClock when null
    // Whole seconds, for picked image names and the age of leftover files; system time when empty.
    std::function<std::int64_t()> unix_time;
    std::string app_version;                   // the project's version text
};

class Storage {
public:
    static constexpr const char* SCHEME = "saf://";
    static constexpr const char* APP_CLIPS = "clips";      // in the data folder
    static constexpr const char* MASK_DIR = "masks";       // in the data folder
    static constexpr const char* CFG_PATH = "storage.cfg"; // in the data folder
    static constexpr const char* DEMO_STAGE = "demo_stage";// in the data folder
    static constexpr int CACHE_CAP_MB = 2048;
    // A temporary file younger than this may be another instance's save in flight.
    static constexpr std::int64_t LEFTOVER_MIN_AGE_S = 60;
    // The folders inside the data folder that the app writes files into, swept of leftover temporaries at
    // start (with the data folder itself): the clips (imports, downloads), the staged packaged clips,
    // the thumbnails, the arrangements, the mask sets, the picked mask images, the calibration dump and
    // the drive's list thumbnails.
    static constexpr const char* WRITTEN_FOLDERS[] = {"clips",    "demo_stage", "thumbs",     "sequences",
                                                      "mask_sets", "masks",      "calib_dump", "thumb_cache"};
    static const std::vector<std::string> VIDEO_EXTS;
    static const std::vector<std::string> DEMO_CLIPS;  // the eight demo clips, in order
    static constexpr const char* IDLE_CLIP = "vxr-ident-720.mp4";
    static constexpr const char* SPLASH_CLIP = "vxr-splash-720.mp4";

    explicit Storage(StorageOptions options);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Removes leftovers of interrupted saves, connects the component, reads storage.cfg, takes the picked
    // folder, makes the app clips folder and runs the first-run demo install. Call once, after connecting
    // to the signals.
    void start();

    // The one live instance (the most recently made), or null.
    static Storage* node();

    bool available() const { return _plugin != nullptr; }
    bool has_folder() const { return !_tree_uri.empty(); }
    bool needs_setup() const { return available() && !has_folder() && !_setup_done; }
    std::string folder_uri() const { return _tree_uri; }
    std::string folder_label() const;
    std::string clips_dir() const;
    std::string app_clips_dir() const { return _app_clips; }
    std::string data_dir() const { return _data_dir; }
    static bool is_virtual(const std::string& path);

    std::vector<ClipPath> scan(const std::string& dir);
    // A local clips folder's listing, split in two so the file-system half can run off the main thread:
    // list_clip_folder reads the file system and builds every string (any thread; the folder's clips'
    // relative names sorted, their paths in the same order, its sub-folders), apply_listing makes it the
    // last scan (main thread) and gives the clip paths, as scan() would, moving them out of the listing
    // rather than building anything per clip. A picked folder (a virtual path) is listed through the
    // component by scan() alone.
    struct ClipListing {
        std::string dir;
        bool ok = false;
        int err = 0;  // errno when the folder could not be opened
        std::vector<ClipRelName> rels;
        std::vector<ClipPath> paths;  // rels[i] in dir
        std::vector<std::string> folders;
    };
    static ClipListing list_clip_folder(const std::string& dir);
    std::vector<ClipPath> apply_listing(ClipListing listing);
    std::vector<std::string> folders() const { return _folders; }
    ClipRelName rel(const std::string& path) const;
    // rel() as a view into `path`, for callers that only read it (valid while `path` is).
    std::string_view rel_view(const std::string& path) const;
    std::string folder_of(const std::string& path) const;
    std::string resolve(const std::string& dir, const std::string& key) const;
    bool exists(const std::string& path) const;
    std::string document_uri(const std::string& path) const;
    std::string playable(const std::string& path);
    // Deletes a clip file (named `delete` in the system's vocabulary, a C++ keyword).
    bool delete_clip(const std::string& path);
    std::string folder_stamp() const;
    bool folder_changed_since_scan() const;
    std::vector<MediaEntry> list_media(const std::string& tree_uri) const;

    void pick_folder();
    void use_app_storage();
    bool import_clips();
    bool import_pack();
    void cancel_import();
    void load_demo_clips();
    bool app_storage_has_clips();
    std::string idle_clip_path();
    std::string splash_clip_path();
    std::string app_version() const;
    bool pick_image();
    std::string recordings_dir(const std::string& fallback) const;

    bool setup_done() const { return _setup_done; }
    bool demo_installed() const { return _demo_installed; }
    // Where start() kept a storage.cfg it could not use (damaged, or oversize), or empty.
    const std::string& settings_kept_as() const { return _settings_kept_as; }

    Signal<std::string> folder_changed;  // the new clips_dir()
    Signal<> folder_pick_cancelled;
    Signal<std::string, int, int> import_progress;  // file name, i, n
    Signal<std::vector<std::string>> import_done;   // imported names; empty when the answer was not an array
    Signal<std::string> import_failed;              // reason
    Signal<std::string> image_picked;               // path; empty when nothing was picked
    Signal<int, int> demo_clips_done;               // copied, skipped
    Signal<std::string, int, int> pack_progress;    // file name, i, n
    Signal<int, int, std::string> pack_done;        // imported, skipped, status

private:
    void _connect_plugin();
    void _disconnect_plugin();
    void _sweep_interrupted_saves();
    void _read_settings();
    bool _write_settings() const;
    void _install_demo_clips();
    int _copy_demo_to_app_storage(const std::string& name);
    std::string _demo_file(const std::string& name);
    void _prefetch(const std::vector<ClipRelName>& rels);
    void _on_folder_picked(const std::string& uri, const std::string& label);

    std::string _data_dir;
    std::string _demo_dir;
    std::string _app_clips;
    KOLVAStorage* _plugin = nullptr;
    std::function<void(std::function<void()>)> _defer;
    const Clock* _clock = nullptr;
    std::unique_ptr<SystemClock> _own_clock;
    std::function<std::int64_t()> _unix_time;
    std::string _configured_version;

    std::string _tree_uri;
    std::string _label;
    std::map<ClipRelName, MediaEntry> _docs;  // last listing of the picked folder
    std::vector<ClipRelName> _index;          // rels of the last scan of any folder, sorted, each once
    std::vector<std::string> _folders;
    std::string _stamp;
    bool _setup_done = false;
    bool _demo_installed = false;
    std::string _settings_kept_as;
    bool _fd_refused = false;
    bool _started = false;
    std::vector<ConnectionId> _plugin_connections;
    Lifetime _alive;
};

// Lower-cased extension of a file name without the dot ("CLIP.MP4" -> "mp4"); empty when none.
std::string file_extension_lower(const std::string& name);

}  // namespace vxr

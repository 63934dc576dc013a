#pragma once
// ClipLibrary: one record per clip of the bound lane (lane A), keyed by clip id, in the lane's play
// order, and the folders the clip grid shows as tabs: "all", "live", "parked" and "dir:<sub-folder>".
// Does: rebuild from the lane's list (at once on clips_ready, coalesced to one per frame on
// clips_scanned), records that keep their identity across rebuilds, live flags read from the lane,
// announcements (library_ready, folder_updated), the thumbnails folder made on the first rebuild.
// Does not: scan, decode or make thumbnails (thumbnail_service.h). Main thread only.
//
//   ClipLibrary library({.storage = &storage, .data_dir = dir, .defer = defer});
//   library.bind(lane_a);
//   library.library_ready.connect([&] { grid.reload(); });
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/clip_id.h"
#include "core/config_value.h"
#include "core/storage.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class ClipEngine;

enum class SourceType { LOCAL, DRIVE };

struct ClipData {
    ClipId id;
    SourceType source_type = SourceType::LOCAL;
    ClipPath path;
    std::string display_name;   // the file name, set when the record is made
    double duration = 0.0;      // not filled in
    Vec2i resolution;           // not filled in
    std::string thumb_cache_path;
    bool is_live = true;
    std::string folder;         // sub-folder of the relative name; empty at the top level
};

using FolderId = std::string;

struct Folder {
    FolderId id;
    std::string name;
    std::vector<ClipId> clip_ids;
};

struct ClipLibraryOptions {
    Storage* storage = nullptr;  // not owned; required
    std::string data_dir;        // the app's data folder; thumbnails lie in its THUMB_DIR
    std::function<void(std::function<void()>)> defer;  // the scene's end-of-frame calls; required
};

class ClipLibrary {
public:
    static constexpr const char* THUMB_DIR = "thumbs";  // in the data folder

    explicit ClipLibrary(ClipLibraryOptions options);
    ~ClipLibrary();
    ClipLibrary(const ClipLibrary&) = delete;
    ClipLibrary& operator=(const ClipLibrary&) = delete;

    void bind(ClipEngine& engine);
    void rebuild();
    bool is_ready() const { return _ready_emitted; }
    std::vector<FolderId> folder_ids() const;
    Folder get_folder(const FolderId& folder_id) const;
    const ClipData* get_clip(const ClipId& id) const;  // null when unknown; stable across rebuilds
    ClipPath path_for(const ClipId& id) const;
    ClipId id_for_path(const ClipPath& path) const;    // an id for any path
    void refresh_live();

    // "<data_dir>/thumbs" and the thumbnail file of an id ("" for a text that is not a clip id).
    std::string thumb_dir() const;
    std::string thumb_path(const ClipId& id) const;
    const std::vector<ClipId>& order() const { return _order; }

    Signal<> library_ready;
    Signal<FolderId> folder_updated;

private:
    void _unbind();

    ClipLibraryOptions _options;
    ClipEngine* _engine = nullptr;
    std::vector<ConnectionId> _connections;
    struct Record {
        ClipData data;
        std::uint64_t stamp = 0;  // the last rebuild that listed it
    };
    std::unordered_map<ClipId, Record> _clips;  // node-based: a record's address survives rebuilds
    std::uint64_t _rebuilds = 0;
    std::vector<Record*> _by_place;  // the records in _order's order, as of the last rebuild
    std::vector<ClipId> _order;
    std::vector<FolderId> _folder_ids = {"all", "live", "parked"};  // as of the last rebuild
    bool _thumb_dir_made = false;
    bool _ready_emitted = false;
    bool _rebuild_pending = false;
    Lifetime _alive;
};

}  // namespace vxr

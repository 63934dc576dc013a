#include "engine/clip_library.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/clip_engine.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr const char* DIR_PREFIX = "dir:";

}  // namespace

ClipLibrary::ClipLibrary(ClipLibraryOptions options) : _options(std::move(options)) {}

ClipLibrary::~ClipLibrary() { _unbind(); }

void ClipLibrary::_unbind() {
    if (!_engine) return;
    _engine->clips_ready.disconnect(_connections.at(0));
    _engine->clips_scanned.disconnect(_connections.at(1));
    _connections.clear();
    _engine = nullptr;
}

void ClipLibrary::bind(ClipEngine& engine) {
    if (_engine == &engine) return;
    _unbind();
    _engine = &engine;
    _connections.push_back(engine.clips_ready.connect([this](int) { rebuild(); }));
    auto alive = _alive.token();
    _connections.push_back(engine.clips_scanned.connect([this, alive](int) {
        if (_rebuild_pending) return;
        _rebuild_pending = true;
        _options.defer([this, alive] {
            if (!alive.expired()) rebuild();
        });
    }));
    if (!engine.clips.empty()) rebuild();
}

std::string ClipLibrary::thumb_dir() const { return _options.data_dir + "/" + THUMB_DIR; }

std::string ClipLibrary::thumb_path(const ClipId& id) const {
    if (!is_clip_id(id)) return "";  // only eight hex digits ever become a file name
    return thumb_dir() + "/" + id + ".webp";
}

ClipId ClipLibrary::id_for_path(const ClipPath& path) const { return clip_id(_options.storage->rel_view(path)); }

void ClipLibrary::rebuild() {
    _rebuild_pending = false;
    if (!_engine) return;
    if (!_thumb_dir_made) {  // once: the thumbnail service's worker makes it again before each write
        std::error_code ec;
        std::filesystem::create_directories(thumb_dir(), ec);
        _thumb_dir_made = true;
    }
    // One look-up per clip: a record listed now is stamped with this rebuild, the rest go after the loop.
    const std::uint64_t stamp = ++_rebuilds;
    std::set<std::string> dirs;
    const std::string* last_dir = nullptr;
    int live = 0;
    _order.clear();
    _order.reserve(_engine->clips.size());
    // A rescan mostly lists what the last one did, in the same order, give or take a clip: the record at
    // the last rebuild's next place (or the one after it, a clip gone) is tried before the table.
    std::vector<Record*> last = std::move(_by_place);
    _by_place.clear();
    _by_place.reserve(_engine->clips.size());
    std::size_t next_last = 0;
    for (const ClipPath& path : _engine->clips) {
        const std::string_view rel = _options.storage->rel_view(path);
        ClipId id = clip_id(rel);
        Record* found = nullptr;
        for (std::size_t j = next_last; j < std::min(next_last + 2, last.size()) && !found; ++j) {
            if (last[j]->data.id == id) {
                found = last[j];
                next_last = j + 1;
            }
        }
        if (!found) {
            auto [it, made] = _clips.try_emplace(id);
            found = &it->second;
            if (made) {
                ClipData& c = found->data;
                c.id = id;
                c.source_type = SourceType::LOCAL;
                c.display_name = file_name_of(path);
                c.thumb_cache_path = thumb_path(c.id);
            }
        }
        Record& r = *found;
        ClipData& c = r.data;
        r.stamp = stamp;
        _by_place.push_back(&r);
        _order.push_back(std::move(id));
        c.path = path;
        c.is_live = _engine->is_live(path);
        const std::size_t slash = rel.find_last_of('/');
        c.folder.assign(slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
        if (c.is_live) ++live;
        // Play order keeps a sub-folder's clips mostly together: the set is asked only when it changes.
        if (!c.folder.empty() && (!last_dir || *last_dir != c.folder)) last_dir = &*dirs.insert(c.folder).first;
    }
    for (auto it = _clips.begin(); it != _clips.end();) {
        if (it->second.stamp == stamp) ++it;
        else it = _clips.erase(it);
    }
    _folder_ids = {"all", "live", "parked"};
    for (const auto& d : dirs) _folder_ids.push_back(DIR_PREFIX + d);
    _ready_emitted = true;
    const int all = static_cast<int>(_order.size());
    // A clip listed twice under one id (a hash collision) counts as often as the LIVE tab shows it.
    if (static_cast<std::size_t>(all) != _clips.size()) live = static_cast<int>(get_folder("live").clip_ids.size());
    log_line("ClipLibrary", "%d clips · all=%d live=%d parked=%d", static_cast<int>(_clips.size()), all, live,
             all - live);
    library_ready.emit();
    for (const FolderId& f : _folder_ids) folder_updated.emit(f);
}

std::vector<FolderId> ClipLibrary::folder_ids() const { return _folder_ids; }

Folder ClipLibrary::get_folder(const FolderId& folder_id) const {
    Folder f;
    f.id = folder_id;
    enum class Kind { ALL, LIVE, PARKED, DIR } kind = Kind::ALL;
    std::string dir;
    if (folder_id == "live") {
        kind = Kind::LIVE;
        f.name = "LIVE";
    } else if (folder_id == "parked") {
        kind = Kind::PARKED;
        f.name = "PARKED";
    } else if (folder_id.rfind(DIR_PREFIX, 0) == 0) {
        kind = Kind::DIR;
        dir = folder_id.substr(std::char_traits<char>::length(DIR_PREFIX));
        f.name = dir;
    } else {
        f.name = "ALL";
    }
    for (const ClipId& id : _order) {
        auto it = _clips.find(id);
        if (it == _clips.end()) continue;
        const ClipData& c = it->second.data;
        const bool in = kind == Kind::ALL || (kind == Kind::LIVE && c.is_live) ||
                        (kind == Kind::PARKED && !c.is_live) || (kind == Kind::DIR && c.folder == dir);
        if (in) f.clip_ids.push_back(id);
    }
    return f;
}

const ClipData* ClipLibrary::get_clip(const ClipId& id) const {
    auto it = _clips.find(id);
    return it == _clips.end() ? nullptr : &it->second.data;
}

ClipPath ClipLibrary::path_for(const ClipId& id) const {
    const ClipData* c = get_clip(id);
    return c ? c->path : ClipPath();
}

void ClipLibrary::refresh_live() {
    if (!_engine) return;
    for (auto& [id, r] : _clips) r.data.is_live = _engine->is_live(r.data.path);
    for (const char* f : {"all", "live", "parked"}) folder_updated.emit(f);
}

}  // namespace vxr

/*
 * Finds clips on disk or in a picked folder and turns each into a path, a relative name and
 * something that can be opened. A scan fills one shared index of sorted relative names, which
 * resolve() searches; for a picked folder it also fills a map from relative name to document
 * handle, which exists(), playable() and delete_clip() rely on. start() must run before the
 * component's answers can arrive, since it makes the connections that turn them into this class's
 * own signals. A virtual path has to be scanned before it can be played or deleted.
 */
#include "core/storage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/atomic_file.h"
#include "core/config_file.h"
#include "platform/os/json.h"
#include "platform/os/log.h"
#include "platform/os/temp_files.h"

namespace fs = std::filesystem;

namespace vxr {

// Compared with the output of file_extension_lower(), so entries must be lower case and carry no
// dot.
const std::vector<std::string> Storage::VIDEO_EXTS = {"mp4", "mov", "mkv", "webm", "m4v", "avi"};
// Holds IDLE_CLIP but not SPLASH_CLIP, so the splash clip is not among those copied to app storage
// or into a picked folder.
const std::vector<std::string> Storage::DEMO_CLIPS = {
    "POP_box_glitchtex_05_loop02.mp4", "POP_box_glitchtex_05_loop04.mp4", "TERRAIN_NOISE_001_loop01.mp4",
    "TERRAIN_NOISE_003_loop01.mp4",    "vxr-ident-720.mp4",               "vxr_loop_03.mp4",
    "vxr_loop_04.mp4",                 "vxr_loop_05.mp4",
};

namespace {

// Set by the constructor and cleared by the destructor only if it still points at that object, so
// destroying an older instance leaves a newer one reachable. There is no lock around it.
Storage* g_instance = nullptr;

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool is_video_name(const std::string& name) {
    const std::string ext = file_extension_lower(name);
    return std::find(Storage::VIDEO_EXTS.begin(), Storage::VIDEO_EXTS.end(), ext) != Storage::VIDEO_EXTS.end();
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A plain name the component gave for a file or a sub-folder: one path element, nothing that could
// climb out of the folder or split a relative name.
bool is_plain_element(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

struct DirListing {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
};

// Names in a folder (following links), or -errno when it cannot be opened. The entry's own type where the
// file system gives one; one stat for a link or an unknown type.
int list_dir(const std::string& dir, DirListing* out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -errno;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        bool is_dir = e->d_type == DT_DIR, is_file = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            // stat() follows the link, so a link to a video counts as a file and a link to a
            // folder as a folder. A link whose target is gone fails here and is left out of the
            // listing.
            if (::stat(join(dir, name).c_str(), &st) != 0) continue;
            is_dir = S_ISDIR(st.st_mode);
            is_file = S_ISREG(st.st_mode);
        }
        // Sockets, devices and pipes match neither flag and are dropped. Names arrive in directory
        // order, so callers sort what they need sorted.
        if (is_dir) out->dirs.push_back(std::move(name));
        else if (is_file) out->files.push_back(std::move(name));
    }
    ::closedir(d);
    return 0;
}

}  // namespace

std::string file_extension_lower(const std::string& name) {
    // The folder part goes first, so a dot in a folder name is not taken for an extension:
    // "day.1/clip" gives "", while "day.1/CLIP.MP4" gives "mp4".
    const std::string base = base_name(name);
    auto dot = base.find_last_of('.');
    // A trailing dot counts as no extension ("clip." gives ""). A leading one does count, so
    // ".mp4" gives "mp4".
    if (dot == std::string::npos || dot + 1 == base.size()) return "";
    std::string ext = base.substr(dot + 1);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Storage::Storage(StorageOptions o)
    : _data_dir(fs::path(o.data_dir).lexically_normal().string()),
      _demo_dir(fs::path(o.demo_dir).lexically_normal().string()),
      _plugin(o.plugin),
      _defer(std::move(o.defer)),
      _clock(o.clock),
      _unix_time(std::move(o.unix_time)),
      _configured_version(std::move(o.app_version)) {
    while (_data_dir.size() > 1 && _data_dir.back() == '/') _data_dir.pop_back();
    while (_demo_dir.size() > 1 && _demo_dir.back() == '/') _demo_dir.pop_back();
    // lexically_normal() keeps a trailing slash, so the loops above trim it: "/data/app/" becomes
    // "/data/app" and the clips folder "/data/app/clips". The size check leaves a lone "/" as it
    // is.
    _app_clips = join(_data_dir, APP_CLIPS);
    // A caller's clock is borrowed and must outlive this object; the fallback is owned by
    // _own_clock, with _clock pointing into it.
    if (!_clock) {
        _own_clock = std::make_unique<SystemClock>();
        _clock = _own_clock.get();
    }
    if (!_unix_time) {
        _unix_time = [] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
        };
    }
    if (!_defer) _defer = [](std::function<void()> fn) { fn(); };  // a misuse, but never lose the answer
    g_instance = this;
}

Storage::~Storage() {
    // The connected handlers capture this, so they are removed before any member goes away. Calls
    // already handed to _defer are covered separately, by the _alive token they check.
    _disconnect_plugin();
    if (g_instance == this) g_instance = nullptr;
}

Storage* Storage::node() { return g_instance; }

void Storage::start() {
    if (_started) return;
    _started = true;
    // The order below matters. Settings are read before the demo install, which looks at
    // _demo_installed, and the folder is fetched before it too, because the install rewrites
    // storage.cfg with the current _tree_uri and _label. The clips folder has to exist before
    // clips are copied into it.
    _sweep_interrupted_saves();
    if (_plugin) _connect_plugin();
    _read_settings();
    if (_plugin) {
        // The component, not storage.cfg, decides which folder is in use: the saved folder_uri and
        // folder_label are not read back by _read_settings().
        _tree_uri = _plugin->getFolderUri();
        if (!_tree_uri.empty()) _label = _plugin->getFolderLabel(_tree_uri);
    }
    std::error_code ec;
    // The error_code overload does not throw; a failure is logged and startup goes on.
    fs::create_directories(_app_clips, ec);
    if (ec) log_line("storage", "could not make %s (%s)", _app_clips.c_str(), ec.message().c_str());
    _install_demo_clips();
    log_line("storage", "clips = %s%s", clips_dir().c_str(), _plugin ? "" : " (no SAF plugin: desktop/editor)");
}

// ---- component ------------------------------------------------------------------------------------------

void Storage::_connect_plugin() {
    // The order of this list is a contract: _disconnect_plugin() pairs each id with its signal by
    // position. A new connection needs a matching line there and a new count in its size check.
    KOLVAStorage& p = *_plugin;
    _plugin_connections = {
        p.folder_picked.connect([this](std::string uri, std::string label) { _on_folder_picked(uri, label); }),
        p.folder_pick_cancelled.connect([this] { folder_pick_cancelled.emit(); }),
        p.import_progress.connect([this](std::string name, int i, int n) { import_progress.emit(name, i, n); }),
        p.import_done.connect([this](std::string json) {
            // The answer is a JSON array of file names. Elements that are not strings are skipped,
            // and text that does not parse still emits import_done, with an empty list.
            std::vector<std::string> names;
            auto parsed = json_parse(json);
            if (parsed && parsed->is_array())
                for (const auto& e : *parsed)
                    if (e.is_string()) names.push_back(e.get<std::string>());
            import_done.emit(names);
        }),
        p.import_failed.connect([this](std::string reason) { import_failed.emit(reason); }),
        p.image_picked.connect([this](std::string path) { image_picked.emit(path); }),
        p.prefetch_done.connect([](int n, int mb) {
            log_line("storage", "prefetch: %d new cop%s, %d MB cached", n, n == 1 ? "y" : "ies", mb);
        }),
        p.files_copied.connect([this](int copied, int skipped) { demo_clips_done.emit(copied, skipped); }),
        p.pack_progress.connect([this](std::string name, int i, int n) { pack_progress.emit(name, i, n); }),
        p.pack_done.connect([this](int imported, int skipped, std::string status) {
            pack_done.emit(imported, skipped, status);
        }),
    };
}

void Storage::_disconnect_plugin() {
    // The list is empty until start() has connected and again after the clear() below, so the size
    // check makes this a no-op in both cases.
    if (!_plugin || _plugin_connections.size() != 10) return;
    KOLVAStorage& p = *_plugin;
    p.folder_picked.disconnect(_plugin_connections[0]);
    p.folder_pick_cancelled.disconnect(_plugin_connections[1]);
    p.import_progress.disconnect(_plugin_connections[2]);
    p.import_done.disconnect(_plugin_connections[3]);
    p.import_failed.disconnect(_plugin_connections[4]);
    p.image_picked.disconnect(_plugin_connections[5]);
    p.prefetch_done.disconnect(_plugin_connections[6]);
    p.files_copied.disconnect(_plugin_connections[7]);
    p.pack_progress.disconnect(_plugin_connections[8]);
    p.pack_done.disconnect(_plugin_connections[9]);
    _plugin_connections.clear();
}

void Storage::_on_folder_picked(const std::string& uri, const std::string& label) {
    // All state is replaced and saved before the signal goes out, so a handler that calls
    // clips_dir() or scan() already sees the new folder. Until that scan, _docs is empty and
    // exists() answers false for virtual paths.
    _tree_uri = uri;
    _label = label;
    _docs.clear();
    _stamp.clear();  // belonged to the old folder; the new one has not been scanned
    _setup_done = true;
    _write_settings();
    log_line("storage", "folder picked: %s (%s)", label.c_str(), uri.c_str());
    folder_changed.emit(clips_dir());
}

// ---- settings -------------------------------------------------------------------------------------------

void Storage::_sweep_interrupted_saves() {
    // One reading of the time serves every folder, so all leftovers are judged against the same
    // moment.
    const std::int64_t now_s = _unix_time();
    int removed = 0;
    removed += sweep_temps(_data_dir, now_s, LEFTOVER_MIN_AGE_S);
    for (const char* dir : WRITTEN_FOLDERS) removed += sweep_temps(join(_data_dir, dir), now_s, LEFTOVER_MIN_AGE_S);
    if (removed > 0)
        log_line("storage", "removed %d temporary file%s left by interrupted saves", removed, removed == 1 ? "" : "s");
}

void Storage::_read_settings() {
    SectionedConfigFile f;
    const ConfigLoadResult r = f.load(join(_data_dir, CFG_PATH));
    // Copied before the check below, because the kept name is of interest exactly when loading
    // failed. In that case both flags stay false and the demo install runs again, passing over
    // clips that are already there.
    _settings_kept_as = r.kept_as;
    if (!r.ok()) return;
    _setup_done = f.get_bool("storage", "setup_done", false);
    _demo_installed = f.get_bool("storage", "demo_installed", false);
}

bool Storage::_write_settings() const {
    // Starts from an empty config, so every value that must survive has to be set here on each
    // save.
    SectionedConfigFile f;
    f.set("storage", "setup_done", _setup_done);
    f.set("storage", "demo_installed", _demo_installed);
    f.set("storage", "folder_uri", _tree_uri);
    f.set("storage", "folder_label", _label);
    return f.save(join(_data_dir, CFG_PATH));
}

// ---- folders and names ----------------------------------------------------------------------------------

std::string Storage::folder_label() const { return has_folder() ? _label : "APP STORAGE"; }

std::string Storage::clips_dir() const {
    if (has_folder()) return std::string(SCHEME) + (_label.empty() ? "clips" : _label);
    return _app_clips;
}

// rfind() with position 0 can only match at the start, so this is a prefix test that does not
// search the rest of the path.
bool Storage::is_virtual(const std::string& path) { return path.rfind(SCHEME, 0) == 0; }

std::vector<ClipPath> Storage::scan(const std::string& dir) {
    // A virtual dir lists the folder in _tree_uri whatever label it carries; dir itself is only
    // used to build the returned paths. A local scan replaces _index and _folders but leaves _docs
    // and _stamp as they were.
    _index.clear();
    std::vector<ClipRelName> rels;
    std::set<std::string> folder_set;
    if (is_virtual(dir)) {
        _docs.clear();
        for (const MediaEntry& e : list_media(_tree_uri)) {
            // A relative name is split at its slash later on, so a name or folder holding a slash
            // of its own is dropped here, as is an entry without a name.
            if (!is_plain_element(e.name) || !is_video_name(e.name)) continue;
            if (!e.folder.empty() && !is_plain_element(e.folder)) continue;
            ClipRelName r = e.folder.empty() ? e.name : e.folder + "/" + e.name;
            // Looked up before the assignment below, so two entries with the same relative name
            // give one clip, with the handle of the later entry.
            if (_docs.find(r) == _docs.end()) rels.push_back(r);
            _docs[r] = e;
            if (!e.folder.empty()) folder_set.insert(e.folder);
        }
        std::sort(rels.begin(), rels.end());
        _stamp = folder_stamp();
        // Must come after _docs is filled, since _prefetch() takes the handles from there.
        _prefetch(rels);
    } else {
        return apply_listing(list_clip_folder(dir));
    }
    // The set has already sorted the folder names and removed repeats.
    _folders.assign(folder_set.begin(), folder_set.end());
    std::vector<ClipPath> out;
    out.reserve(rels.size());
    for (const auto& r : rels) out.push_back(join(dir, r));
    _index = std::move(rels);  // sorted, and each once: _docs took every name once
    return out;
}

Storage::ClipListing Storage::list_clip_folder(const std::string& dir) {
    // Uses no member of an instance, which is what lets it run on another thread while the main
    // thread works with the last scan.
    ClipListing out;
    out.dir = dir;
    DirListing top;
    if (int err = list_dir(dir, &top); err != 0) {
        out.err = -err;
        return out;
    }
    out.ok = true;
    for (const auto& f : top.files)
        if (is_video_name(f)) out.rels.push_back(f);
    std::sort(top.dirs.begin(), top.dirs.end());
    for (const auto& sub : top.dirs) {
        // Hidden sub-folders are left out, both as folders and for the clips in them.
        if (sub[0] == '.') continue;
        DirListing inner;
        // A sub-folder that cannot be opened is passed over without failing the listing. One that
        // opens but holds no video still appears in folders.
        if (list_dir(join(dir, sub), &inner) != 0) continue;
        out.folders.push_back(sub);
        for (const auto& f : inner.files)
            if (is_video_name(f)) out.rels.push_back(sub + "/" + f);
    }
    // Sorted by whole relative name, as resolve() and delete_clip() need for their binary
    // searches. The paths are built afterwards so that paths[i] belongs to rels[i].
    std::sort(out.rels.begin(), out.rels.end());
    out.paths.reserve(out.rels.size());
    for (const auto& r : out.rels) out.paths.push_back(join(dir, r));
    return out;
}

std::vector<ClipPath> Storage::apply_listing(ClipListing listing) {
    _index.clear();
    // A failed listing also empties the last scan, so resolve() finds nothing rather than clips of
    // an earlier folder.
    if (!listing.ok) {
        log_line("storage", "could not open %s (err %s)", listing.dir.c_str(), std::strerror(listing.err));
        _folders.clear();
        return {};
    }
    _folders = std::move(listing.folders);
    _index = std::move(listing.rels);  // sorted; a folder holds each name once
    // A member of a parameter is not moved implicitly on return; without std::move every path
    // would be copied.
    return std::move(listing.paths);
}

ClipRelName Storage::rel(const std::string& path) const { return ClipRelName(rel_view(path)); }

std::string_view Storage::rel_view(const std::string& path) const {
    // clips_dir() + "/" matched piece by piece: the library asks this for every clip of every rebuild.
    std::string_view rest(path);
    // Strips part from the front of rest only if it matches, so the && chain below stops at the
    // first piece that differs.
    auto take = [&rest](std::string_view part) {
        if (rest.substr(0, part.size()) != part) return false;
        rest.remove_prefix(part.size());
        return true;
    };
    const bool inside = has_folder() ? take(SCHEME) && take(_label.empty() ? std::string_view("clips") : _label)
                                     : take(_app_clips);
    if (inside && take("/") && !rest.empty()) return rest;
    const std::string_view whole(path);
    const std::size_t slash = whole.find_last_of('/');
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

std::string Storage::folder_of(const std::string& path) const {
    // "day1/a.mp4" gives "day1"; a top-level clip, or one outside the clips folder, gives "".
    const ClipRelName r = rel(path);
    auto slash = r.find_last_of('/');
    return slash == std::string::npos ? "" : r.substr(0, slash);
}

std::string Storage::resolve(const std::string& dir, const std::string& key) const {
    if (key.empty()) return "";
    // An exact relative name wins, so the key "x.mp4" finds a top-level x.mp4 before one in a
    // sub-folder.
    if (std::binary_search(_index.begin(), _index.end(), key)) return join(dir, key);
    if (key.find('/') != std::string::npos) return "";
    // A bare name takes the first match in sorted order: with "a/x.mp4" and "b/x.mp4" in the
    // index, "x.mp4" resolves to the one in a. This walks the whole index, unlike the exact search
    // above.
    for (const auto& r : _index)
        if (base_name(r) == key) return join(dir, r);
    return "";
}

bool Storage::exists(const std::string& path) const {
    // Answered from the last listing without asking the component, so a file added or removed
    // since then is not noticed.
    if (is_virtual(path)) return _docs.count(rel(path)) > 0;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string Storage::document_uri(const std::string& path) const {
    if (!is_virtual(path)) return "";
    auto it = _docs.find(rel(path));
    return it == _docs.end() ? "" : it->second.document_uri;
}

std::string Storage::playable(const std::string& path) {
    if (!is_virtual(path)) return path;
    const std::string handle = document_uri(path);
    if (handle.empty() || !_plugin) {
        log_line("storage", "%s is not in the folder any more", base_name(path).c_str());
        return "";
    }
    // Tried from cheapest to dearest: a copy already cached, then a path the component can open
    // directly, then a blocking copy into the cache.
    std::string p = _plugin->cachedPath(handle);
    if (!p.empty()) return p;
    // One empty answer from playablePath() turns this step off for the life of the object, and
    // later clips that are not cached go straight to the copy.
    if (!_fd_refused) {
        p = _plugin->playablePath(handle);
        if (!p.empty()) return p;
        _fd_refused = true;
    }
    const std::int64_t t0 = _clock->now_msec();
    p = _plugin->copyToCache(handle, CACHE_CAP_MB);
    log_line("storage", "%s: fd refused, cached copy in %d ms", base_name(path).c_str(),
             static_cast<int>(_clock->now_msec() - t0));
    return p;
}

bool Storage::delete_clip(const std::string& path) {
    if (is_virtual(path)) {
        const ClipRelName r = rel(path);
        auto it = _docs.find(r);
        // The maps are touched only after the component reports success, so a refused delete
        // leaves the clip listed.
        if (it == _docs.end() || !_plugin || !_plugin->deleteDocument(it->second.document_uri)) return false;
        _docs.erase(it);
        if (auto at = std::lower_bound(_index.begin(), _index.end(), r); at != _index.end() && *at == r)
            _index.erase(at);
        return true;
    }
    // Only a clip inside the clips folder, at most one level down: a path built from a hand-edited
    // name ("../settings.cfg") must never delete anything else.
    const std::string d = clips_dir() + "/";
    if (path.compare(0, d.size(), d) != 0 || !is_video_name(path)) {
        log_line("storage", "refusing to delete %s: not a clip in %s", path.c_str(), clips_dir().c_str());
        return false;
    }
    const std::string r = path.substr(d.size());
    const auto slash = r.find('/');
    // For "day1/a.mp4" first is "day1" and second "a.mp4". Without a slash, substr(0, npos) takes
    // the whole name. "../x.mp4" fails on first, and "a/b/c.mp4" on second, which still holds a
    // slash.
    const std::string first = r.substr(0, slash);
    const std::string second = slash == std::string::npos ? "" : r.substr(slash + 1);
    if (!is_plain_element(first) || (slash != std::string::npos && !is_plain_element(second))) {
        log_line("storage", "refusing to delete %s: not a clip in %s", path.c_str(), clips_dir().c_str());
        return false;
    }
    if (!is_regular_file(path)) return false;
    // unlink() removes the entry itself, so for a link to a video the link goes and its target
    // stays.
    return ::unlink(path.c_str()) == 0;
}

std::string Storage::folder_stamp() const {
    if (!_plugin || _tree_uri.empty()) return "";
    return _plugin->folderStamp(_tree_uri);
}

bool Storage::folder_changed_since_scan() const {
    // An empty stamp, here or in the fresh answer below, means unknown and is reported as
    // unchanged.
    if (_stamp.empty()) return false;
    const std::string now = folder_stamp();
    return !now.empty() && now != _stamp;
}

std::vector<MediaEntry> Storage::list_media(const std::string& tree_uri) const {
    std::vector<MediaEntry> out;
    if (!_plugin || tree_uri.empty()) return out;
    auto parsed = json_parse(_plugin->listMedia(tree_uri));
    if (!parsed || !parsed->is_array()) return out;
    // A missing or non-string field reads as "". scan() then drops an entry without a name and
    // treats one without a folder as top level.
    auto text_of = [](const Json& obj, const char* key) {
        auto it = obj.find(key);
        return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (const auto& e : *parsed) {
        if (!e.is_object()) continue;
        out.push_back({text_of(e, "name"), text_of(e, "folder"), text_of(e, "document_uri")});
    }
    return out;
}

void Storage::_prefetch(const std::vector<ClipRelName>& rels) {
    if (!_plugin || rels.empty()) return;
    Json uris = Json::array();
    // operator[] would insert an empty entry for an unknown name; scan() passes only names it has
    // just put in _docs.
    for (const auto& r : rels) uris.push_back(_docs[r].document_uri);
    _plugin->prefetch(json_dump(uris), CACHE_CAP_MB);
}

// ---- folder choice and imports --------------------------------------------------------------------------

void Storage::pick_folder() {
    if (_plugin) _plugin->pickFolder();
}

void Storage::use_app_storage() {
    // Set and saved before the signal, so needs_setup() is already false when handlers run.
    _setup_done = true;
    _write_settings();
    folder_changed.emit(clips_dir());
}

bool Storage::import_clips() {
    if (!_plugin) return false;
    // True means only that the request was sent; the outcome comes later through import_done or
    // import_failed.
    _plugin->importDocuments(has_folder() ? _tree_uri : _app_clips);
    return true;
}

bool Storage::import_pack() {
    if (!_plugin || !has_folder()) return false;
    _plugin->importPack(_tree_uri);
    return true;
}

void Storage::cancel_import() {
    if (_plugin) _plugin->cancelImport();
}

// ---- demo clips -----------------------------------------------------------------------------------------

int Storage::_copy_demo_to_app_storage(const std::string& name) {
    const std::string dst = join(_app_clips, name);
    struct stat st {};
    // lstat() rather than stat(), so even a link with a missing target counts as taken. Returns 0
    // for a name already there, 1 for a copy made and -1 for a failure.
    if (::lstat(dst.c_str(), &st) == 0) return 0;  // never overwritten
    const std::string src = join(_demo_dir, name);
    if (!is_regular_file(src)) return -1;
    // Through a temporary file, so a copy cut short is never taken for a clip on the next run.
    std::string err;
    if (!copy_file_atomic(src, dst, &err)) {
        log_line("storage", "could not copy %s to %s (%s)", name.c_str(), _app_clips.c_str(), err.c_str());
        return -1;
    }
    return 1;
}

void Storage::_install_demo_clips() {
    if (_demo_installed) return;
    int copied = 0;
    for (const auto& name : DEMO_CLIPS)
        if (_copy_demo_to_app_storage(name) == 1) ++copied;
    // Set whatever the copies returned, so a demo clip the user deletes does not come back at the
    // next start. load_demo_clips() is the way to ask for them again.
    _demo_installed = true;
    _write_settings();
    if (copied > 0) log_line("storage", "demo clips: %d copied to %s", copied, _app_clips.c_str());
}

std::string Storage::_demo_file(const std::string& name) {
    const std::string in_app = join(_app_clips, name);
    if (is_regular_file(in_app)) return in_app;
    const std::string packaged = join(_demo_dir, name);
    const std::string stage_dir = join(_data_dir, DEMO_STAGE);
    const std::string staged = join(stage_dir, name);
    struct stat staged_st {}, packaged_st {};
    // A staged copy whose size differs from the packaged clip is removed and made again below.
    // Equal sizes keep it, and so does a missing packaged file, as the second stat() then fails.
    if (::stat(staged.c_str(), &staged_st) == 0 && ::stat(packaged.c_str(), &packaged_st) == 0 &&
        staged_st.st_size != packaged_st.st_size) {
        ::unlink(staged.c_str());
    }
    if (!is_regular_file(staged)) {
        if (!is_regular_file(packaged)) return "";
        std::error_code ec;
        // ec is not looked at: if the folder could not be made, the copy below fails and logs the
        // reason.
        fs::create_directories(stage_dir, ec);
        std::string err;
        if (!copy_file_atomic(packaged, staged, &err)) {
            log_line("storage", "could not stage %s (%s)", name.c_str(), err.c_str());
            return "";
        }
    }
    return staged;
}

void Storage::load_demo_clips() {
    if (_plugin && has_folder()) {
        Json paths = Json::array();
        for (const auto& name : DEMO_CLIPS) {
            const std::string p = _demo_file(name);
            if (!p.empty()) paths.push_back(p);
        }
        // The result arrives through files_copied, which is passed on as demo_clips_done, the same
        // signal the local branch below emits itself.
        _plugin->copyFilesIntoTree(_tree_uri, json_dump(paths));
        return;
    }
    // A failed copy (-1) counts in neither number: of eight clips, five new, two present and one
    // failed give (5, 2).
    int copied = 0, skipped = 0;
    for (const auto& name : DEMO_CLIPS) {
        const int r = _copy_demo_to_app_storage(name);
        if (r == 1) ++copied;
        if (r == 0) ++skipped;
    }
    // Always after the call has returned, so a caller may connect after asking.
    _defer([token = _alive.token(), this, copied, skipped] {
        // Checked before this is used, since the object may be gone by the time the deferred call
        // runs.
        if (token.expired()) return;
        demo_clips_done.emit(copied, skipped);
    });
}

// Does a full scan, so _index and _folders describe app storage afterwards, whichever folder was
// scanned before.
bool Storage::app_storage_has_clips() { return !scan(_app_clips).empty(); }

std::string Storage::idle_clip_path() { return _demo_file(IDLE_CLIP); }
// Not part of the demo install, so unless a file of this name is in app storage, the clip is
// served from the stage folder.
std::string Storage::splash_clip_path() { return _demo_file(SPLASH_CLIP); }

std::string Storage::app_version() const {
    if (_plugin) {
        std::string v = _plugin->appVersion();
        if (!v.empty()) return v;
    }
    return _configured_version.empty() ? "dev" : _configured_version;
}

bool Storage::pick_image() {
    if (!_plugin) return false;
    const std::string dir = join(_data_dir, MASK_DIR);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The target name carries the time in seconds, as in "mask_1700000000.png". The picked path
    // comes back through image_picked, not from this call.
    _plugin->pickImage(join(dir, "mask_" + std::to_string(_unix_time()) + ".png"));
    return true;
}

std::string Storage::recordings_dir(const std::string& fallback) const {
    if (_plugin) {
        std::string d = _plugin->recordingsDir();
        if (!d.empty()) return d;
    }
    return fallback;
}

}  // namespace vxr

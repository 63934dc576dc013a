/*
 * Brings clips from the clip server and the cloud drive into lane A, and toggles the two screens
 * where they are picked. build() makes the services from settings taken earlier, frame() drives
 * them, and a screen is made the first time it is asked for. Both kinds of download end alike:
 * lane A rescans, and only the rescan's callback picks a clip by index and flashes the result,
 * since the new file has no index before that. Download and rescan callbacks are tied to _alive,
 * so a late answer does nothing once this object has gone.
 */
#include "controller/deck/clip_sources.h"

#include "controller/chrome/nav_bar.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "net/http/file_names.h"
#include "platform/ui/text.h"
#include "platform/os/log.h"

namespace vxr {
namespace fs = std::filesystem;

// env, lane_a and status are kept as references and must outlive this object. The services stay
// null until build(), which is why the other methods test them first.
ClipSources::ClipSources(ClipSourcesEnv& env, DeckEngine& lane_a, StatusLine& status, NavBar&,
                         std::string data_dir)
    : _env(env), _lane_a(lane_a), _status(status), _data_dir(std::move(data_dir)) {}

ClipSources::~ClipSources() {
    // The screens hold handlers into the services: they go first (when the layer has not gone already).
    for (Control* c : {static_cast<Control*>(_clip_browser.get()), static_cast<Control*>(_drive_browser.get())}) {
        if (c && c->parent()) c->parent()->remove_child(c);
    }
}

// build() reads this copy once, so settings applied after it do not reach the services already
// made.
void ClipSources::apply_settings(const SettingsRecord& record) { _settings = record.clip_sources; }

void ClipSources::build(Control* layer, std::shared_ptr<Theme> theme) {
    _layer = layer;
    _theme = std::move(theme);
    _server = std::make_unique<ClipServer>(_http, _env.clip_server);
    DriveAuthConfig a;
    a.client_id = _settings.drive_client_id;
    a.client_secret = _settings.drive_client_secret;
    a.auth_endpoint = _settings.drive_auth_endpoint;
    a.token_endpoint = _settings.drive_token_endpoint;
    a.redirect_port = _env.redirect_port;
    // The order matters from here: the sign-in takes a reference to the store, and the drive
    // client takes one to the sign-in, so each must exist before the next is made.
    _store = std::make_unique<DriveTokenStore>(fs::path(_data_dir) / "drive_auth.cfg", _env.keys);
    _auth = std::make_unique<DriveAuth>(_http, a, *_store, _env.open_url, _env.unix_now);
    DriveClientConfig d;
    d.api_base = _settings.drive_api;
    d.data_dir = _data_dir;
    // The download folder is set once: lane A's clips folder as it is at start-up.
    d.cache_dir = _lane_a.clips_dir().empty() ? fs::path(_data_dir) / "clips" : fs::path(_lane_a.clips_dir());
    _drive = std::make_unique<DriveClient>(_http, *_auth, d);
    _drive->download_done.connect(
        [this](const std::string& id, const std::string& path) { on_drive_download_done(id, path); }, _alive.token());
}

// May run before build(): the HTTP client is a plain member and is always there, while the other
// two are skipped until they are made.
void ClipSources::frame(double) {
    _http.poll();
    if (_auth) _auth->frame();
    if (_drive) _drive->frame();
}

void ClipSources::_show_on_top(Control* screen) {
    // A toggle: a screen that was visible is hidden here and the method stops. One that has just
    // become visible asks the side panels to close and then moves to the last child place, for
    // example index 4 of 5 children.
    screen->set_visible(!screen->is_visible());
    if (!screen->is_visible()) return;
    panels_close_requested.emit();
    if (Node* p = screen->parent()) p->move_child(screen, p->child_count() - 1);
}

bool ClipSources::back() {
    // One call hides one screen, trying the drive's first. With both visible, it takes a second
    // call to hide the clip server's.
    for (Control* screen : {static_cast<Control*>(_drive_browser.get()), static_cast<Control*>(_clip_browser.get())}) {
        if (screen && screen->is_visible()) {
            screen->hide();
            return true;
        }
    }
    return false;
}

void ClipSources::toggle_clip_browser() {
    if (!_server || !_layer) return;
    if (!_clip_browser) {
        auto* b = _layer->make<ClipBrowser>(*_server);
        // _show_on_top() flips visibility, so a new screen has to start hidden or its first
        // opening would hide it.
        b->hide();
        if (_theme) b->set_theme(_theme);
        b->load_clip_requested.connect(
            [this](const std::string& url, const std::string& name) { on_clip_load_requested(url, name); });
        b->close_button()->pressed.connect([b] { b->hide(); });
        _clip_browser = b;
    }
    _show_on_top(_clip_browser.get());
}

void ClipSources::toggle_drive_browser() {
    if (!_drive || !_layer) return;
    if (!_drive_browser) {
        auto* b = _layer->make<DriveBrowser>(*_auth, *_drive, _env.make_texture);
        b->hide();
        if (_theme) b->set_theme(_theme);
        b->close_button()->pressed.connect([b] { b->hide(); });
        _drive_browser = b;
    }
    _show_on_top(_drive_browser.get());
}

void ClipSources::_load_failed(const std::string& text) {
    _status.flash(text);
    // The open screen covers the status line: the failure shows on it too.
    if (ClipBrowser* b = _clip_browser.get(); b && b->is_visible()) b->show_failure(text);
}

// Runs in three stages: check and start the request, then rescan when the file has arrived, then
// find and play it. rfind() with position 0 can match only at the start of the address, so the
// clip path appearing further along does not pass.
void ClipSources::on_clip_load_requested(const std::string& url, const std::string& filename) {
    // The name becomes a file name and the address must be the server's own clip address.
    if (!is_plain_file_name(filename) || !_server || _lane_a.clips_dir().empty() ||
        url.rfind(_server->base_url() + "/clips/", 0) != 0) {
        _load_failed("REQUEST ERROR \u2014 " + filename);
        return;
    }
    const fs::path dest = fs::path(_lane_a.clips_dir()) / filename;
    HttpRequest r;
    r.url = url;
    r.dest = dest;
    r.connect_timeout_sec = _env.clip_server.connect_timeout_sec;
    // The size the screen holds for this name becomes the request's byte limit; without a screen
    // the request keeps its default.
    if (ClipBrowser* b = _clip_browser.get()) r.max_bytes = b->announced_bytes(filename);
    HttpResult why = HttpResult::OK;
    const HttpClient::Id id = _http.start(r, while_alive(_alive.token(), [this, dest, filename](const HttpReply& a) {
        if (!a.ok()) {
            _load_failed("DOWNLOAD FAILED \u2014 " + filename + " (" + utf8_upper(download_failure_text(a)) + ")");
            // A reply can fail with its result still OK; that case is flashed but not logged here.
            if (a.result != HttpResult::OK) {
                log_line("ClipServer", "download of %s failed: %s", filename.c_str(), http_result_text(a.result));
            }
            return;
        }
        // Listed off the frame; the clip plays, and is said loaded, once it is in the list.
        _lane_a.rescan(while_alive(_alive.token(), [this, dest, filename] {
            const std::vector<std::string> clips = _lane_a.clips();
            int found = -1;
            // The full path is tried first, so a clip of the same name in a subfolder cannot win
            // over the one just downloaded. The second loop, by name alone, runs only when no path
            // matched.
            for (std::size_t i = 0; i < clips.size() && found < 0; ++i) {
                if (clips[i] == dest.string()) found = static_cast<int>(i);
            }
            for (std::size_t i = 0; i < clips.size() && found < 0; ++i) {
                if (fs::path(clips[i]).filename() == filename) found = static_cast<int>(i);
            }
            if (found >= 0) _lane_a.play_index(found);
            _status.flash("LOADED \u2014 " + filename);
            if (ClipBrowser* b = _clip_browser.get()) b->hide();
        }));
    }), &why);
    // Id 0 means the request did not start, and the reason is in `why`.
    if (id == 0) {
        _load_failed(std::string("REQUEST ERROR \u2014 ") + http_result_text(why));
        return;
    }
    _status.flash("DOWNLOADING \u2014 " + filename + "\u2026");
}

void ClipSources::on_drive_download_done(const std::string&, const std::string& path) {
    _lane_a.rescan(while_alive(_alive.token(), [this, path] {
        // Emitted before the list and index are read, so an order applied by a handler during the
        // emit is already counted.
        rescanned.emit();
        const int n = static_cast<int>(_lane_a.clips().size());
        const int cur = _lane_a.current_index();
        // A clip on air is left alone. With 3 clips, index 1 plays on, while -1 or 3 points at
        // nothing and clip 0 starts.
        if (n > 0 && (cur < 0 || cur >= n)) _lane_a.play_index(0);
        _status.flash("DRIVE READY \u2014 " + fs::path(path).filename().string());
    }));
}

}  // namespace vxr

#pragma once
// ClipSources: the clip sources on the network as the show reaches them: the clip server and the cloud
// drive, their screens (made on first opening from the LIB panel's rows, kept hidden or shown over the
// chrome layer), and the two handlers that bring their clips into lane A: a clip-server download
// (`on_clip_load_requested`) and a finished drive download (`on_drive_download_done`).
// Owns the network services for the run: one HTTP client polled each frame, the clip server client, the
// drive sign-in (its token store sealed under the environment's key store) and the drive client.
// Names from a server become file names only when they are plain file names; downloads land whole or
// not at all. Main thread; a ShowModule (controller/kit/show_module.h).
//
//   ClipSources sources(env, lane_a, status, nav, data_dir);
//   sources.apply_settings(record); sources.build(chrome);   each frame: sources.frame(dt)
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "controller/settings/settings_file.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "net/clips/clip_browser.h"
#include "net/clips/clip_server.h"
#include "net/drive/drive_auth.h"
#include "net/drive/drive_browser.h"
#include "net/drive/drive_client.h"
#include "net/http/http_client.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class NavBar;
class StatusLine;
class Theme;

// What the app gives the clip sources: the clip server's fixed address, the system browser, the key
// store of the drive's token store, the wall clock, and the maker of thumbnail textures.
struct ClipSourcesEnv {
    ClipServerAddress clip_server;                  // the fixed address (tests: a loopback server)
    DriveAuth::UrlOpener open_url;                  // the system browser (xdg-open, no shell)
    KeyStore& keys;                                 // where the token store's key lives
    DriveAuth::UnixClock unix_now;                  // seconds since 1970
    DriveBrowser::TextureMaker make_texture = {};   // empty (no GL): the drive's rows show no thumbnails
    int redirect_port = DriveAuth::REDIRECT_PORT;   // tests: 0
};

class ClipSources : public ShowModule {
public:
    ClipSources(ClipSourcesEnv& env, DeckEngine& lane_a, StatusLine& status, NavBar& nav, std::string data_dir);
    ~ClipSources() override;

    // The drive's settings (hosts, client id and secret) are read here; the services are made in build().
    void apply_settings(const SettingsRecord& record) override;
    // Makes the services; `layer` (the chrome layer) will hold the screens. The drive's download folder is
    // lane A's clips folder, set once here.
    void build(Control* layer, std::shared_ptr<Theme> theme);
    void frame(double delta_sec) override;

    // The LIB panel's rows "Clip Server…" and "Google Drive…".
    // The Back key: the clip server's or the drive's screen hides; false when neither is shown.
    bool back() override;
    void toggle_clip_browser();
    void toggle_drive_browser();

    // `on_clip_load_requested(url, filename)`: downloads the server's clip into lane A's clips folder
    // and plays it once lane A's rescan (listed off the frame) has it in the list.
    void on_clip_load_requested(const std::string& url, const std::string& filename);
    // `on_drive_download_done(file_id, path)`: lane A (and lane B) rescan, the playlist applies, and the
    // first clip plays when nothing does; all of it, and the status word, once lane A's listing is applied.
    void on_drive_download_done(const std::string& file_id, const std::string& path);

    ClipBrowser* clip_browser() const { return _clip_browser.get(); }
    DriveBrowser* drive_browser() const { return _drive_browser.get(); }
    HttpClient& http() { return _http; }
    ClipServer* server() const { return _server.get(); }
    DriveAuth* auth() const { return _auth.get(); }
    DriveClient* drive() const { return _drive.get(); }

    // After a rescan for an arrived clip: the pool's order and lane B follow (the lanes desk connects them).
    Signal<> rescanned;
    // A screen is being shown: the side panels close.
    Signal<> panels_close_requested;

private:
    void _load_failed(const std::string& text);  // flashed, and shown on the clip server screen
    void _show_on_top(Control* screen);

    ClipSourcesEnv& _env;
    DeckEngine& _lane_a;
    StatusLine& _status;
    std::string _data_dir;
    ClipSourceSettings _settings;
    HttpClient _http;
    std::unique_ptr<ClipServer> _server;
    std::unique_ptr<DriveTokenStore> _store;
    std::unique_ptr<DriveAuth> _auth;
    std::unique_ptr<DriveClient> _drive;
    Control* _layer = nullptr;
    std::shared_ptr<Theme> _theme;
    Ref<ClipBrowser> _clip_browser;
    Ref<DriveBrowser> _drive_browser;
    Lifetime _alive;
};

}  // namespace vxr

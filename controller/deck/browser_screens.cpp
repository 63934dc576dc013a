/*
 * Makes, shows and hides three file screens on one layer and turns the outcome of opening or
 * sharing a recording into a message. A toggle builds its screen on the first call, connects its
 * signals in that same branch, and then ends in _flip. Showing a screen moves it to the end of the
 * layer's children, and that child order is what the Back key later reads to choose which one to
 * hide. set_layer has to come first, since the toggles do nothing without a layer.
 */
#include "controller/deck/browser_screens.h"

#include <algorithm>
#include <filesystem>

#include "controller/kit/show_ports.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "engine/mask_overlay.h"
#include "native/presentation.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"
#include "platform/os/opener.h"
#include "platform/ui/style.h"

namespace vxr {

namespace fs = std::filesystem;

// Only "ok" uses the verb and the file name: "ok", "/rec/a.mp4", "OPENING" gives "OPENING a.mp4".
// An answer not in the table still reaches the user, in upper case after "FAILED: ".
std::string recording_message(const std::string& answer, const std::string& path, const std::string& verb) {
    if (answer == "ok") return verb + " " + fs::path(path).filename().string();
    if (answer == "busy-recording") return "STOP RECORDING FIRST \u2014 PLAYBACK WOULD INTERRUPT IT";
    if (answer == "no-player") return "NO APP ON THIS PHONE CAN PLAY IT";
    if (answer == "missing-file") return "FILE IS GONE \u2014 REFRESH";
    if (answer == "not-shareable") return "CANNOT SHARE FROM THAT FOLDER";
    if (answer == "no-plugin") return "RECORDING PLAYBACK NEEDS THE ANDROID BUILD";
    return "FAILED: " + upper_utf8(answer);
}

std::vector<LocalPlace> desktop_places() {
    const EnvLookup env = system_env();
    const fs::path home = home_folder(env);
    // An empty home must give an empty path: joined with "DCIM" it would become a relative path
    // and point into the working folder.
    return {
        {"DCIM", home.empty() ? std::string() : (home / "DCIM").string()},
        {"Movies", shared_folder(SharedFolder::VIDEOS, env).string()},
        {"Downloads", shared_folder(SharedFolder::DOWNLOADS, env).string()},
        {"Pictures", shared_folder(SharedFolder::PICTURES, env).string()},
    };
}

BrowserScreens::BrowserScreens(DeckEngine& lane_a, StatusLine& status, Optional<VextrelPresentation> presentation,
                               Optional<Opener> opener, std::string rec_dir, std::vector<LocalPlace> places)
    : _lane_a(lane_a),
      _status(status),
      _presentation(presentation),
      _opener(opener),
      _rec_dir(std::move(rec_dir)),
      _places(std::move(places)) {}

// The theme is kept for _make, which hands it to a screen once, when that screen is made.
void BrowserScreens::set_layer(Control& layer, std::shared_ptr<Theme> theme) {
    _layer.fill(layer);
    _theme = std::move(theme);
}

LocalBrowser* BrowserScreens::_make(LocalBrowserOptions o) {
    auto* screen = _layer->make<LocalBrowser>(std::move(o));
    // Hidden at birth because each toggle goes on to _flip, which inverts visibility: a screen
    // made shown would be hidden by the tap that asked for it.
    screen->hide();
    if (_theme) screen->set_theme(_theme);
    return screen;
}

void BrowserScreens::_flip(LocalBrowser* screen) {
    screen->set_visible(!screen->is_visible());
    if (!screen->is_visible()) return;
    panels_close_requested.emit();
    // The last child has the highest index, so topmost_shown_index picks this screen and back()
    // hides it first.
    _layer->move_child(screen, _layer->child_count() - 1);
}

void BrowserScreens::toggle_local_browser() {
    if (!_layer.present()) return;
    if (!_local) {
        LocalBrowserOptions o;
        o.dest_dir = _lane_a.clips_dir();
        o.places = _places;
        LocalBrowser* s = _make(std::move(o));
        // Connected only in the branch that makes the screen; connecting on each toggle would
        // report one import several times.
        s->clip_imported.connect([this](const std::string& path) { clip_imported.emit(path); });
        _local = s;
    }
    _flip(_local.get());
}

void BrowserScreens::toggle_mask_browser() {
    if (!_layer.present()) return;
    if (!_mask) {
        LocalBrowserOptions o;
        o.places = _places;
        o.select_only = true;
        o.exts.assign(MaskOverlay::IMAGE_EXTS.begin(), MaskOverlay::IMAGE_EXTS.end());
        o.clear_label = "NO MASK IMAGE";
        LocalBrowser* s = _make(std::move(o));
        s->set_title("  MASK IMAGE  ");
        s->file_selected.connect([this](const std::string& path) { mask_image_selected.emit(path); });
        _mask = s;
    }
    _flip(_mask.get());
}

void BrowserScreens::hide_mask_browser() {
    // A mask screen that was never opened is not made just to be hidden.
    if (_mask) _mask->hide();
}

void BrowserScreens::toggle_rec_browser() {
    if (!_layer.present()) return;
    if (!_rec) {
        LocalBrowserOptions o;
        o.root_dir = _rec_dir;
        o.root_label = "RECORDINGS";
        o.select_only = true;
        o.exts = {"mp4"};
        o.show_share = true;
        o.summarize_folders = true;
        LocalBrowser* s = _make(std::move(o));
        s->set_title("  RECORDINGS  ");
        // Taps are handled here instead of being passed on as a signal, because each must end in
        // report_recording.
        s->file_selected.connect([this](const std::string& path) { on_recording_open(path); });
        s->file_share_requested.connect([this](const std::string& path) { on_recording_share(path); });
        _rec = s;
    }
    _flip(_rec.get());
}

// The desktop's answers in the component's words: a player for the file, or the file manager on the
// folder that holds it (where the desktop shares files from).
std::string BrowserScreens::_desktop_answer(const std::string& path, bool share) {
    if (!_opener.present()) return "no-plugin";
    std::error_code ec;
    // The error_code form does not throw, so a path that cannot be examined also answers
    // "missing-file".
    if (!fs::is_regular_file(path, ec)) return "missing-file";
    // Sharing "/rec/a.mp4" opens "/rec"; opening it passes the file itself.
    const fs::path target = share ? fs::path(path).parent_path() : fs::path(path);
    return _opener->open_file(target) ? "ok" : "no-player";
}

void BrowserScreens::on_recording_open(const std::string& path) {
    if (path.empty()) return;
    std::string answer =
        _presentation.present() ? _presentation->openRecording(path) : _desktop_answer(path, false);
    report_recording(answer, path, "OPENING");
}

void BrowserScreens::on_recording_share(const std::string& path) {
    std::string answer =
        _presentation.present() ? _presentation->shareRecording(path) : _desktop_answer(path, true);
    report_recording(answer, path, "SHARING");
}

void BrowserScreens::report_recording(const std::string& result, const std::string& path, const std::string& verb) {
    const std::string message = recording_message(result, path, verb);
    // The log keeps the raw answer word, which the shown message replaces with its own text.
    log_line("rec", "%s %s -> %s", verb.c_str(), path.c_str(), result.c_str());
    _status.flash(message);
    // The recordings screen may not have been made yet; the status line then carries the message
    // alone.
    if (LocalBrowser* rec = _rec.get()) rec->set_status(message);
}

int BrowserScreens::topmost_shown_index() const {
    int best = -1;
    // Hidden screens do not count. With the local screen shown at child 3 and the mask screen
    // shown at child 5, the result is 5.
    for (LocalBrowser* s : {_local.get(), _rec.get(), _mask.get()}) {
        if (!s || !s->is_visible() || !_layer.present()) continue;
        for (std::size_t i = 0; i < _layer->child_count(); ++i) {
            if (_layer->child(i) == s) best = std::max(best, static_cast<int>(i));
        }
    }
    return best;
}

bool BrowserScreens::back() {
    int top = topmost_shown_index();
    // A result of 0 or more also proves that the layer is present, which the loop below relies on.
    if (top < 0) return false;
    for (LocalBrowser* s : {_local.get(), _rec.get(), _mask.get()}) {
        if (s && _layer->child(static_cast<std::size_t>(top)) == s) {
            s->hide();
            return true;
        }
    }
    return false;
}

}  // namespace vxr

#pragma once
// BrowserScreens: the full-screen file screens the LIB panel opens over the interface: the local files
// screen (videos of the machine's folders copied into the clips folder) and the recordings screen (a
// recording opened or shared), each made on first opening and kept, hidden or shown, on the chrome layer.
// A recording opens through the presentation component when there is one, else through the system's
// opener (a player for the file, the file manager on its folder for sharing); each answer is shown on the
// status line and the recordings screen. Main thread.
//
//   BrowserScreens screens(lane_a, status, presentation, opener, rec_dir, places);
//   screens.set_layer(chrome, theme);
//   screens.clip_imported -> clips.on_local_clip_imported(path)
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/show_module.h"
#include "platform/scene/signal.h"
#include "platform/ui/control.h"
#include "ui/local_browser.h"

namespace vxr {

class DeckEngine;
class Opener;
class StatusLine;
class Theme;
class VextrelPresentation;

// `report_recording`'s table: the message for a component's answer to an open or a share.
std::string recording_message(const std::string& answer, const std::string& path, const std::string& verb);

// The shortcut folders of the local files screen on this machine: the camera, videos, downloads and
// pictures folders the desktop names (each listed only when it exists).
std::vector<LocalPlace> desktop_places();

class BrowserScreens : public ShowModule {
public:
    // `rec_dir`: the recordings folder. `presentation`: absent on the desktop, where the opener answers.
    // `opener`: absent too: a recording answers "no-plugin".
    BrowserScreens(DeckEngine& lane_a, StatusLine& status, Optional<VextrelPresentation> presentation,
                   Optional<Opener> opener, std::string rec_dir, std::vector<LocalPlace> places);

    // The layer the screens are made on; before the first opening.
    void set_layer(Control& layer, std::shared_ptr<Theme> theme);

    // Made on first use, then shown or hidden.
    void toggle_local_browser();
    void toggle_rec_browser();
    // `toggle_mask_browser`'s screen where the system has no image picker: the machine's images, a tap
    // reported through mask_image_selected ("" from its "NO MASK IMAGE" row).
    void toggle_mask_browser();
    void hide_mask_browser();
    void on_recording_open(const std::string& path);
    void on_recording_share(const std::string& path);
    void report_recording(const std::string& result, const std::string& path, const std::string& verb);

    // The Back key: hides the topmost shown screen.
    bool back() override;
    // The layer index of the topmost shown screen; -1 when none is shown.
    int topmost_shown_index() const;

    LocalBrowser* local_browser() const { return _local.get(); }
    LocalBrowser* rec_browser() const { return _rec.get(); }
    LocalBrowser* mask_browser() const { return _mask.get(); }
    const std::string& rec_dir() const { return _rec_dir; }

    Signal<std::string> clip_imported;  // the local files screen's copy, by its destination path
    Signal<std::string> mask_image_selected;  // the mask screen's choice; "" to clear the mask
    Signal<> panels_close_requested;    // a screen was shown

private:
    LocalBrowser* _make(LocalBrowserOptions o);
    void _flip(LocalBrowser* screen);
    std::string _desktop_answer(const std::string& path, bool share);

    DeckEngine& _lane_a;
    StatusLine& _status;
    Optional<VextrelPresentation> _presentation;  // absent: the opener answers
    Optional<Opener> _opener;                     // absent too: "no-plugin"
    std::string _rec_dir;
    std::vector<LocalPlace> _places;
    Optional<Control> _layer;  // absent before the chrome layer exists: the toggles make nothing
    std::shared_ptr<Theme> _theme;
    Ref<LocalBrowser> _local;
    Ref<LocalBrowser> _rec;
    Ref<LocalBrowser> _mask;
};

// The Back key's overlay step over the browser screens and the clip grid: whichever is on top hides.
class OverlayChain : public ShowModule {
public:
    OverlayChain(BrowserScreens& screens, ShowModule& grid, std::function<int()> grid_index)
        : _screens(screens), _grid(grid), _grid_index(std::move(grid_index)) {}
    // The network clip sources' screens, once they exist; they hide first.
    void set_sources(ShowModule& sources) { _sources.fill(sources); }
    bool back() override {
        if (_sources.present() && _sources->back()) return true;
        if (_screens.topmost_shown_index() > _grid_index()) return _screens.back();
        return _grid.back() || _screens.back();
    }

private:
    Optional<ShowModule> _sources;  // absent: no network clip sources in this show
    BrowserScreens& _screens;
    ShowModule& _grid;
    std::function<int()> _grid_index;  // the grid's layer index while shown, else -1
};

}  // namespace vxr

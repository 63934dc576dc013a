#pragma once
// ChromeDesk: the interface's frame. It owns the help hold, the panel kit, the navigation bar, the status
// bar, the deck read-outs and the manual intensity, the tour, the heat watch and the input router, and makes
// the theme, the output preview, the chrome layer over it and the splash. The cells of the navigation bar
// call what the desks above fill into `nav_actions()` before the bar is built.
// Steps: theme, help_timers, the chrome layer, the controls, the read-outs, resize, splash. Frame slots: the
// window's size, the frame-rate label. Settings: the tour's.
#include <functional>
#include <memory>
#include <string>

#include "controller/chrome/chrome_layer.h"
#include "controller/chrome/deck_readouts.h"
#include "controller/chrome/heat_watch.h"
#include "controller/chrome/help_hold.h"
#include "controller/chrome/input_router.h"
#include "controller/chrome/nav_bar.h"
#include "controller/chrome/splash.h"
#include "controller/chrome/status_bar.h"
#include "controller/chrome/tour.h"
#include "controller/kit/desk.h"
#include "controller/kit/dialog_relay.h"
#include "controller/kit/panel_kit.h"
#include "controller/kit/show_services.h"
#include "controller/kit/status_line.h"
#include "platform/gfx/geometry.h"
#include "platform/scene/main_queue.h"
#include "platform/ui/control.h"
#include "ui/sequence_strip.h"

namespace vxr {

class ShowSettings;
class Theme;

// Output pixels to screen pixels: a uniform scale (the larger ratio when the preview covers the screen,
// else the smaller) and a centring offset.
struct ScreenTransform {
    float scale = 1.0f;
    Vec2 offset;
    Vec2 apply(Vec2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
};
ScreenTransform output_to_screen(Vec2 screen, Vec2 output, bool cover);
// The preview covers the screen only when the display mirrors the output with the Cover fill; otherwise
// it is fitted and centred.
bool preview_covers(int display_mode, int mirror_fill);

// The cells' first values, read when the bar is built: each filled by the desk that owns the value.
struct NavStart {
    std::function<std::string()> mode, effect, source;
};

class ChromeDesk : public Desk {
public:
    // The navigation bar's minimum width.
    static constexpr float NAV_MIN_WIDTH = 11 * NavBar::CELL_MIN_W + NavBar::TEMPO_W;
    // The interface's own minimum width: the navigation bar's, and the widest row laid out at its fixed
    // sizes, the sequencer strip's title row. A narrower window scales the whole interface down to it.
    static constexpr float MIN_UI_WIDTH =
        NAV_MIN_WIDTH > SequenceStrip::MIN_W ? NAV_MIN_WIDTH : SequenceStrip::MIN_W;

    ChromeDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, DialogRelay& dialogs,
               TouchFlags& flags);
    ~ChromeDesk() override;

    void apply_settings(const SettingsRecord& r) override { _tour.apply_settings(r); }
    void collect_settings(SettingsRecord& r) const override { _tour.collect_settings(r); }
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;
    // The interface this desk built goes (when the interface layer has not gone first).
    void remove_controls();

    HelpHold& help() { return _help; }
    PanelKit& kit() { return _kit; }
    NavBar& nav() { return _nav; }
    StatusBar& bar() { return _bar; }
    ManualIntensity& manual() { return _manual; }
    DeckReadouts& readouts() { return _readouts; }
    Tour& tour() { return _tour; }
    HeatWatch& heat() { return _heat; }
    InputRouter& input() { return _input; }
    // What the navigation bar's cells call; every entry is filled by the desk that owns it.
    NavActions& nav_actions() { return _nav_actions; }
    NavStart& nav_start() { return _nav_start; }
    ChromeLayer* chrome() const { return _chrome.get(); }
    PreviewRect* preview() const { return _preview.get(); }
    Splash* splash() const { return _splash.get(); }
    const std::shared_ptr<Theme>& theme() const { return _theme; }
    // `_ui_size`: the interface's size (the window over the UI scale).
    Vec2 ui_size() const { return _ui_size; }

private:
    void _apply_global_theme();
    void _build_layer();
    void _build_controls();
    void _build_splash();
    void _on_resize();
    void _check_window();
    void _update_fps(double delta_sec);

    const ShowServices& _s;
    StatusLine& _status;
    ShowSettings& _settings;
    DialogRelay& _dialogs;
    HelpHold _help;
    PanelKit _kit;
    NavBar _nav;
    StatusBar _bar;
    ManualIntensity _manual;
    DeckReadouts _readouts;
    Tour _tour;
    HeatWatch _heat;
    InputRouter _input;
    NavActions _nav_actions;
    NavStart _nav_start;

    std::shared_ptr<Theme> _theme;
    Ref<ChromeLayer> _chrome;
    Ref<PreviewRect> _preview;
    Ref<Splash> _splash;
    Vec2 _window{0, 0};
    Vec2 _ui_size{0, 0};
    Lifetime _alive;  // last: timers and handlers for a freed desk are dropped
};

}  // namespace vxr

/*
 * Builds the interface in the steps passed to start(), and later steps rely on earlier ones: the
 * theme comes before the layer that takes it, and the layer before the controls and read-outs
 * placed in it. After that, a check in the frame loop compares the window size with the last one
 * used and lays out again on a change. Status text reaches the chrome layer through a signal, with
 * one direct call when the layer is made.
 */
#include "controller/chrome/chrome_desk.h"

#include <algorithm>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/show_ports.h"
#include "controller/kit/vocab.h"
#include "controller/settings/show_settings.h"
#include "core/storage.h"
#include "platform/gfx/font.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"

namespace vxr {

// For a 1280x800 screen and a 1920x1080 output the ratios are 0.667 and 0.741. Fitting takes
// 0.667, giving a picture 720 high with 40 px above and below. Covering takes 0.741, giving a
// width of about 1422 and an x offset near -71, so the sides are cut off. An output without a size
// returns scale 1 and no offset.
ScreenTransform output_to_screen(Vec2 screen, Vec2 output, bool cover) {
    ScreenTransform t;
    if (output.x <= 0 || output.y <= 0) return t;
    float sx = screen.x / output.x, sy = screen.y / output.y;
    t.scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    t.offset = {(screen.x - output.x * t.scale) / 2.0f, (screen.y - output.y * t.scale) / 2.0f};
    return t;
}

bool preview_covers(int display_mode, int mirror_fill) {
    return display_mode == static_cast<int>(DisplayMode::MIRROR) && mirror_fill == 1;
}

ChromeDesk::ChromeDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, DialogRelay& dialogs,
                       TouchFlags& flags)
    : _s(s),
      _status(status),
      _settings(settings),
      _dialogs(dialogs),
      _help(s.timers, flags, s.ui_layer, dialogs, status),
      _kit(flags, [this](Control* c, const std::string& key, const std::string& kind) { _help.add(c, key, kind); }),
      _nav(s.timers, flags),
      _bar(s.timers),
      _readouts(_manual, _bar),
      _tour(dialogs),
      _heat(s.probe, s.timers, status, dialogs, s.host),
      _input(flags) {
    forward_settings(_tour);
    // The layer is looked up at each change, since it doesn't exist until the CHROME_LAYER step.
    // Text set before then is shown by _build_layer.
    _status.changed.connect([this] {
        if (ChromeLayer* c = _chrome.get()) c->show_status(_status.text(), _status.visible());
    });
}

ChromeDesk::~ChromeDesk() = default;

// Controls that were never made or have no parent are skipped, so this can be called at any stage
// of start-up.
void ChromeDesk::remove_controls() {
    for (Control* c : {static_cast<Control*>(_chrome.get()), static_cast<Control*>(_preview.get()),
                       static_cast<Control*>(_splash.get())}) {
        if (c && c->parent()) c->parent()->remove_child(c);
    }
}

void ChromeDesk::start(StartStep step) {
    switch (step) {
        case StartStep::THEME: _apply_global_theme(); break;
        case StartStep::HELP_TIMERS:
            // The help-hold timer, and the tour until it has been finished once.
            _help.start();
            // The token ties the timer to this desk, so the callback can't run on a freed one.
            if (!_tour.seen()) _s.timers.after(Tour::DELAY_SEC, [this] { _tour.show(0); }, _alive.token());
            break;
        case StartStep::CHROME_LAYER: _build_layer(); break;
        case StartStep::BUILD_CONTROLS:
            _heat.build();
            _build_controls();
            break;
        case StartStep::BUILD_READOUTS:
            // Without a chrome layer this step does nothing. set_parts comes last because it hands
            // over the meter and fader built just above, together with the bars from
            // BUILD_CONTROLS.
            if (ChromeLayer* chrome = _chrome.get()) {
                _readouts.build_intensity_fader(chrome);
                _readouts.build_meter(chrome, &_s.bus);
                chrome->deck_chrome().set_parts({_nav.background(), _nav.bar(), _bar.bar(), _readouts.meter(),
                                                 _readouts.fader(), _readouts.fader_label()});
            }
            break;
        case StartStep::RESIZE: _on_resize(); break;
        case StartStep::SPLASH: _build_splash(); break;
        default: break;
    }
}

void ChromeDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    if (slot == FrameSlot::WINDOW) out.push_back(frame_call<&ChromeDesk::_check_window>(*this));
    if (slot == FrameSlot::FPS) out.push_back(frame_call<&ChromeDesk::_update_fps>(*this));
}

// A size of zero or less is never stored in _window, so a window that reports one is tried again
// on the next call until it has a real size.
void ChromeDesk::_check_window() {
    Vec2 w = _s.host.screen_size();
    if (w.x != _window.x || w.y != _window.y) _on_resize();
}

void ChromeDesk::_update_fps(double delta_sec) { _readouts.update_fps(delta_sec, _s.host.fps(), _heat.capped()); }

// A font that is named but can't be loaded is logged, and the default face takes its place. The
// kit gets the theme here, before any control is built with it.
void ChromeDesk::_apply_global_theme() {
    std::shared_ptr<FontFace> face;
    if (!_s.font_path.empty()) {
        std::string err;
        face = FontFace::load(_s.font_path, &err);
        if (!face) log_line("ui", "cannot load the interface font %s: %s", _s.font_path.c_str(), err.c_str());
    }
    if (!face) face = Theme::load_default_face();
    _theme = make_j6_theme(face);
    _kit.set_theme(_theme);
    if (_theme) _s.ui_layer.set_theme(_theme);
}

void ChromeDesk::_build_layer() {
    UiRoot* ui = &_s.ui_layer;
    // The preview is made before the chrome layer, which is meant to lie over it, so keep this
    // order.
    auto* preview = ui->make<PreviewRect>();
    preview->set_texture(_s.output_world.texture());
    const DeckSettings& deck = _settings.record().deck;
    preview->set_cover(preview_covers(deck.display_mode, deck.mirror_fill));
    _preview = preview;
    auto* chrome = ui->make<ChromeLayer>();
    if (_theme) chrome->set_theme(_theme);
    _chrome = chrome;
    chrome->show_status(_status.text(), _status.visible());
    _dialogs.attach(*chrome);
}

void ChromeDesk::_build_controls() {
    ChromeLayer* chrome = _chrome.get();
    if (!chrome) return;
    // The three functions are called in the next statement, and calling an empty std::function
    // throws. This check names what was left unconnected.
    require_connected(_nav_start.mode && _nav_start.effect && _nav_start.source, "the navigation bar's first values");
    _nav.build(chrome, _kit, _nav_actions, _nav_start.mode(), _nav_start.effect(), _nav_start.source());
    _nav.set_bpm(_s.beat_clock.bpm);
    _bar.build(chrome, _kit);
    _bar.set_out_present(_s.presentation.present());
    _s.bus.beat.connect([this] { _nav.pulse_tap_dot(); }, _alive.token());
}

void ChromeDesk::_build_splash() {
    SplashOptions o;
    o.still = _s.host.splash_still();
    o.clip_path = _s.storage.splash_clip_path();
    // The clip player is made only when storage gives a path; otherwise the splash has just the
    // still.
    if (!o.clip_path.empty()) o.clip = _s.host.make_splash_clip();
    _splash = _s.ui_layer.make<Splash>(_s.timers, std::move(o));
}

void ChromeDesk::_on_resize() {
    UiRoot* ui = &_s.ui_layer;
    Vec2 w = _s.host.screen_size();
    if (w.x <= 0 || w.y <= 0) return;
    _window = w;
    // A window narrower than the interface's minimum scales the whole interface down to fit it.
    float scale = w.x < MIN_UI_WIDTH ? w.x / MIN_UI_WIDTH : 1.0f;
    if (ui) {
        ui->set_window_size(w.x, w.y);
        ui->set_ui_scale(scale);
    }
    _ui_size = {w.x / scale, w.y / scale};
    _readouts.position(_ui_size);
}

}  // namespace vxr

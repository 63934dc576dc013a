#include "controller/outputs/outputs_desk.h"

#include "analysis/sound/global_bus.h"
#include "controller/kit/show_ports.h"

namespace vxr {

OutputsDesk::OutputsDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck,
                         LanesDesk& lanes, TrackingDesk& tracking, OutputsDeskParts parts)
    : _s(s),
      _chrome(chrome),
      _deck(deck),
      _display(DisplayOutputParts{s.presentation, s.output_world, s.graph, deck.route(), s.regions, lanes.lane_b(),
                                  s.warp, parts.output_basis, deck.idle(), s.lane_a, status, chrome.bar(),
                                  lanes.perf(), s.ui_layer, [&chrome] { return chrome.preview(); }}),
      _rec(s.presentation, s.bus, _display, status, chrome.nav(), chrome.bar(), deck.screens().rec_dir()),
      _soak(s.timers, s.host),
      _osc(parts.osc, s.clock, lanes.crossfader(), s.beat_clock, lanes.switching(), lanes.queue(), lanes.lane_b(),
           deck.views(), s.lane_a, status, tracking.tracking(), [&lanes](int m) { lanes.set_mode(m); }) {
    if (parts.led_panel.present()) _led = std::make_unique<LedPanel>(parts.led_panel.get(), s.beat_clock, status);
    forward_settings(_display);
    forward_settings(_rec);
    forward_settings(_osc);
    if (_led) forward_settings(*_led);
    // The idle screen turned on or off: texture output shows the new picture at once.
    deck.idle().output_texture_changed.connect([this] {
        if (_display.texture_output_active()) _display.refresh_output_texture(true);
    });
    tracking.tracking().osc_event.connect([this](const std::string& address) { _osc.event(address); });
    chrome.nav_actions().toggle_rec = [this] { _rec.toggle(); };
}

void OutputsDesk::apply_settings(const SettingsRecord& r) {
    _soak.apply_settings(r);
    _display.apply_settings(r);
    _rec.apply_settings(r);
    _osc.apply_settings(r);
    if (_led) _led->apply_settings(r);
}

void OutputsDesk::collect_settings(SettingsRecord& r) const {
    _soak.collect_settings(r);
    _display.collect_settings(r);
    _rec.collect_settings(r);
    _osc.collect_settings(r);
    if (_led) _led->collect_settings(r);
}

void OutputsDesk::start(StartStep step) {
    switch (step) {
        case StartStep::RENDER_WARP:
            _s.warp.fill_rect(_display.output_px().x, _display.output_px().y);
            _s.warp.set_source(_s.stage.texture());
            break;
        case StartStep::BUILD_CONTROLS:
            if (_chrome.chrome()) {
                _s.bus.pcm_captured.connect([this](const RecorderPcmBlock& b) { _rec.on_pcm_captured(b); },
                                            _alive.token());
            }
            break;
        case StartStep::PRESENTATION:
            // The presentation component, then the display mode and the interface flip; the display as the
            // settings left it: the idle picture when the pool is empty.
            _display.build();
            _deck.idle().update_idle_output();
            _rec.update_ui();
            break;
        case StartStep::OUTPUTS:
            // The LED panel and its Life source, after the display mode and before the video link.
            if (_led) {
                if (ChromeLayer* chrome = _chrome.chrome()) _led->set_layer(*chrome);
                _led->build();
            }
            break;
        case StartStep::OUTPUTS_OSC: _osc.build(); break;
        default: break;
    }
}

void OutputsDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    switch (slot) {
        case FrameSlot::OUTPUTS:
            // Every TEXTURE_CHECK_FRAMES-th frame the output texture's handle, and the recorder's poll (once per
            // second of frame time, inside); OSC commands take effect in the frame they arrive.
            out.push_back(frame_call(_display));
            out.push_back(frame_call(_rec));
            out.push_back(frame_call(_osc));
            break;
        case FrameSlot::LED:
            if (_led) out.push_back(frame_call(*_led));
            break;
        case FrameSlot::SOAK: out.push_back(frame_call(_soak)); break;
        default: break;
    }
}

void OutputsDesk::resume() {
    _deck.idle().update_idle_output();
    _deck.idle().push_clip_to_hdmi(_s.lane_a.current_index());
    _display.on_resume();
}

}  // namespace vxr

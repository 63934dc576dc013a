/*
 * Builds a panel section of rows that drive the tracking and the OSC output, and keeps their texts
 * in step with both. Presses and slider moves go straight to the tracking or OSC object, which
 * holds the state; the rows keep only what they display. build() creates the rows with placeholder
 * captions and ends in sync(), which writes the real ones. Most presses change only the state, so
 * their captions follow at the next sync().
 */
#include "controller/panels/tracking_rows.h"

#include "controller/outputs/osc_surface.h"
#include "controller/kit/panel_kit.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "controller/tracking/tracking_show.h"

namespace vxr {
namespace {

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

void TrackingRows::build(PanelKit& kit) {
    // The row callbacks keep these pointers, and some keep `this`, so all three objects must
    // outlive the rows.
    ShowTracking* t = &_track;
    OscSurface* osc = &_osc;
    const TrackingSettings& c = t->config();
    _head = kit.add_readout_row("Head x\u00B7y\u00B7z");
    if (_head) _head->set_text(t->head_readout());
    // enabled() is read at the press, not at build, so a change made elsewhere is still flipped
    // correctly.
    _tracking_btn = kit.add_button_row("Tracking: OFF", [t] { t->set_enabled(!t->enabled()); });
    _mode_btn = kit.add_button_row("Mode: LANDMARK", [t] { t->toggle_crowd_mode(); });
    _lens_btn = kit.add_button_row("Lens: REAR", [t] { t->toggle_lens(); });
    _zoom = kit.add_slider_row("Range (zoom)", 1.0, 6.0, 0.1, c.zoom, "x", [t](double v) { t->set_zoom(v); });
    _ae_btn = kit.add_button_row("AE lock: OFF", [t] { t->toggle_ae_lock(); });
    _exposure = kit.add_slider_row("Exposure", -12.0, 12.0, 1.0, c.exposure, "ev",
                                   [t](double v) { t->set_exposure(v); });
    _slots_btn = kit.add_button_row("Crowd slots: 6", [t] { t->cycle_crowd_slots(); });
    _per_slot_btn = kit.add_button_row("Per-slot OSC: OFF", [t] { t->toggle_per_slot_osc(); });
    _cutoff = kit.add_slider_row("Filter cutoff", 0.1, 3.0, 0.05, c.filter_min_cutoff, "",
                                 [t](double v) { t->set_filter_cutoff(v); });
    _beta = kit.add_slider_row("Filter beta", 0.0, 0.2, 0.005, c.filter_beta, "",
                               [t](double v) { t->set_filter_beta(v); });
    _rebaseline_btn = kit.add_button_row("Rebaseline depth", [t] { t->rebaseline(); });
    // The flash reads the state after the toggle, so it names the state reached, not the one
    // requested.
    _osc_out_btn = kit.add_button_row("OSC out: OFF", [this, osc] {
        osc->toggle_out();
        sync();
        _status.flash(std::string("OSC OUT: ") + on_off(osc->out_enabled()));
    });
    _osc_targets = kit.add_readout_row("OSC targets");
    _triggers = kit.add_readout_row("Trigger lanes");
    // sync() does not write this caption, so the press does it.
    _viewer_btn = kit.add_button_row("Tracker view: OFF", [this, t] {
        t->toggle_viewer();
        _caption(_viewer_btn, std::string("Tracker view: ") + on_off(t->viewer_open()));
    });
    _hands = kit.add_toggle_row("Hands", c.hands, [t](bool on) { t->set_hands(on); }).toggle;
    // Must come after the rows exist. Sliders and the Hands toggle took their values above; sync()
    // does not move them.
    sync();
}

void TrackingRows::_caption(Button* b, const std::string& text) {
    if (b) b->set_text(upper_utf8(text));
}

std::string TrackingRows::osc_targets_text() const {
    if (_osc.out_targets().empty()) return "\u2192 NO TARGETS (silent)";
    return "\u2192 " + _osc.out_targets() + " @ " + std::to_string(_osc.out_rate()) + " Hz";
}

std::string TrackingRows::trigger_text() const {
    // With "kick" at state 1 and "snare" at 0 the text is "kick* · snare"; states other than 1 get
    // no mark.
    const auto& states = _track.trigger_states();
    if (states.empty()) return "no lanes ([triggers] in settings.cfg)";
    std::string out;
    for (const auto& [name, state] : states) {
        if (!out.empty()) out += " \u00B7 ";
        out += name;
        if (state == 1) out += "*";
    }
    return out;
}

void TrackingRows::sync() {
    const TrackingSettings& c = _track.config();
    _caption(_tracking_btn, std::string("Tracking: ") + on_off(c.enabled));
    _caption(_lens_btn, "Lens: " + upper_utf8(c.lens));
    _caption(_ae_btn, std::string("AE lock: ") + on_off(c.ae_lock));
    _caption(_mode_btn, std::string("Mode: ") + (c.crowd_spike ? "CROWD" : "LANDMARK"));
    _caption(_slots_btn, "Crowd slots: " + std::to_string(c.crowd_slots));
    _caption(_per_slot_btn, std::string("Per-slot OSC: ") + on_off(c.crowd_osc_slots));
    _caption(_osc_out_btn, std::string("OSC out: ") + on_off(_osc.out_enabled()));
    if (_osc_targets) _osc_targets->set_text(osc_targets_text());
    if (_triggers) _triggers->set_text(trigger_text());
}

// A hidden row costs no formatting and keeps its old text until a call finds it visible.
void TrackingRows::refresh_readout() {
    if (_head && _head->is_visible_in_tree()) _head->set_text(_track.head_readout());
}

}  // namespace vxr

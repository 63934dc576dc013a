#pragma once
// TrackingRows: the MODE panel's TRACKING section, seventeen rows in order: the head read-out, tracking
// on and off, mode, lens, range (zoom), AE lock, exposure, crowd slots, per-slot OSC, the filter's cutoff
// and beta, rebaseline, OSC out with its targets read-out, the trigger lanes' read-out, the tracker view
// and hands. Built before the tracking engine exists, so every row reaches it only when pressed.
// `sync` re-captions the rows from the state; the head read-out follows the frame.
// Main thread.
//
//   TrackingRows rows(tracking, osc, status);
//   side panel actions: pa.tracking_rows = [&](PanelKit& k) { rows.build(k); };
//   tracking.rows_stale -> rows.sync();   every 6th frame: rows.refresh_readout();
#include <functional>
#include <string>

namespace vxr {

class Button;
class Label;
class OscSurface;
class PanelKit;
class ShowTracking;
class SliderRow;
class StatusLine;
class Toggle;

class TrackingRows {
public:
    TrackingRows(ShowTracking& tracking, OscSurface& osc, StatusLine& status)
        : _track(tracking), _osc(osc), _status(status) {}

    // The rows, into the section just opened.
    void build(PanelKit& kit);
    // Every caption that follows the state.
    void sync();
    // The head read-out, while it is shown.
    void refresh_readout();

    // The OSC targets read-out's text: "→ %s @ %d Hz", or "→ NO TARGETS (silent)".
    std::string osc_targets_text() const;
    // The trigger lanes' read-out: the names joined by " · ", "*" behind a live one.
    std::string trigger_text() const;

    Label* head_label() const { return _head; }
    Button* tracking_button() const { return _tracking_btn; }
    Button* mode_button() const { return _mode_btn; }
    Button* lens_button() const { return _lens_btn; }
    Button* ae_button() const { return _ae_btn; }
    Button* slots_button() const { return _slots_btn; }
    Button* per_slot_button() const { return _per_slot_btn; }
    Button* osc_out_button() const { return _osc_out_btn; }
    Button* viewer_button() const { return _viewer_btn; }
    Button* rebaseline_button() const { return _rebaseline_btn; }
    Label* osc_targets_label() const { return _osc_targets; }
    Label* triggers_label() const { return _triggers; }
    SliderRow* zoom_slider() const { return _zoom; }
    SliderRow* exposure_slider() const { return _exposure; }
    SliderRow* cutoff_slider() const { return _cutoff; }
    SliderRow* beta_slider() const { return _beta; }
    Toggle* hands_toggle() const { return _hands; }

private:
    void _caption(Button* b, const std::string& text);

    ShowTracking& _track;
    OscSurface& _osc;
    StatusLine& _status;
    Label* _head = nullptr;
    Button* _tracking_btn = nullptr;
    Button* _mode_btn = nullptr;
    Button* _lens_btn = nullptr;
    SliderRow* _zoom = nullptr;
    Button* _ae_btn = nullptr;
    SliderRow* _exposure = nullptr;
    Button* _slots_btn = nullptr;
    Button* _per_slot_btn = nullptr;
    SliderRow* _cutoff = nullptr;
    SliderRow* _beta = nullptr;
    Button* _rebaseline_btn = nullptr;
    Button* _osc_out_btn = nullptr;
    Label* _osc_targets = nullptr;
    Label* _triggers = nullptr;
    Button* _viewer_btn = nullptr;
    Toggle* _hands = nullptr;
};

}  // namespace vxr

#pragma once
// Deck readouts over the preview: the vertical intensity fader (the performer takes the effect intensity
// by hand while dragging it), the microphone level meter beside it with the "FX" label under both, and
// the frame-rate figure in the status bar. The fader's value stays where it was left; the override lasts
// exactly as long as a drag. Main thread.
#include <functional>

#include "controller/kit/panel_kit.h"

namespace vxr {

class GlobalBus;
class J6Meter;
class StatusBar;

// The manual side of the deck intensity.
struct ManualIntensity {
    double value = 1.0;     // not saved
    bool override = false;  // while the fader is dragged
};

class DeckReadouts {
public:
    static constexpr double FPS_SAMPLE_SEC = 0.5;
    static constexpr int FPS_WARN = 50;  // frames per second
    static constexpr float FADER_W = 70.0f;

    DeckReadouts(ManualIntensity& manual, StatusBar& bar) : _manual(manual), _bar(bar) {}

    // On `layer`, in this order; each lays the three out.
    void build_intensity_fader(Control* layer);
    void build_meter(Control* layer, const GlobalBus* bus);
    // From the screen size (interface px).
    void position(Vec2 screen);
    Slider* fader() const { return _fader; }
    J6Meter* meter() const { return _meter; }
    Label* fader_label() const { return _label; }  // "FX" under the fader

    // Every FPS_SAMPLE_SEC of frame time, the engine's rate, rewritten when it changed.
    void update_fps(double delta_sec, double fps, bool heat_capped = false);

private:
    ManualIntensity& _manual;
    StatusBar& _bar;
    Slider* _fader = nullptr;
    J6Meter* _meter = nullptr;
    Label* _label = nullptr;
    Vec2 _screen{0, 0};
    double _fps_accum = 0.0;
    int _fps_shown = -1;
    int _fps_state = -1;  // 1 fine, 0 low, -1 not yet coloured
};

}  // namespace vxr

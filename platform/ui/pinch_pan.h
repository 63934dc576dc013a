#pragma once
// PinchPan: zoom and pan steps from whatever the machine has. Does: two fingers (the pair is always the
// first two fingers in the order they landed; each move of any finger gives the pair's span over its
// previous span, floored at MIN_SPAN, and the movement of its midpoint; when a pair finger lifts with two
// or more left, the next two in order become the pair without a new baseline, so the next move carries
// the jump), and the desktop's stand-ins: the wheel zooms by WHEEL_ZOOM per step about
// the pointer, a drag with the middle button, or with the left button while the pan modifier (Ctrl by
// default) is held, pans. Positions are whatever the owner feeds (window or interface px).
// Does not: decide what zooms (the owner applies the steps), hit-test, or see events the owner does
// not feed it. Main thread.
//
//   PinchPan pp;
//   pp.step.connect([&](PinchPanStep s) { view.zoom_about(s.centre, s.zoom_ratio); view.move(s.pan_delta); });
//   bool mine = pp.feed(event);   // in the owner's input hook
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/scene/input_event.h"
#include "platform/scene/signal.h"

namespace vxr {

struct PinchPanStep {
    float zoom_ratio = 1.0f;  // this step's scale factor
    Vec2 pan_delta;           // this step's movement
    Vec2 centre;              // where the zoom is centred
};

class PinchPan {
public:
    static constexpr float MIN_SPAN = 8.0f;    // px
    static constexpr float WHEEL_ZOOM = 1.1f;  // relative: zoom factor per wheel step

    void set_pan_modifier(std::uint8_t mods) { _pan_mods = mods; }
    // True when the event belongs to a gesture (the owner should not use it for anything else).
    bool feed(const InputEvent& ev);
    bool active() const { return _pinching || _panning; }
    void reset();

    Signal<PinchPanStep> step;

private:
    std::vector<std::pair<int, Vec2>> _fingers;  // finger index -> position, in landing order
    bool _pinching = false;
    float _span = MIN_SPAN;
    Vec2 _mid;
    bool _panning = false;
    MouseButton _pan_button = MouseButton::NONE;
    std::uint8_t _pan_mods = MOD_CTRL;
};

}  // namespace vxr

#pragma once
// TouchGestures: the two-finger pinch and pan recogniser of the full-screen editors. The owner feeds it
// every raw screen touch (touch) and, while a gesture runs, every drag (drag), and applies the
// increments it reads back: zoom_ratio (the pair's span over its previous span, spans floored at
// MIN_SPAN) and pan_delta (the movement of the pair's midpoint). The pair is always the first two
// fingers in the order they were first recorded. After a gesture, eats_input() stays true until the last
// finger lifts, so the finger left behind starts no one-finger drag or tap. Plain object; no input of
// its own. On a desktop without touches, desktop() stands in for the pair with the toolkit's wheel zoom
// and middle-button or Ctrl+left drag pan (platform/ui/pinch_pan.h), read back through the same fields.
//
//   if (g.touch(ev.finger, ev.type == InputType::TOUCH_DOWN, pos)) abandon_one_finger_edit();
//   if (g.active && g.drag(ev.finger, pos)) { scale *= g.zoom_ratio; offset += g.pan_delta; }
//   if (g.desktop(ev)) { scale *= g.zoom_ratio; offset += g.pan_delta; return CONSUMED; }  // mouse events
#include <functional>
#include <utility>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/scene/input_event.h"
#include "platform/ui/pinch_pan.h"

namespace vxr {

class TouchGestures {
public:
    static constexpr float MIN_SPAN = 8.0f;  // px

    TouchGestures();
    TouchGestures(const TouchGestures&) = delete;
    TouchGestures& operator=(const TouchGestures&) = delete;

    // May veto the start of a gesture; unset = always allowed. Asked on every touch event that leaves
    // two or more fingers down while no gesture runs.
    std::function<bool()> can_begin;
    std::vector<std::pair<int, Vec2>> touches;  // finger -> last recorded position, in recording order
    bool active = false;
    bool cool = false;
    float zoom_ratio = 1.0f;
    Vec2 pan_delta;

    // Records a press or forgets a release; true when a gesture began with this event.
    bool touch(int index, bool pressed, Vec2 pos);
    // While a gesture runs: records the finger and computes the increments; true when they are new.
    bool drag(int index, Vec2 pos);
    bool eats_input() const { return active || cool; }
    // The desktop's stand-in, fed every mouse button, motion and wheel event (touches are ignored here):
    // true when the event belongs to a wheel zoom or a pan drag, which the owner then consumes; zoom_ratio
    // and pan_delta hold its increment (1 and zero for the drag's press and release). Such a gesture
    // starts only when can_begin allows; a pan drag, once started, runs to its button's release.
    bool desktop(const InputEvent& ev);
    void reset();

private:
    void _baseline();

    PinchPan _desk;
    bool _desk_stepped = false;

    float _span = MIN_SPAN;
    Vec2 _centroid;
};

}  // namespace vxr

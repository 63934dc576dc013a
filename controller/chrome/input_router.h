#pragma once
// InputRouter: the controller's look at input. Every event passes on_input() before the interface handles
// it: a touch (or the mouse's left button) going down clears the two touch flags and remembers where it
// went down; a drag whose summed movement passes PANEL_TAP_SLOP, or a lift farther than that from the
// press, marks the touch as a scroll (row_suppressed), so the control under the lift finds the flag set.
// Keys that no control consumed reach on_unhandled(): only a key going down counts (repeats and releases
// do not); the Back request goes to its handler. Three fingers down toggle performance mode once per touch
// sequence (until every finger has lifted), unless an editor holds the screen; that finger is taken, so the
// interface never sees it. Main thread.

#include <functional>
#include <set>

#include "controller/kit/panel_kit.h"
#include "platform/scene/input_event.h"
#include "platform/scene/signal.h"

namespace vxr {

// The eight shortcut keys.
enum class ShowKey { CYCLE_EFFECT, NEXT_CLIP, PREV_CLIP, CYCLE_MODE, TAP_TEMPO, RESCAN, ENTER_WARP, TOGGLE_PERF };

class InputRouter {
public:
    explicit InputRouter(TouchFlags& flags) : _flags(flags) {}

    // SPACE, RIGHT, LEFT, M, T, R, W, P going down, when no control took them.
    Signal<ShowKey> shortcut;
    Signal<> back_requested;
    Signal<> three_finger_tap;

    // True while an editor holds the screen, so three fingers belong to it; unset: never.
    void set_screen_held(std::function<bool()> held) { _screen_held = std::move(held); }

    // Before the interface; true when the event was taken (the three-finger tap).
    bool on_input(const InputEvent& e);
    // After it; true when the event was taken.
    bool on_unhandled(const InputEvent& e);

private:
    void _down(InputVec2 p);
    void _move(InputVec2 rel);
    void _up(InputVec2 p);
    bool _finger_down(const InputEvent& e);
    void _finger_up(const InputEvent& e);

    TouchFlags& _flags;
    InputVec2 _press;
    float _moved = 0.0f;
    bool _held = false;
    std::set<int> _touches;            // the fingers now down
    bool _three_finger_fired = false;  // during this touch sequence
    std::function<bool()> _screen_held;
};

}  // namespace vxr

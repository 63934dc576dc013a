#pragma once
// InputRouter: the controller's look at input. Every event passes on_input() before the interface handles
// it: a touch (or the mouse's left button) going down clears the two touch flags and remembers where it
// went down; a drag whose summed movement passes PANEL_TAP_SLOP, or a lift farther than that from the
// press, marks the touch as a scroll (row_suppressed), so the control under the lift finds the flag set.
// Keys that no control consumed reach on_unhandled(): only a key going down counts (repeats and releases
// do not); the Back request goes to its handler. Main thread.

#include "controller/panel_kit.h"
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

    // Before the interface; never consumes.
    void on_input(const InputEvent& e);
    // After it; true when the event was taken.
    bool on_unhandled(const InputEvent& e);

private:
    void _down(InputVec2 p);
    void _move(InputVec2 rel);
    void _up(InputVec2 p);

    TouchFlags& _flags;
    InputVec2 _press;
    float _moved = 0.0f;
    bool _held = false;
};

}  // namespace vxr

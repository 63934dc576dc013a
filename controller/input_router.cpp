/*
 * Follows one press from down to lift, marking it as a scroll in the shared touch flags, and maps
 * leftover key presses to callbacks. _down() resets the state, _move() adds up travel, and _up()
 * checks the straight distance. Mouse motion counts just while the button is held.
 */
#include "controller/input_router.h"

#include <cmath>

#include "controller/vocab.h"

namespace vxr {

void InputRouter::on_input(const InputEvent& e) {
    switch (e.type) {
        case InputType::TOUCH_DOWN: _down(e.position); break;
        case InputType::TOUCH_MOVE: _move(e.relative); break;
        case InputType::TOUCH_UP: _up(e.position); break;
        case InputType::MOUSE_BUTTON:
            if (e.button != MouseButton::LEFT) break;
            if (e.pressed) {
                _down(e.position);
            } else {
                _up(e.position);
            }
            break;
        case InputType::MOUSE_MOTION:
            if (_held) _move(e.relative);
            break;
        default: break;
    }
}

void InputRouter::_down(InputVec2 p) {
    _press = p;
    _moved = 0.0f;
    _held = true;
    // Cleared at the next press rather than at the lift, because the control handles the lift
    // after this code and still has to read them.
    _flags.row_suppressed = false;
    _flags.help_swallow = false;
}

void InputRouter::_move(InputVec2 rel) {
    _moved += std::fabs(rel.x) + std::fabs(rel.y);
    if (_moved > PANEL_TAP_SLOP) _flags.row_suppressed = true;
}

void InputRouter::_up(InputVec2 p) {
    if (!_held) return;
    _held = false;
    float dx = p.x - _press.x, dy = p.y - _press.y;
    // Catches a jump that move events did not report: a lift 30 across and 40 down is 50 from the
    // press.
    if (std::sqrt(dx * dx + dy * dy) > PANEL_TAP_SLOP) _flags.row_suppressed = true;
}

bool InputRouter::on_unhandled(const InputEvent& e) {
    if (e.type == InputType::BACK) {
        if (on_back) on_back();
        // Back counts as taken even with no handler set.
        return true;
    }
    if (e.type != InputType::KEY || !e.pressed || e.echo) return false;
    const std::function<void()>* fn = nullptr;
    switch (e.key) {
        case keys::SPACE: fn = &_keys.cycle_effect; break;
        case keys::RIGHT: fn = &_keys.next_clip; break;
        case keys::LEFT: fn = &_keys.prev_clip; break;
        case 'm': case 'M': fn = &_keys.cycle_mode; break;
        case 't': case 'T': fn = &_keys.tap_tempo; break;
        case 'r': case 'R': fn = &_keys.rescan; break;
        case 'w': case 'W': fn = &_keys.enter_warp; break;
        case 'p': case 'P': fn = &_keys.toggle_perf; break;
        default: return false;
    }
    // A known key with no callback is still reported as taken.
    if (*fn) (*fn)();
    return true;
}

}  // namespace vxr

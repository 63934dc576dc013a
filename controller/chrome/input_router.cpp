/*
 * Follows presses to tell taps from drags, and turns unhandled keys and the back event into
 * signals. A new press clears the shared touch flags, and movement past PANEL_TAP_SLOP sets
 * row_suppressed. on_input() returns true only for the touch that completes a three-finger tap;
 * other events are observed and passed on.
 */
#include "controller/chrome/input_router.h"

#include <cmath>

#include "controller/kit/vocab.h"

namespace vxr {

bool InputRouter::on_input(const InputEvent& e) {
    switch (e.type) {
        case InputType::TOUCH_DOWN: return _finger_down(e);
        case InputType::TOUCH_MOVE: _move(e.relative); break;
        case InputType::TOUCH_UP: _finger_up(e); break;
        case InputType::MOUSE_BUTTON:
            if (e.button != MouseButton::LEFT) break;
            if (e.pressed) {
                _down(e.position);
            } else {
                _up(e.position);
            }
            break;
        case InputType::MOUSE_MOTION:
            // Mouse movement counts only while the button is down.
            if (_held) _move(e.relative);
            break;
        default: break;
    }
    return false;
}

bool InputRouter::_finger_down(const InputEvent& e) {
    _touches.insert(e.finger);
    _down(e.position);
    // Fires once per gesture: lifting one of three fingers and putting it back does nothing until
    // all are up.
    if (_touches.size() < 3 || _three_finger_fired) return false;
    // Declining here leaves the latch unset, so a further finger in the same gesture can still
    // fire.
    if (_screen_held && _screen_held()) return false;
    _three_finger_fired = true;
    three_finger_tap.emit();
    return true;
}

void InputRouter::_finger_up(const InputEvent& e) {
    _up(e.position);
    _touches.erase(e.finger);
    if (_touches.empty()) _three_finger_fired = false;
}

void InputRouter::_down(InputVec2 p) {
    _press = p;
    _moved = 0.0f;
    _held = true;
    // Cleared on press, not on lift, so the flags still hold their result while the lift is
    // handled.
    _flags.row_suppressed = false;
    _flags.help_swallow = false;
}

void InputRouter::_move(InputVec2 rel) {
    // Adds up the path travelled, so dragging out and back still counts as a drag. A step of 3
    // across and 4 down adds 7.
    _moved += std::fabs(rel.x) + std::fabs(rel.y);
    if (_moved > PANEL_TAP_SLOP) _flags.row_suppressed = true;
}

void InputRouter::_up(InputVec2 p) {
    // With several fingers down, only the first lift is measured.
    if (!_held) return;
    _held = false;
    float dx = p.x - _press.x, dy = p.y - _press.y;
    // Measures the straight line from the latest press, which catches a displacement even if no
    // move event reported it.
    if (std::sqrt(dx * dx + dy * dy) > PANEL_TAP_SLOP) _flags.row_suppressed = true;
}

bool InputRouter::on_unhandled(const InputEvent& e) {
    if (e.type == InputType::BACK) {
        back_requested.emit();
        return true;
    }
    // Releases and key repeats are ignored, so holding a key triggers its action once.
    if (e.type != InputType::KEY || !e.pressed || e.echo) return false;
    ShowKey key;
    switch (e.key) {
        case keys::SPACE: key = ShowKey::CYCLE_EFFECT; break;
        case keys::RIGHT: key = ShowKey::NEXT_CLIP; break;
        case keys::LEFT: key = ShowKey::PREV_CLIP; break;
        case 'm': case 'M': key = ShowKey::CYCLE_MODE; break;
        case 't': case 'T': key = ShowKey::TAP_TEMPO; break;
        case 'r': case 'R': key = ShowKey::RESCAN; break;
        case 'w': case 'W': key = ShowKey::ENTER_WARP; break;
        case 'p': case 'P': key = ShowKey::TOGGLE_PERF; break;
        default: return false;
    }
    shortcut.emit(key);
    return true;
}

}  // namespace vxr

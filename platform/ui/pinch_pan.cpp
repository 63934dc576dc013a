/*
 * Turns touch, wheel and mouse events into zoom and pan steps and sends them out through the step
 * signal. Touch works on the first two fingers of a list in landing order: the second landing
 * stores their span and midpoint, and each later move is measured against the stored pair, which
 * it then replaces. Mouse drags keep their own flag and button, while the wheel needs no state.
 * The return value of feed tells the owner whether a gesture took the event.
 */
#include "platform/ui/pinch_pan.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {
float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
Vec2 mid(Vec2 a, Vec2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
}  // namespace

void PinchPan::reset() {
    _fingers.clear();
    _pinching = _panning = false;
    _pan_button = MouseButton::NONE;
}

bool PinchPan::feed(const InputEvent& ev) {
    Vec2 p{ev.position.x, ev.position.y};
    auto finger = std::find_if(_fingers.begin(), _fingers.end(), [&](const auto& f) { return f.first == ev.finger; });
    switch (ev.type) {
        case InputType::TOUCH_DOWN:
            // A finger already down keeps its place in the order.
            if (finger != _fingers.end()) finger->second = p;
            else _fingers.emplace_back(ev.finger, p);
            if (!_pinching && _fingers.size() >= 2) {
                Vec2 a = _fingers[0].second, b = _fingers[1].second;
                // The span is a divisor on the next move, so the floor keeps the ratio finite and
                // tame: fingers 2 px apart count as 8, and spreading them to 80 gives 10 rather
                // than 40.
                _span = std::max(MIN_SPAN, dist(a, b));
                _mid = mid(a, b);
                _pinching = true;
                return true;
            }
            return _pinching;
        case InputType::TOUCH_MOVE: {
            if (finger == _fingers.end()) return _pinching;
            finger->second = p;
            if (!_pinching) return false;
            Vec2 a = _fingers[0].second, b = _fingers[1].second;
            float span = std::max(MIN_SPAN, dist(a, b));
            Vec2 m = mid(a, b);
            // With the span going from 100 to 150 the ratio is 1.5, and the pan is the midpoint's
            // shift since the last step.
            PinchPanStep s{span / _span, m - _mid, m};
            _span = span;
            _mid = m;
            step.emit(s);
            return true;
        }
        case InputType::TOUCH_UP: {
            bool was = _pinching;
            if (finger != _fingers.end()) _fingers.erase(finger);
            // Two or more left: the first two carry on as the pair, measured against the old pair's last step.
            if (_fingers.size() < 2) _pinching = false;
            return was;
        }
        case InputType::MOUSE_WHEEL:
            if (ev.wheel.y == 0) return false;
            // The power makes steps multiply: a wheel value of 2 gives 1.21, and -1 exactly undoes
            // 1.
            step.emit({std::pow(WHEEL_ZOOM, ev.wheel.y), {}, p});
            return true;
        case InputType::MOUSE_BUTTON:
            // The modifier counts only at the press, so letting go of it does not stop the drag.
            // The button is remembered because only its own release ends the pan.
            if (ev.pressed && !_panning &&
                (ev.button == MouseButton::MIDDLE || (ev.button == MouseButton::LEFT && (ev.modifiers & _pan_mods)))) {
                _panning = true;
                _pan_button = ev.button;
                return true;
            }
            if (!ev.pressed && _panning && ev.button == _pan_button) {
                _panning = false;
                _pan_button = MouseButton::NONE;
                return true;
            }
            return _panning;
        case InputType::MOUSE_MOTION:
            if (!_panning) return false;
            step.emit({1.0f, {ev.relative.x, ev.relative.y}, p});
            return true;
        default: return false;
    }
}

}  // namespace vxr

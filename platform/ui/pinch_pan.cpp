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
    _a = _b = -1;
    _pinching = _panning = false;
    _pan_button = MouseButton::NONE;
}

bool PinchPan::feed(const InputEvent& ev) {
    Vec2 p{ev.position.x, ev.position.y};
    switch (ev.type) {
        case InputType::TOUCH_DOWN:
            _fingers[ev.finger] = p;
            if (!_pinching && _fingers.size() >= 2) {
                auto it = _fingers.begin();
                _a = it->first;
                _b = (++it)->first;
                _span = std::max(MIN_SPAN, dist(_fingers[_a], _fingers[_b]));
                _mid = mid(_fingers[_a], _fingers[_b]);
                _pinching = true;
                return true;
            }
            return _pinching;
        case InputType::TOUCH_MOVE: {
            if (!_fingers.count(ev.finger)) return _pinching;
            _fingers[ev.finger] = p;
            if (!_pinching || (ev.finger != _a && ev.finger != _b)) return _pinching;
            float span = std::max(MIN_SPAN, dist(_fingers[_a], _fingers[_b]));
            Vec2 m = mid(_fingers[_a], _fingers[_b]);
            PinchPanStep s{span / _span, m - _mid, m};
            _span = span;
            _mid = m;
            step.emit(s);
            return true;
        }
        case InputType::TOUCH_UP: {
            bool was = _pinching;
            _fingers.erase(ev.finger);
            if (ev.finger == _a || ev.finger == _b) _pinching = false;
            return was;
        }
        case InputType::MOUSE_WHEEL:
            if (ev.wheel.y == 0) return false;
            step.emit({std::pow(WHEEL_ZOOM, ev.wheel.y), {}, p});
            return true;
        case InputType::MOUSE_BUTTON:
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

/*
 * Holds a number within a range and lets a pointer or the wheel change it. Input becomes a value
 * through _value_at or a step, then passes through set_value, which snaps it and emits only when
 * the result differs. _holder is the pointer that owns the drag, or -1, and other pointers are
 * consumed without effect. Drawing goes the other way, from the value through ratio() to lengths.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace vxr {

Slider::Slider(Orientation o) : Control("slider"), _orient(o) {}

void Slider::set_range(double mn, double mx, double st) {
    // One non-finite argument rejects the whole call and leaves the old range in force.
    if (!std::isfinite(mn) || !std::isfinite(mx) || !std::isfinite(st)) return;
    if (mx < mn) std::swap(mn, mx);
    _min = mn;
    _max = mx;
    _step = st > 0 ? st : 0;
    // The value is fitted to the new range silently: value_changed is not emitted here even if the
    // value moves.
    _value = _snap(_value);
    queue_redraw();
}

double Slider::_snap(double v) const {
    if (!std::isfinite(v)) return _value;
    v = std::clamp(v, _min, _max);
    // The grid starts at _min, not at zero. The second clamp is needed when the range is no whole
    // number of steps: with 0 to 10 in steps of 4, 10 rounds to 12 and is brought back to 10.
    if (_step > 0) v = std::clamp(_min + std::round((v - _min) / _step) * _step, _min, _max);
    return v;
}

void Slider::set_value(double v) {
    double s = _snap(v);
    if (s == _value) return;
    _value = s;
    queue_redraw();
    value_changed.emit(_value);
}

void Slider::set_value_no_signal(double v) {
    _value = _snap(v);
    queue_redraw();
}

double Slider::ratio() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0; }

const SliderLook& Slider::_looks() {
    if (_has_look) return _look;
    Theme* t = theme();
    static const SliderLook plain{};
    return t ? t->slider : plain;
}

Vec2 Slider::_content_minimum_size() {
    float g = _looks().grabber_size;
    return _orient == Orientation::HORIZONTAL ? Vec2{g, std::max(g, 16.0f)} : Vec2{std::max(g, 16.0f), g};
}

double Slider::_value_at(Vec2 p) const {
    // Vertical sliders grow upwards while y grows downwards, hence the 1 - : a quarter of the way
    // from the top is 0.75. A slider without size yields the minimum instead of dividing by zero.
    double t = _orient == Orientation::HORIZONTAL ? (size().x > 0 ? p.x / size().x : 0)
                                                  : (size().y > 0 ? 1.0 - p.y / size().y : 0);
    return _min + std::clamp(t, 0.0, 1.0) * (_max - _min);
}

bool Slider::_pointer(const PointerEvent& ev) {
    if (!_editable) return false;
    switch (ev.phase) {
        case PointerPhase::DOWN:
            if (_holder >= 0 || ev.button != MouseButton::LEFT) return true;
            _holder = ev.pointer;
            // Taken before the press moves the value, so a plain click that changes it also
            // reports true in drag_ended.
            _drag_start_value = _value;
            drag_started.emit();
            set_value(_value_at(ev.position));
            return true;
        case PointerPhase::MOVE:
            if (ev.pointer == _holder) set_value(_value_at(ev.position));
            return true;
        case PointerPhase::UP:
            if (ev.pointer != _holder) return true;
            set_value(_value_at(ev.position));
            // The last value is set first and the holder cleared next, so listeners of drag_ended
            // see the final value and is_dragging() false.
            _holder = -1;
            drag_ended.emit(_value != _drag_start_value);
            return true;
    }
    return true;
}

void Slider::_pointer_cancelled(int pointer) {
    if (pointer != _holder) return;
    _holder = -1;
    // A cancelled drag keeps the value it reached; it is not put back to the start.
    drag_ended.emit(_value != _drag_start_value);
}

bool Slider::_wheel(const InputEvent& ev, Vec2) {
    if (!_editable || ev.wheel.y == 0) return false;
    // Without a step, one wheel event moves a hundredth of the range; only the wheel's sign
    // matters, not its size.
    double st = _step > 0 ? _step : (_max - _min) / 100.0;
    set_value(_value + (ev.wheel.y > 0 ? st : -st));
    return true;
}

void Slider::_draw(Canvas& c) {
    const SliderLook& l = _looks();
    float r = static_cast<float>(ratio());
    Rect2 groove, filled;
    if (_orient == Orientation::HORIZONTAL) {
        groove = {0, l.margin, size().x, size().y - 2 * l.margin};
        filled = {0, groove.y, size().x * r, groove.h};
    } else {
        groove = {l.margin, 0, size().x - 2 * l.margin, size().y};
        filled = {groove.x, size().y * (1 - r), groove.w, size().y * r};
    }
    fill_rect(c, groove, l.groove);
    fill_rect(c, filled, l.fill);
    if (l.grabber_size > 0) {
        float g = l.grabber_size;
        // The knob travels the length less its own size, so it stays inside: 200 px wide with a 20
        // px knob, half way puts it at 90.
        Rect2 knob = _orient == Orientation::HORIZONTAL
                         ? Rect2{(size().x - g) * r, 0, g, size().y}
                         : Rect2{0, (size().y - g) * (1 - r), size().x, g};
        fill_rect(c, knob, l.grabber);
    }
}

}  // namespace vxr

/*
 * Turns raw touch or mouse events into incremental zoom and pan steps. For touches, touch() keeps
 * the finger list and starts or ends the gesture, and drag() measures the pair against the stored
 * span and midpoint, then moves both on. Mouse events go through _desk, whose step signal writes
 * the same result fields. Each step overwrites the last, so apply it before feeding the next
 * event.
 */
#include "ui/touch_gestures.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {
float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

TouchGestures::TouchGestures() {
    _desk.step.connect([this](PinchPanStep s) {
        zoom_ratio = s.zoom_ratio;
        pan_delta = s.pan_delta;
        _desk_stepped = true;
    });
}

bool TouchGestures::desktop(const InputEvent& ev) {
    if (ev.type != InputType::MOUSE_BUTTON && ev.type != InputType::MOUSE_MOTION && ev.type != InputType::MOUSE_WHEEL)
        return false;
    // The wheel and a button press are what may start one; the veto is asked as for a second finger.
    bool may_start = ev.type == InputType::MOUSE_WHEEL || (ev.type == InputType::MOUSE_BUTTON && ev.pressed);
    // A running pan skips the veto, so its later events still reach _desk.
    if (may_start && !_desk.active() && can_begin && !can_begin()) return false;
    _desk_stepped = false;
    bool mine = _desk.feed(ev);
    if (mine && !_desk_stepped) {  // the drag's press or release: nothing to apply
        zoom_ratio = 1.0f;
        pan_delta = {};
    }
    return mine;
}

// Needs two recorded touches. Measuring from where the fingers are now keeps the first drag from
// jumping.
void TouchGestures::_baseline() {
    Vec2 a = touches[0].second, b = touches[1].second;
    _span = std::max(MIN_SPAN, distance(a, b));
    _centroid = (a + b) * 0.5f;
    zoom_ratio = 1.0f;
    pan_delta = {};
}

bool TouchGestures::touch(int index, bool pressed, Vec2 pos) {
    auto it = std::find_if(touches.begin(), touches.end(), [index](const auto& t) { return t.first == index; });
    if (pressed) {
        if (it != touches.end()) it->second = pos;
        else touches.emplace_back(index, pos);
    } else if (it != touches.end()) {
        touches.erase(it);
    }
    bool began = false;
    if (touches.size() >= 2 && !active && (!can_begin || can_begin())) {
        active = true;
        cool = true;
        _baseline();
        began = true;
    } else if (touches.size() < 2 && active) {
        active = false;
    }
    // Cleared only once the list is empty; lifting one of two fingers ends the gesture but leaves
    // this set.
    if (touches.empty()) cool = false;
    return began;
}

bool TouchGestures::drag(int index, Vec2 pos) {
    if (!active) return false;
    auto it = std::find_if(touches.begin(), touches.end(), [index](const auto& t) { return t.first == index; });
    if (it != touches.end()) it->second = pos;
    else touches.emplace_back(index, pos);
    if (touches.size() < 2) return false;
    Vec2 a = touches[0].second, b = touches[1].second;
    float span = std::max(MIN_SPAN, distance(a, b));
    Vec2 c = (a + b) * 0.5f;
    // Spans of 100, 150, then 300 px give 1.5, then 2, which multiply to the full 3. The floor
    // keeps the divisor above zero.
    zoom_ratio = span / _span;
    pan_delta = c - _centroid;
    _span = span;
    _centroid = c;
    return true;
}

// Forgets fingers still down; their later drags return false while no gesture runs.
void TouchGestures::reset() {
    touches.clear();
    _desk.reset();
    active = false;
    cool = false;
    zoom_ratio = 1.0f;
    pan_delta = {};
    _span = MIN_SPAN;
    _centroid = {};
}

}  // namespace vxr

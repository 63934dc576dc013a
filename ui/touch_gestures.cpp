#include "ui/touch_gestures.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {
float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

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
    zoom_ratio = span / _span;
    pan_delta = c - _centroid;
    _span = span;
    _centroid = c;
    return true;
}

void TouchGestures::reset() {
    touches.clear();
    active = false;
    cool = false;
    zoom_ratio = 1.0f;
    pan_delta = {};
    _span = MIN_SPAN;
    _centroid = {};
}

}  // namespace vxr

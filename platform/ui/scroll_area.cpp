/*
 * Shows a window onto the first visible child and shifts that child by the negative of _scroll.
 * Drags, the wheel and calling code all go through set_scroll, which clamps, rounds, moves the
 * child and emits. Layout places the child again and clamps _scroll to the new limits without
 * emitting. A drag starts either in _pointer, when the press landed on the area, or in
 * _intercept_drag, when it is taken over later; both leave the pointer in _holder and the starting
 * scroll in _anchor_scroll.
 */
#include "platform/ui/scroll_area.h"

#include <algorithm>
#include <cmath>

namespace vxr {

ScrollArea::ScrollArea() : Control("scroll") { set_clip_contents(true); }

void ScrollArea::set_horizontal(bool on) {
    _h = on;
    queue_layout();
}

void ScrollArea::set_vertical(bool on) {
    _v = on;
    queue_layout();
}

Control* ScrollArea::content() const {
    for (Control* c : child_controls())
        if (c->is_visible()) return c;
    return nullptr;
}

// The limit is the part of the content that does not fit: a 500 px column in a 300 px area scrolls
// from 0 to 200. An axis that is switched off, or content that fits, gives 0.
Vec2 ScrollArea::max_scroll() {
    Control* c = content();
    if (!c) return {};
    Vec2 m = c->minimum_size();
    return {_h ? std::max(0.0f, m.x - size().x) : 0.0f, _v ? std::max(0.0f, m.y - size().y) : 0.0f};
}

bool ScrollArea::_can_scroll() {
    Vec2 m = max_scroll();
    return m.x > 0 || m.y > 0;
}

void ScrollArea::set_scroll(Vec2 s) {
    Vec2 m = max_scroll();
    Vec2 c{std::round(std::clamp(s.x, 0.0f, m.x)), std::round(std::clamp(s.y, 0.0f, m.y))};
    // No change means no redraw and no signal, so a listener that sets the same scroll again does
    // not loop.
    if (c == _scroll) return;
    _scroll = c;
    if (Control* k = content()) {
        Rect2 r = k->rect();
        // Moves the child at once at its present size, without waiting for a layout pass.
        fit_child(k, {-_scroll.x, -_scroll.y, r.w, r.h});
    }
    queue_redraw();
    scrolled.emit(_scroll);
}

Vec2 ScrollArea::_content_minimum_size() {
    Control* c = content();
    if (!c) return {};
    Vec2 m = c->minimum_size();
    // A scrolling axis asks for no room, which lets the area be smaller than its content; the
    // other axis passes on what the content needs.
    return {_h ? 0.0f : m.x, _v ? 0.0f : m.y};
}

void ScrollArea::_layout_children() {
    Control* c = content();
    for (Control* k : child_controls())
        if (k != c && k->is_visible()) fit_child(k, local_rect());
    if (!c) return;
    Vec2 m = c->minimum_size();
    Vec2 ms = max_scroll();
    // The content may have shrunk or the area grown since the last scroll, so the old offset may
    // now lie past the end.
    _scroll = {std::clamp(_scroll.x, 0.0f, ms.x), std::clamp(_scroll.y, 0.0f, ms.y)};
    // Content smaller than the area is stretched to fill it.
    float w = _h ? std::max(m.x, size().x) : size().x;
    float h = _v ? std::max(m.y, size().y) : size().y;
    fit_child(c, {-_scroll.x, -_scroll.y, w, h});
}

void ScrollArea::_follow(const PointerEvent& ev) {
    Vec2 moved = ev.ui_position - ev.press_position;
    // The content moves with the finger, so the scroll goes the other way: from an anchor of 100,
    // a finger 30 px further down gives 70. A locked axis keeps its value.
    set_scroll({_h ? _anchor_scroll.x - moved.x : _scroll.x, _v ? _anchor_scroll.y - moved.y : _scroll.y});
}

bool ScrollArea::_intercept_drag(const PointerEvent& ev) {
    if (_holder >= 0 || ev.path <= TAP_SLOP || !_can_scroll()) return false;
    _holder = ev.pointer;
    _dragging = true;
    // The content jumps to where the finger is now, and from there moves with it.
    _anchor_scroll = _scroll;
    return true;
}

bool ScrollArea::_pointer(const PointerEvent& ev) {
    if (Control::_pointer(ev)) return true;
    switch (ev.phase) {
        case PointerPhase::DOWN:
            // One pointer holds the area at a time; a second one is consumed but changes nothing.
            if (_holder >= 0) return true;
            _holder = ev.pointer;
            _dragging = false;
            return true;
        case PointerPhase::MOVE:
            if (ev.pointer != _holder) return true;
            if (!_dragging && ev.path > TAP_SLOP) {
                _dragging = true;
                _anchor_scroll = _scroll;
            }
            if (_dragging) _follow(ev);
            return true;
        case PointerPhase::UP:
            if (ev.pointer == _holder) {
                if (_dragging) _follow(ev);
                _holder = -1;
                _dragging = false;
            }
            return true;
    }
    return true;
}

void ScrollArea::_pointer_cancelled(int pointer) {
    if (pointer == _holder) {
        _holder = -1;
        _dragging = false;
    }
}

bool ScrollArea::_wheel(const InputEvent& ev, Vec2) {
    if (!_can_scroll()) return false;
    Vec2 before = _scroll;
    float dy = _v ? -ev.wheel.y : 0, dx = _h ? ev.wheel.x : 0;
    if (_h && !_v) dx += -ev.wheel.y;  // a plain wheel scrolls a row sideways
    set_scroll({_scroll.x + dx * WHEEL_STEP, _scroll.y + dy * WHEEL_STEP});
    // The wheel counts as used even at the end of the range, where the scroll itself no longer
    // moves.
    return !(before == _scroll) || dx != 0 || dy != 0;
}

void ScrollArea::_draw_over_children(Canvas& canvas) {
    if (!_bars) return;
    Theme* t = theme();
    if (!t) return;
    const ScrollLook& l = t->scroll;
    Control* c = content();
    if (!c) return;
    Vec2 ms = max_scroll();
    Color grab = _dragging ? l.grabber_active : l.grabber;
    if (ms.y > 0) {
        float total = c->size().y;
        Rect2 track{size().x - l.width - l.margin, 0, l.width, size().y};
        // The grabber's length is the visible share of the track, at least 24 px. For a 300 px
        // area over 600 px of content it is 150 long, and at scroll 150 of 300 it starts at 75,
        // half of its free travel.
        float gh = std::max(24.0f, size().y * size().y / total);
        float gy = (size().y - gh) * (_scroll.y / ms.y);
        fill_rect(canvas, track, l.track);
        fill_rect(canvas, {track.x, gy, l.width, gh}, grab);
    }
    if (ms.x > 0) {
        float total = c->size().x;
        Rect2 track{0, size().y - l.width - l.margin, size().x, l.width};
        float gw = std::max(24.0f, size().x * size().x / total);
        float gx = (size().x - gw) * (_scroll.x / ms.x);
        fill_rect(canvas, track, l.track);
        fill_rect(canvas, {gx, track.y, gw, l.width}, grab);
    }
}

}  // namespace vxr

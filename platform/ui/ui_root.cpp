/*
 * Turns window input into calls on controls. handle_input first brings the layout up to date,
 * converts the position to interface units and then routes by event type: presses, moves and
 * releases through a capture per pointer, the wheel up the ancestor chain, keys and text to the
 * focused control. Handlers may hide, remove or free controls, so captures, focus and hover are
 * held as Ref and checked again after callbacks. The returned bool says whether the event was
 * consumed.
 */
#include "platform/ui/ui_root.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

UiRoot::UiRoot(std::shared_ptr<Theme> theme) : Control("ui") {
    set_theme(std::move(theme));
    // The root itself is empty space: a press there is nobody's and goes on to unhandled input.
    set_mouse_filter(MouseFilter::IGNORE);
}

UiRoot::~UiRoot() = default;

// The scale is left as it was; after a resize fit_design_size has to be called again to fit the
// new window.
void UiRoot::set_window_size(float w, float h) {
    _window = {std::max(w, 0.0f), std::max(h, 0.0f)};
    _layout_invalidated = true;
}

void UiRoot::set_ui_scale(float s) {
    // Written as !(s > 0) so that NaN is refused too. The scale is a divisor in to_ui and
    // update_layout, so zero must never get in.
    if (!(s > 0.0f) || !std::isfinite(s)) return;
    _scale = s;
    _layout_invalidated = true;
}

// The smaller ratio wins, so both sides fit: a 1000x500 window and a 400x250 design give min(2.5,
// 2) = 2.
void UiRoot::fit_design_size(float dw, float dh) {
    if (!(dw > 0) || !(dh > 0) || _window.x <= 0 || _window.y <= 0) return;
    set_ui_scale(std::min(_window.x / dw, _window.y / dh));
}

// Undoes the flip in window px before dividing by the scale; to_window goes the opposite way. In a
// flipped 800x600 window at scale 2, (100, 50) becomes (700, 550) and then (350, 275).
Vec2 UiRoot::to_ui(Vec2 wp) const {
    if (_flipped) wp = {_window.x - wp.x, _window.y - wp.y};
    return {wp.x / _scale, wp.y / _scale};
}

Vec2 UiRoot::to_window(Vec2 up) const {
    Vec2 w{up.x * _scale, up.y * _scale};
    if (_flipped) w = {_window.x - w.x, _window.y - w.y};
    return w;
}

// Must agree with to_window, or presses would miss what is drawn: scale first, then the half turn
// within the window.
Transform2D UiRoot::_root_transform() const {
    Transform2D s{_scale, 0, 0, _scale, 0, 0};
    if (_flipped) return Transform2D::rotation_180(_window.x, _window.y) * s;
    return s;
}

void UiRoot::update_layout() {
    Vec2 sz{_window.x / _scale, _window.y / _scale};
    // The flag is cleared before each pass, so a change made during the pass is noticed. The limit
    // of four stops a layout that never settles; the first pass runs even when nothing was
    // invalidated.
    for (int pass = 0; pass < 4; ++pass) {
        _layout_invalidated = false;
        _set_rect({0, 0, sz.x, sz.y});
        layout_subtree();
        // A pass can change what it depends on (a wrapped label's height follows its new width).
        if (!_layout_invalidated) break;
    }
}

void UiRoot::process(double delta_sec) {
    (void)delta_sec;
    update_layout();
}

// Accepts null. The test for this root rejects a control that has since moved under another one.
bool UiRoot::_usable(Control* c) const {
    return c && c->is_inside_tree() && c->is_visible_in_tree() && !c->is_queued_for_deletion() &&
           const_cast<Control*>(c)->ui_root() == this;
}

// Appends hits front-most first: children in reverse draw order, each ahead of its parent. A child
// may stick out of its parent and still be hit, unless the parent clips, in which case a point
// outside skips the whole subtree. IGNORE drops only the control itself, not its children.
void UiRoot::_hits(Control* c, Vec2 parent_origin, Vec2 p, std::vector<Control*>& out) {
    if (!c->is_visible() || c->is_queued_for_deletion() || c->opacity() <= 0.0f) return;
    Vec2 origin = parent_origin + c->position();
    Vec2 local = p - origin;
    bool inside = c->has_point(local);
    if (c->clip_contents() && !inside) return;
    std::vector<Control*> kids = c->_draw_order();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) _hits(*it, origin, p, out);
    if (inside && c->mouse_filter() != MouseFilter::IGNORE) out.push_back(c);
}

Control* UiRoot::control_at(Vec2 window_point) {
    update_layout();
    std::vector<Control*> hits;
    _hits(this, {0, 0}, to_ui(window_point), hits);
    return hits.empty() ? nullptr : hits.front();
}

Control* UiRoot::pointer_holder(int pointer) const {
    auto it = _pointers.find(pointer);
    return it == _pointers.end() ? nullptr : it->second.control.get();
}

void UiRoot::set_focus(Control* c) {
    Control* old = _focus.get();
    if (old == c) return;
    if (c && c->focus_mode() == FocusMode::NONE) return;
    _focus = c;
    if (old) {
        old->_focus_changed(false);
        old->focus_exited.emit();
    }
    // Read again, because the old control's handlers may have moved the focus or freed the new
    // control.
    if (Control* now = _focus.get()) {
        now->_focus_changed(true);
        now->focus_entered.emit();
    }
}

std::vector<Control*> UiRoot::group(const std::string& name) {
    std::vector<Control*> out;
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<Control*>(n); c && c->is_in_group(name)) out.push_back(c);
        // Children are pushed last to first, so the first is popped next and the result is in tree
        // order, parents before children.
        for (std::size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
    }
    return out;
}

// Withdraws pointers, focus and hover from the hidden control and everything below it. Each
// capture entry stays with a null control: the pointer is still down, but its further moves and
// its release reach nobody.
void UiRoot::_control_hidden(Control* hidden) {
    auto within = [hidden](Control* c) {
        for (Control* a = c; a; a = a->parent_control())
            if (a == hidden) return true;
        return false;
    };
    for (auto& [id, cap] : _pointers) {
        Control* c = cap.control.get();
        if (c && within(c)) {
            cap.control = Ref<Control>();
            c->_pointer_cancelled(id);
        }
    }
    if (Control* f = _focus.get(); f && within(f)) set_focus(nullptr);
    if (Control* h = _hover.get(); h && within(h)) {
        _hover = Ref<Control>();
        h->_set_hovered(false);
    }
}

PointerEvent UiRoot::_event_for(Control* c, PointerPhase phase, int pointer, const Capture& cap, Vec2 p,
                                Vec2 rel, const InputEvent& ev) const {
    PointerEvent e;
    e.phase = phase;
    e.pointer = pointer;
    e.touch = cap.touch;
    e.button = cap.button;
    e.position = c->to_local(p);
    e.ui_position = p;
    e.relative = rel;
    e.path = cap.path;
    e.press_position = cap.press;
    e.modifiers = ev.modifiers;
    return e;
}

void UiRoot::_update_hover(Vec2 p) {
    std::vector<Control*> hits;
    _hits(this, {0, 0}, p, hits);
    Control* now = hits.empty() ? nullptr : hits.front();
    Control* old = _hover.get();
    if (now == old) return;
    // Stored before the two notifications, so a handler that asks hovered() gets the new control.
    _hover = now;
    if (old) old->_set_hovered(false);
    if (now) now->_set_hovered(true);
}

bool UiRoot::_press(const InputEvent& ev, int pointer, bool touch, MouseButton button, Vec2 p) {
    if (_pointers.count(pointer)) _release(ev, pointer, p);  // a press whose release was lost
    Capture cap{Ref<Control>(), p, p, 0, button, touch};
    std::vector<Control*> raw;
    _hits(this, {0, 0}, p, raw);
    // Held as Ref because a handler called in the loop below may free controls further down the
    // list.
    std::vector<Ref<Control>> hits(raw.begin(), raw.end());
    // Entered before any handler runs, so the pointer already counts as down for them; the control
    // is filled in once one takes the press.
    _pointers[pointer] = cap;
    Control* taker = nullptr;
    for (const Ref<Control>& r : hits) {
        Control* c = r.get();
        if (!_usable(c)) continue;
        bool accepted = c->_pointer(_event_for(c, PointerPhase::DOWN, pointer, cap, p, {}, ev));
        if (!r.get()) break;  // the handler freed it
        // Controls are asked from front to back until one accepts. A STOP control takes the press
        // even when its handler declines, so nothing beneath it hears of it.
        if (accepted || c->mouse_filter() == MouseFilter::STOP) {
            taker = c;
            break;
        }
    }
    // Runs after the handlers, so a control that took the press and grabbed the focus keeps it,
    // while a press taken by another control or by nobody drops it.
    if (Control* f = _focus.get(); f && f != taker) set_focus(nullptr);
    auto it = _pointers.find(pointer);
    if (it != _pointers.end()) it->second.control = taker;
    if (!touch) _update_hover(p);
    return taker != nullptr;
}

bool UiRoot::_move(const InputEvent& ev, int pointer, Vec2 p) {
    auto it = _pointers.find(pointer);
    if (it == _pointers.end()) return false;
    Capture& cap = it->second;
    Vec2 rel = p - cap.last;
    // Adds up the distance travelled, not the distance from the press: 3 px right and 3 px back
    // make 6.
    cap.path += length(rel);
    cap.last = p;
    Control* c = cap.control.get();
    if (!c) return false;
    if (!_usable(c)) {
        cap.control = Ref<Control>();
        return false;
    }
    // Ancestors are asked nearest first on every move. The one that takes over gets this same move
    // below, after the former holder has been told of the cancel.
    for (Control* a = c->parent_control(); a; a = a->parent_control()) {
        if (!a->is_visible_in_tree()) continue;
        if (a->_intercept_drag(_event_for(a, PointerPhase::MOVE, pointer, cap, p, rel, ev))) {
            Control* old = c;
            cap.control = a;
            c = a;
            old->_pointer_cancelled(pointer);
            break;
        }
    }
    it = _pointers.find(pointer);
    if (it == _pointers.end() || !(c = it->second.control.get())) return true;
    // A copy, since the handler may change the map and with it the entry.
    Capture snapshot = it->second;
    c->_pointer(_event_for(c, PointerPhase::MOVE, pointer, snapshot, p, rel, ev));
    if (!snapshot.touch) _update_hover(p);
    return true;
}

bool UiRoot::_release(const InputEvent& ev, int pointer, Vec2 p) {
    auto it = _pointers.find(pointer);
    if (it == _pointers.end()) return false;
    Capture cap = it->second;
    // Erased before the UP handler runs, so inside it the pointer no longer counts as down. The
    // control is notified wherever the release happens and can compare the position with its own
    // area.
    _pointers.erase(it);
    Vec2 rel = p - cap.last;
    cap.path += length(rel);
    Control* c = cap.control.get();
    if (!c || !_usable(c)) return false;
    c->_pointer(_event_for(c, PointerPhase::UP, pointer, cap, p, rel, ev));
    if (!cap.touch) _update_hover(p);
    return true;
}

bool UiRoot::handle_input(const InputEvent& ev) {
    update_layout();
    Vec2 p = to_ui({ev.position.x, ev.position.y});
    bool finger_down = std::any_of(_pointers.begin(), _pointers.end(), [](const auto& kv) { return kv.second.touch; });
    switch (ev.type) {
        case InputType::TOUCH_DOWN: return _press(ev, ev.finger, true, MouseButton::LEFT, p);
        case InputType::TOUCH_MOVE: return _move(ev, ev.finger, p);
        case InputType::TOUCH_UP: return _release(ev, ev.finger, p);
        case InputType::MOUSE_BUTTON: {
            if (finger_down) return true;  // the same press again, emulated from the touch
            auto it = _pointers.find(MOUSE_POINTER);
            if (ev.pressed) {
                if (it == _pointers.end()) return _press(ev, MOUSE_POINTER, false, ev.button, p);
                // Another button while one is held: the holder hears it; the first button's release ends it.
                Control* c = it->second.control.get();
                if (!_usable(c)) return false;
                // Only the copy carries the other button. The stored one stays the first button,
                // so with left held, pressing and releasing right sends DOWN and UP without ending
                // the capture.
                Capture other = it->second;
                other.button = ev.button;
                c->_pointer(_event_for(c, PointerPhase::DOWN, MOUSE_POINTER, other, p, {}, ev));
                return true;
            }
            if (it == _pointers.end()) return false;
            if (it->second.button == ev.button) return _release(ev, MOUSE_POINTER, p);
            Control* c = it->second.control.get();
            if (!_usable(c)) return false;
            Capture other = it->second;
            other.button = ev.button;
            c->_pointer(_event_for(c, PointerPhase::UP, MOUSE_POINTER, other, p, {}, ev));
            return true;
        }
        case InputType::MOUSE_MOTION:
            if (finger_down) return true;
            if (_pointers.count(MOUSE_POINTER)) return _move(ev, MOUSE_POINTER, p);
            _update_hover(p);
            return false;
        case InputType::MOUSE_WHEEL: {
            // The control under the pointer, then its ancestors (a button inside a scroll area lets
            // the area scroll); a STOP control under the pointer keeps the wheel from what lies beneath.
            std::vector<Control*> hits;
            _hits(this, {0, 0}, p, hits);
            if (hits.empty()) return false;
            // A Ref, because a wheel handler may free the control before its filter is read at the
            // end.
            Ref<Control> first = hits.front();
            for (Control* c = hits.front(); c; c = c->parent_control()) {
                if (!_usable(c)) continue;
                if (c->_wheel(ev, c->to_local(p))) return true;
            }
            return first.get() && first->mouse_filter() == MouseFilter::STOP;
        }
        case InputType::KEY:
        case InputType::TEXT:
            if (Control* f = _focus.get(); f && _usable(f)) return f->_key(ev);
            return false;
        case InputType::BACK: return false;
    }
    return false;
}

}  // namespace vxr

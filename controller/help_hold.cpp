/*
 * Keeps a list of controls with help keys and turns a still press into a help card. on_input()
 * starts the timer on a first finger or left mouse press and stops it on a lift, a drag or a
 * second finger. If the timer runs out, _fire() looks up the control under the stored press
 * position through target_at() and passes its key to show(). start() has to run first, since input
 * is ignored until the timer exists.
 */
#include "controller/help_hold.h"

#include <cmath>

#include "controller/dialog_port.h"
#include "controller/vocab.h"
#include "platform/os/log.h"
#include "platform/ui/ui_root.h"
#include "ui/help_text.h"

namespace vxr {
namespace {

// The right and bottom edges are outside, so a point on the border of two touching rectangles
// belongs to one of them.
bool contains(Rect2 r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.right() && p.y < r.bottom(); }

bool is_self_or_ancestor(const Node* n, const Node* of) {
    for (const Node* c = of; c; c = c->parent()) {
        if (c == n) return true;
    }
    return false;
}

}  // namespace

void HelpHold::add(Control* control, const std::string& key, const std::string& kind) {
    if (!control) return;
    _targets.push_back({control, help_key("", key), kind.empty() ? "row" : kind});
}

void HelpHold::start() {
    if (_timer) return;
    _timer = std::make_unique<Timer>(_timers, HELP_HOLD_SEC, Timer::ONE_SHOT);
    _timer->timeout.connect([this] { _fire(); });
}

void HelpHold::on_input(const InputEvent& e) {
    if (!_timer) return;
    switch (e.type) {
        case InputType::TOUCH_DOWN:
            _fingers.insert(e.finger);
            if (_fingers.size() == 1) {
                _press(e.position);
            } else {
                _timer->stop();  // a second finger is a gesture, not a hold
            }
            break;
        case InputType::TOUCH_UP:
            _fingers.erase(e.finger);
            _timer->stop();
            break;
        case InputType::MOUSE_BUTTON:
            if (e.button != MouseButton::LEFT) break;
            _mouse_down = e.pressed;
            if (e.pressed && _fingers.empty()) {
                _press(e.position);
            } else if (!e.pressed) {
                _timer->stop();
            }
            break;
        case InputType::TOUCH_MOVE:
        case InputType::MOUSE_MOTION:
            if (e.type == InputType::MOUSE_MOTION && !_mouse_down) break;
            // Path length, not distance from the press: 6 right and 6 back add up to 12.
            _moved += std::fabs(e.relative.x) + std::fabs(e.relative.y);
            if (_moved > PANEL_TAP_SLOP) _timer->stop();
            break;
        default: break;
    }
}

void HelpHold::_press(InputVec2 p) {
    _pos = p;
    _moved = 0.0f;
    _timer->start();
}

const HelpTarget* HelpHold::target_at(InputVec2 window_pos) {
    // The result points into _targets, so a later add() or target_at() can invalidate it.
    std::erase_if(_targets, [](const HelpTarget& t) { return !t.control; });
    Control* hovered = _ui.hovered();
    Vec2 at = _ui.to_ui({window_pos.x, window_pos.y});
    const HelpTarget* best = nullptr;
    float best_area = 0.0f;
    for (const HelpTarget& t : _targets) {
        Control* c = t.control.get();
        if (!c->is_visible_in_tree()) continue;
        Rect2 r = c->global_rect();
        // When the toolkit reports a hovered control, its parent chain decides and the rectangles
        // are used for size alone.
        bool candidate = hovered ? is_self_or_ancestor(c, hovered) : contains(r, at);
        if (!candidate) continue;
        float area = r.w * r.h;
        // On equal areas the control registered first wins.
        if (!best || area < best_area) best = &t, best_area = area;
    }
    return best;
}

bool HelpHold::show(const std::string& key) {
    HelpCard card = HelpText::find(key);
    if (card.empty()) {
        log_line("help", "no card for '%s'", key.c_str());
        return false;
    }
    _dialogs.note(card.title, card.body);
    return true;
}

void HelpHold::_fire() {
    if (_dialogs.any_open()) return;
    const HelpTarget* t = target_at(_pos);
    if (!t || t->kind == "area") return;
    // The flags are set after a card was shown, so a key without one leaves the tap working.
    if (show(t->key)) {
        _flags.row_suppressed = true;
        _flags.help_swallow = true;
    }
}

}  // namespace vxr

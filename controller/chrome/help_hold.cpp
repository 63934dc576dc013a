#include "controller/chrome/help_hold.h"

#include <algorithm>
#include <cmath>

#include "controller/kit/dialog_port.h"
#include "controller/kit/status_line.h"
#include "controller/kit/vocab.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"
#include "ui/help_text.h"

namespace vxr {
namespace {

bool contains(Rect2 r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.right() && p.y < r.bottom(); }

bool is_self_or_ancestor(const Node* n, const Node* of) {
    for (const Node* c = of; c; c = c->parent()) {
        if (c == n) return true;
    }
    return false;
}

Rect2 intersect(Rect2 a, Rect2 b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The part of a control that shows: its rectangle cut by every ancestor that clips its children, so a
// row scrolled out of its panel cannot win a hold over the bars.
Rect2 visible_rect(const Control* c) {
    Rect2 r = c->global_rect();
    for (const Control* p = c->parent_control(); p; p = p->parent_control()) {
        if (p->clip_contents()) r = intersect(r, p->global_rect());
    }
    return r;
}

constexpr const char* HELP_MODE_PROMPT = "HELP MODE \u2014 THE NEXT TAP ON A CONTROL SHOWS ITS CARD";
constexpr const char* HELP_MODE_NOTE = "(HELP MODE: ONE CARD PER TAP. HOLD ANY CONTROL FOR ITS CARD ANY TIME.)";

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
                _first_down(e.position);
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
                _first_down(e.position);
            } else if (!e.pressed) {
                _timer->stop();
            }
            break;
        case InputType::TOUCH_MOVE:
        case InputType::MOUSE_MOTION:
            if (e.type == InputType::MOUSE_MOTION && !_mouse_down) break;
            _moved += std::fabs(e.relative.x) + std::fabs(e.relative.y);
            if (_moved > PANEL_TAP_SLOP) _timer->stop();
            break;
        default: break;
    }
}

void HelpHold::_first_down(InputVec2 p) {
    _pos = p;
    _moved = 0.0f;
    // In help mode the tap itself is the question; no hold runs.
    if (_help_mode) {
        _timer->stop();
        intercept(p);
        return;
    }
    _press(p);
}

void HelpHold::_press(InputVec2 p) {
    _pos = p;
    _moved = 0.0f;
    _timer->start();
}

const HelpTarget* HelpHold::target_at(InputVec2 window_pos) {
    std::erase_if(_targets, [](const HelpTarget& t) { return !t.control; });
    Control* hovered = _ui.hovered();
    Vec2 at = _ui.to_ui({window_pos.x, window_pos.y});
    const HelpTarget* best = nullptr;
    float best_area = 0.0f;
    for (const HelpTarget& t : _targets) {
        Control* c = t.control.get();
        if (!c->is_visible_in_tree()) continue;
        Rect2 r = c->global_rect();
        bool candidate = hovered ? is_self_or_ancestor(c, hovered) : contains(visible_rect(c), at);
        if (!candidate) continue;
        float area = r.w * r.h;
        if (!best || area < best_area) best = &t, best_area = area;
    }
    return best;
}

bool HelpHold::show(const std::string& key, bool in_help_mode) {
    HelpCard card = HelpText::find(key);
    if (card.empty()) {
        log_line("help", "no card for '%s'", key.c_str());
        if (in_help_mode) _status.flash("NO HELP CARD FOR THIS ONE YET");
        return false;
    }
    std::string body(card.body);
    if (in_help_mode) body += std::string("\n\n") + HELP_MODE_NOTE;
    _dialogs.note(std::string(card.title), body);
    return true;
}

void HelpHold::set_help_mode(bool on) {
    _help_mode = on;
    if (Toggle* t = _mode_toggle.get()) t->set_pressed_no_signal(on);
    // The prompt stays until the next message; off clears the line (the next message shows it again).
    if (on) _status.hold(HELP_MODE_PROMPT);
    else _status.hold("");
}

bool HelpHold::intercept(InputVec2 window_pos) {
    if (!_help_mode || _dialogs.any_open()) return false;
    const HelpTarget* t = target_at(window_pos);
    if (!t || (t->kind != "row" && t->kind != "area") || t->key.rfind("HELP/", 0) == 0) return false;
    const std::string key = t->key;
    set_help_mode(false);
    // The lift must not work the control, whatever the card; the card opens once the touch that asked for
    // it has reached its control, so the dialog's backdrop never receives this touch.
    _flags.row_suppressed = true;
    _flags.help_swallow = true;
    _ui.call_deferred(while_alive(_alive.token(), [this, key] {
        show(key, true);
    }));
    return true;
}

void HelpHold::_fire() {
    if (_dialogs.any_open()) return;
    const HelpTarget* t = target_at(_pos);
    if (!t || t->kind == "area") return;
    if (show(t->key, false)) {
        _flags.row_suppressed = true;
        _flags.help_swallow = true;
    }
}

}  // namespace vxr

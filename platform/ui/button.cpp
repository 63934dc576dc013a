/*
 * Turns pointer events into button signals. A left press records its pointer in _holder, moves
 * update _inside, and the press or the release, depending on _action, leads to activate(), which
 * flips _on in toggle mode. draw_state() derives the state to show from these fields, and
 * measuring and drawing take their styles from look(). Toggle keeps this behaviour and replaces
 * the drawing.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"

namespace vxr {

namespace {
int idx(ButtonState s) { return static_cast<int>(s); }
}  // namespace

Button::Button(std::string text) : Control("button"), _text(std::move(text)) {}

void Button::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_layout();
    queue_redraw();
}

void Button::set_font(std::shared_ptr<Font> font) {
    _font = std::move(font);
    queue_layout();
}

void Button::set_font_size(int px) {
    _size = px;
    queue_layout();
}

// The font set on the button is used as it is when no other size is asked for or there is no
// theme. Otherwise the theme supplies the font at the wanted size, and the button's own font
// contributes just its glyph spacing. Null when there is neither font nor theme.
Font* Button::font() {
    Theme* t = theme();
    if (_font) {
        if (_size <= 0 || _size == _font->size() || !t) return _font.get();
        return t->font(_size, _font->glyph_spacing()).get();
    }
    if (!t) return nullptr;
    return t->font(_size > 0 ? _size : t->button_size, t->spacing).get();
}

void Button::set_look(const ButtonLook& look) {
    _look = look;
    queue_layout();
    queue_redraw();
}

void Button::set_state_box(ButtonState s, const StyleBox& box) {
    // Starts from a copy of the look in effect, so the other states keep their styles. From then
    // on the button has its own look and no longer follows the theme's.
    if (!_look) _look = look();
    _look->box[idx(s)] = box;
    queue_layout();
}

void Button::set_state_text(ButtonState s, Color c) {
    if (!_look) _look = look();
    _look->text[idx(s)] = c;
}

const ButtonLook& Button::look() {
    // Static because a reference to it is returned.
    static const ButtonLook plain{};
    if (_look) return *_look;
    Theme* t = theme();
    return t ? t->button : plain;
}

void Button::set_disabled(bool on) {
    if (on == _disabled) return;
    _disabled = on;
    // Drops a press in progress: the release that follows matches no holder, so it neither emits
    // button_up nor activates.
    if (on) _holder = -1;
    queue_redraw();
}

void Button::set_pressed(bool on) {
    if (on == _on) return;
    _on = on;
    queue_redraw();
    // Emitted after _on is set, so a handler reads the new value, and setting that same value
    // again returns early.
    toggled.emit(on);
}

void Button::set_pressed_no_signal(bool on) {
    if (on == _on) return;
    _on = on;
    queue_redraw();
}

ButtonState Button::draw_state() const {
    if (_disabled) return ButtonState::DISABLED;
    // A held button shows as pressed just while the pointer is over it, but a toggle that is on
    // shows as pressed regardless.
    if ((_holder >= 0 && _inside) || (_toggle_mode && _on)) return ButtonState::PRESSED;
    if (is_hovered()) return ButtonState::HOVER;
    return ButtonState::NORMAL;
}

void Button::activate() {
    if (_disabled) return;
    if (_toggle_mode) {
        _on = !_on;
        queue_redraw();
        toggled.emit(_on);
    }
    // In toggle mode this follows `toggled`, so handlers of `pressed` find the state already
    // flipped.
    pressed.emit();
}

Vec2 Button::_content_minimum_size() {
    // The first box sets the size whatever the state, so a change of state does not resize the
    // button.
    const StyleBox& box = look().box[0];
    Font* f = font();
    Vec2 t = f ? f->text_size(_text) : Vec2{};
    // Empty text still reserves one line, so the height does not collapse.
    if (f && _text.empty()) t.y = f->line_height();
    return {t.x + box.margin.h() + _extra_width(), t.y + box.margin.v()};
}

// Returns true in every case, also for events it ignores.
bool Button::_pointer(const PointerEvent& ev) {
    switch (ev.phase) {
        case PointerPhase::DOWN:
            // While one pointer holds the button, a second one changes nothing.
            if (_disabled || ev.button != MouseButton::LEFT || _holder >= 0) return true;
            _holder = ev.pointer;
            _inside = true;
            queue_redraw();
            button_down.emit();
            if (_action == Action::PRESS) activate();
            return true;
        case PointerPhase::MOVE:
            if (ev.pointer == _holder) {
                bool in = has_point(ev.position);
                if (in != _inside) queue_redraw();
                _inside = in;
            }
            return true;
        case PointerPhase::UP: {
            if (ev.pointer != _holder || ev.button != MouseButton::LEFT) return true;
            // Judged by where the release happens, not by _inside, which dates from the last press
            // or move.
            bool fire = has_point(ev.position) && _action == Action::RELEASE;
            // Cleared before the signals, so their handlers see a button that is no longer held.
            // If a button_up handler disables it, activate() does nothing.
            _holder = -1;
            _inside = false;
            queue_redraw();
            button_up.emit();
            if (fire) activate();
            return true;
        }
    }
    return true;
}

// Ends the press silently, with neither button_up nor `pressed`. Other pointers do not affect the
// holder.
void Button::_pointer_cancelled(int pointer) {
    if (pointer != _holder) return;
    _holder = -1;
    _inside = false;
    queue_redraw();
}

void Button::_draw(Canvas& canvas) {
    ButtonState s = draw_state();
    const ButtonLook& l = look();
    const StyleBox& box = l.box[idx(s)];
    draw_box(canvas, local_rect(), box);
    Font* f = font();
    if (!f || _text.empty()) return;
    // The text area uses the current state's margins and gives up _extra_width() on the right.
    Rect2 inner{box.margin.left, box.margin.top, size().x - box.margin.h() - _extra_width(),
                size().y - box.margin.v()};
    draw_string_in(canvas, *f, inner, _text, l.text[idx(s)], _align);
}

Toggle::Toggle(std::string text) : Button(std::move(text)) {
    set_toggle_mode(true);
    set_text_align(HAlign::LEFT);
}

void Toggle::_draw(Canvas& canvas) {
    Theme* t = theme();
    ToggleLook tl = t ? t->toggle : ToggleLook{};
    Font* f = font();
    ButtonState s = draw_state();
    if (f && !text().empty()) {
        const StyleBox& box = look().box[0];
        Color c = is_disabled() ? look().text[idx(ButtonState::DISABLED)] : tl.text;
        draw_string_in(canvas, *f, {box.margin.left, 0, size().x - 64, size().y}, text(), c);
    }
    // The switch: a 52x26 track at the right edge, the knob at its left (off) or right (on) end.
    float tw = 52, th = 26;
    // At 200 by 40 the track starts at x 142, y 7 and ends at 194; the 20 px knob sits at x 145
    // when off and 171 when on. The 64 px of _extra_width() cover the track and its 6 px gap, with
    // 6 to spare.
    Rect2 track{size().x - tw - 6, (size().y - th) / 2, tw, th};
    // is_pressed() is the kept on/off value, so the switch moves when the toggle flips, not while
    // a finger is down.
    fill_rect(canvas, track, is_pressed() ? tl.track_on : tl.track_off);
    float k = th - 6;
    float kx = is_pressed() ? track.right() - k - 3 : track.x + 3;
    Color knob = is_pressed() ? tl.knob_on : tl.knob_off;
    if (s == ButtonState::DISABLED) knob = knob.with_alpha(0.4f);
    fill_rect(canvas, {kx, track.y + 3, k, k}, knob);
}

}  // namespace vxr

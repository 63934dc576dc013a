/*
 * Edits one line of UTF-8 text whose caret and selection anchor are code point indices, turned
 * into byte offsets only where the string is cut or filled. Typing, pasting and deleting go
 * through insert_text or _erase_selection, and when they alter the text they end in _changed,
 * which emits the signal; set_text stays silent. Drawing and hit testing share _text_origin, which
 * also updates the horizontal scroll, so a press lands on the character shown there.
 */
#include "platform/ui/text_field.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/text.h"

namespace vxr {

namespace {

// Typed or pasted text without control characters (tabs and line breaks included).
std::u32string printable(std::string_view utf8) {
    std::u32string out;
    // Decoding comes first because the values 0x80 to 0x9F also occur as continuation bytes inside
    // ordinary UTF-8 characters; only as code points are they controls.
    for (char32_t c : utf8_decode(utf8))
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) out.push_back(c);
    return out;
}

}  // namespace

TextField::TextField() : Control("field") { set_focus_mode(FocusMode::CLICK); }

const FieldLook& TextField::_looks() {
    if (_has_look) return _look;
    Theme* t = theme();
    static const FieldLook plain{};
    return t ? t->field : plain;
}

// Copies the look in force before raising the flag; the other way round, _looks() would hand back
// the still unset _look. From then on the field no longer follows the theme's look.
void TextField::set_caret_color(Color c) {
    if (!_has_look) _look = _looks();
    _has_look = true;
    _look.caret = c;
}

std::size_t TextField::_length() const { return utf8_length(_text); }

// The cut is made on decoded code points, and the caret goes to the end of what remains.
void TextField::set_text(std::string text) {
    std::u32string cps = printable(text);
    if (_max > 0 && cps.size() > _max) cps.resize(_max);
    _text = utf8_encode(cps);
    _caret = _anchor = cps.size();
    queue_redraw();
}

void TextField::set_max_length(std::size_t n) {
    _max = n;
    if (_max > 0 && _length() > _max) set_text(_text);
}

void TextField::set_font(std::shared_ptr<Font> font) {
    _font = std::move(font);
    queue_layout();
}

void TextField::set_font_size(int px) {
    _size = px;
    queue_layout();
}

// The own font serves as it is unless another size is asked for and a theme is there to supply it.
// In that case the own font lends only its glyph spacing: a 16 px font with set_font_size(20)
// yields the theme's font at 20 px. Null with neither font nor theme, so callers check.
Font* TextField::font() {
    Theme* t = theme();
    if (_font && (_size <= 0 || _size == _font->size() || !t)) return _font.get();
    if (!t) return nullptr;
    int spacing = _font ? _font->glyph_spacing() : t->spacing;
    return t->font(_size > 0 ? _size : t->field_size, spacing).get();
}

void TextField::set_caret(std::size_t cp) {
    _caret = _anchor = std::min(cp, _length());
    queue_redraw();
}

// For "héllo" with the selection [1, 3) the byte offsets are 1 and 4, as "é" takes two bytes, and
// the result is "él".
std::string TextField::selected_text() const {
    std::size_t a = utf8_offset(_text, selection_start()), b = utf8_offset(_text, selection_end());
    return _text.substr(a, b - a);
}

void TextField::select_all() {
    _anchor = 0;
    _caret = _length();
    queue_redraw();
}

// Leaves the caret where the selection began and emits nothing; telling listeners is up to the
// caller.
void TextField::_erase_selection() {
    if (!has_selection()) return;
    std::size_t s = selection_start();
    std::size_t a = utf8_offset(_text, s), b = utf8_offset(_text, selection_end());
    _text.erase(a, b - a);
    _caret = _anchor = s;
}

void TextField::_changed() {
    queue_redraw();
    text_changed.emit(_text);
}

// Does not look at _editable, which _key checks, so code can still fill a read-only field. Empty
// input with a selection just deletes the selection.
void TextField::insert_text(std::string_view utf8) {
    std::u32string add = printable(utf8);
    if (add.empty() && !has_selection()) return;
    std::string before = _text;
    _erase_selection();
    if (_max > 0) {
        // Room is counted after the selection is gone: with a limit of 5, "abcd" and [1, 3)
        // selected, pasting "WXYZ" leaves "ad", has room for 3 and gives "aWXYd" with the caret at
        // 4.
        std::size_t room = _max > _length() ? _max - _length() : 0;
        if (add.size() > room) add.resize(room);
    }
    std::size_t at = utf8_offset(_text, _caret);
    _text.insert(at, utf8_encode(add));
    _caret = _anchor = _caret + add.size();
    // Replacing a selection with the same text, or typing into a full field, is no change and
    // gives no signal, but the caret or selection may have moved.
    if (_text != before) _changed();
    else queue_redraw();
}

void TextField::_focus_changed(bool focused) {
    if (focused && _select_on_focus) select_all();
    if (!focused) deselect();
    queue_redraw();
}

// Margins come from the normal box even while focused, here and in the drawing, so gaining focus
// does not shift the text.
Vec2 TextField::_content_minimum_size() {
    const StyleBox& box = _looks().normal;
    Font* f = font();
    float lh = f ? f->line_height() : 0;
    return {box.margin.h() + 8, lh + box.margin.v()};
}

// Local x of the text's first character. Alignment counts only while the text fits; a longer text
// is scrolled, and _scroll_x is kept between calls so the view moves no more than the caret
// requires.
float TextField::_text_origin() {
    const StyleBox& box = _looks().normal;
    Font* f = font();
    float inner = size().x - box.margin.h();
    float w = f ? f->text_width(_text) : 0;
    if (w <= inner) {
        _scroll_x = 0;
        if (_align == HAlign::CENTER) return box.margin.left + (inner - w) / 2;
        if (_align == HAlign::RIGHT) return box.margin.left + inner - w;
        return box.margin.left;
    }
    // Wider than the field: keep the caret in view.
    float cx = f ? f->text_width(utf8_prefix(_text, _caret)) : 0;
    // Two px are kept for the caret bar. With inner 100, a text of 150 and the caret at its end,
    // the scroll becomes 52 and the caret sits at 98; moving the caret back to 30 then sets the
    // scroll to 30.
    if (cx - _scroll_x > inner - 2) _scroll_x = cx - inner + 2;
    if (cx - _scroll_x < 0) _scroll_x = cx;
    _scroll_x = std::clamp(_scroll_x, 0.0f, w - inner + 2);
    return box.margin.left - _scroll_x;
}

float TextField::_x_of(std::size_t cp) {
    Font* f = font();
    return _text_origin() + (f ? f->text_width(utf8_prefix(_text, cp)) : 0);
}

// Picks the gap between characters nearest to x by comparing with each character's middle. With
// the origin at 10 and characters 8 px wide, x = 13 gives 0 and x = 15 gives 1.
std::size_t TextField::_index_at(float x) {
    std::size_t n = _length();
    float origin = _text_origin();
    Font* f = font();
    if (!f) return 0;
    float prev = origin;
    for (std::size_t i = 1; i <= n; ++i) {
        float xi = origin + f->text_width(utf8_prefix(_text, i));
        if (x < (prev + xi) / 2) return i - 1;
        prev = xi;
    }
    return n;
}

bool TextField::_pointer(const PointerEvent& ev) {
    switch (ev.phase) {
        case PointerPhase::DOWN: {
            if (ev.button != MouseButton::LEFT || _holder >= 0) return true;
            _holder = ev.pointer;
            // Read before grab_focus, after which the answer would be true for the first press as
            // well.
            bool had = has_focus();
            grab_focus();
            // The first press selects all when asked to; later ones place the caret.
            if (!had && _select_on_focus) return true;
            set_caret(_index_at(ev.position.x));
            return true;
        }
        case PointerPhase::MOVE:
            // The 4 px threshold keeps a shaky press from selecting. Only the caret moves; the
            // anchor stays, so the drag spans a selection.
            if (ev.pointer == _holder && ev.path > 4) {
                _caret = _index_at(ev.position.x);
                queue_redraw();
            }
            return true;
        case PointerPhase::UP:
            if (ev.pointer == _holder) _holder = -1;
            return true;
    }
    return true;
}

bool TextField::_key(const InputEvent& ev) {
    if (ev.type == InputType::TEXT) {
        if (_editable) insert_text(ev.text);
        return true;
    }
    if (ev.type != InputType::KEY) return false;
    // Releases are claimed without acting, so an edit happens on the press alone.
    if (!ev.pressed) return ev.key < keys::SPECIAL || ev.key == keys::LEFT || ev.key == keys::RIGHT ||
                            ev.key == keys::HOME || ev.key == keys::END;
    bool shift = (ev.modifiers & MOD_SHIFT) != 0;
    bool ctrl = (ev.modifiers & (MOD_CTRL | MOD_META)) != 0;
    std::size_t n = _length();
    auto move_to = [&](std::size_t to) {
        _caret = std::min(to, n);
        if (!shift) _anchor = _caret;
        queue_redraw();
    };
    switch (ev.key) {
        case keys::LEFT:
            // Without shift, an arrow collapses the selection to its edge instead of stepping:
            // from [2, 5) Left goes to 2 and Right to 5.
            if (!shift && has_selection()) move_to(selection_start());
            else move_to(_caret > 0 ? _caret - 1 : 0);
            return true;
        case keys::RIGHT:
            if (!shift && has_selection()) move_to(selection_end());
            else move_to(_caret + 1);
            return true;
        case keys::HOME: move_to(0); return true;
        case keys::END: move_to(n); return true;
        case keys::BACKSPACE:
            if (!_editable) return true;
            // Selects the code point before the caret so that one erase path serves both cases. At
            // the start of the text nothing is selected, and the key is consumed without a signal.
            if (!has_selection() && _caret > 0) _anchor = _caret - 1;
            if (has_selection()) {
                _erase_selection();
                _changed();
            }
            return true;
        case keys::DELETE:
            if (!_editable) return true;
            if (!has_selection() && _caret < n) _anchor = _caret + 1;
            if (has_selection()) {
                _erase_selection();
                _changed();
            }
            return true;
        case keys::ENTER:
            text_submitted.emit(_text);
            return true;
        default: break;
    }
    if (ctrl && ev.key == 'a') {
        select_all();
        return true;
    }
    bool clipboard = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (ctrl && (ev.key == 'c' || ev.key == 'x')) {
        if (clipboard && has_selection()) SDL_SetClipboardText(selected_text().c_str());
        if (ev.key == 'x' && _editable && has_selection()) {
            _erase_selection();
            _changed();
        }
        return true;
    }
    if (ctrl && ev.key == 'v') {
        if (clipboard && _editable && SDL_HasClipboardText()) {
            char* t = SDL_GetClipboardText();
            if (t) {
                // insert_text reads SDL's buffer through a view, so the buffer is freed only
                // afterwards.
                insert_text(t);
                SDL_free(t);
            }
        }
        return true;
    }
    // Keys that type arrive again as TEXT; they are the field's, not the owner's shortcuts.
    return ev.key >= 0x20 && ev.key < keys::SPECIAL;
}

void TextField::_draw(Canvas& canvas) {
    const FieldLook& l = _looks();
    bool focused = has_focus();
    draw_box(canvas, local_rect(), focused ? l.focused : l.normal);
    Font* f = font();
    if (!f) return;
    const StyleBox& box = l.normal;
    // Centers the line between the vertical margins: height 40, margins 6 and 6 and a line of 20
    // give 6 + (28 - 20) / 2 = 10.
    float y = box.margin.top + (size().y - box.margin.v() - f->line_height()) / 2;
    std::vector<Vec2> clip = {{box.margin.left, 0},
                              {size().x - box.margin.right, 0},
                              {size().x - box.margin.right, size().y},
                              {box.margin.left, size().y}};
    // Hides scrolled text beyond the side margins. The return for a missing font comes before this
    // push, so push and pop stay paired.
    canvas.push_clip_polygon(clip);
    if (_text.empty()) {
        if (!_placeholder.empty()) {
            Rect2 inner{box.margin.left, 0, size().x - box.margin.h(), size().y};
            draw_string_in(canvas, *f, inner, _placeholder, l.placeholder, _align);
        }
    } else {
        if (focused && has_selection()) {
            float a = _x_of(selection_start()), b = _x_of(selection_end());
            fill_rect(canvas, {a, y, b - a, f->line_height()}, l.selection);
        }
        draw_string(canvas, *f, {_text_origin(), y}, _text, l.text);
    }
    if (focused) fill_rect(canvas, {std::round(_x_of(_caret)), y, 2, f->line_height()}, l.caret);
    canvas.pop_clip();
}

}  // namespace vxr

/*
 * Measures, breaks and draws a label's text, with font() choosing the font for both measuring and
 * drawing. A wrapped label's height depends on the width that layout gives it, so
 * _content_minimum_size notes the width it measured for and _resized asks for another pass when
 * the new width differs.
 */
#include "platform/ui/label.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/text.h"

namespace vxr {

Label::Label(std::string text) : Control("label"), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void Label::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_layout();
    queue_redraw();
}

void Label::set_font(std::shared_ptr<Font> font) {
    _font_override = std::move(font);
    queue_layout();
}

void Label::set_font_size(int px) {
    _size = px;
    queue_layout();
}

void Label::set_glyph_spacing(int px) {
    _spacing = px;
    queue_layout();
}

void Label::set_outline(int px, Color color) {
    _outline = std::max(px, 0);
    _outline_color = color;
    queue_layout();
}

Color Label::color() {
    if (_has_color) return _color;
    Theme* t = theme();
    return t ? t->label_text : COLOR_WHITE;
}

void Label::set_align(HAlign h, VAlign v) {
    _h = h;
    _v = v;
}

void Label::set_autowrap(bool on) {
    _wrap = on;
    queue_layout();
}

void Label::set_overrun(Overrun o) {
    _overrun = o;
    queue_layout();
}

Font* Label::font() {
    // An override is returned as it is only without an outline. With one, the theme supplies the
    // font, taking size and spacing from this label, else the override, else the theme. The result
    // is null when there is neither theme nor override.
    if (_font_override && _outline == 0) return _font_override.get();
    Theme* t = theme();
    if (!t) return _font_override.get();
    int size = _size > 0 ? _size : (_font_override ? _font_override->size() : t->label_size);
    int spacing = _spacing != 1000 ? _spacing : (_font_override ? _font_override->glyph_spacing() : t->spacing);
    return t->font(size, spacing, _outline, _outline_color).get();
}

std::vector<std::string> Label::visible_lines() {
    Font* f = font();
    if (!f) return {_text};
    // Before the first layout the width is 0, so the custom minimum width stands in.
    if (_wrap) return wrap_text(*f, _text, size().x > 0 ? size().x : custom_minimum_size().x);
    std::vector<std::string> lines = wrap_text(*f, _text, 0);
    if (_overrun == Overrun::ELLIPSIS)
        for (std::string& l : lines) l = fit_with_ellipsis(*f, l, size().x);
    return lines;
}

Vec2 Label::_content_minimum_size() {
    Font* f = font();
    if (!f) return {};
    float lh = f->line_height();
    if (_wrap) {
        float w = size().x > 0 ? std::max(size().x, custom_minimum_size().x) : custom_minimum_size().x;
        // Keeps size().x rather than w, because _resized compares with size().x. Measured at 0 and
        // then laid out at 300, the label is measured once more at 300 and settles.
        _wrapped_for = size().x;
        auto lines = wrap_text(*f, _text, w);
        return {0, lh * static_cast<float>(lines.size())};
    }
    Vec2 s = f->text_size(_text);
    // Empty text still takes one line's height, so a row does not collapse when its text is
    // cleared.
    if (_text.empty()) s.y = lh;
    if (_overrun != Overrun::NONE) s.x = 0;  // may be narrower than its text: it cuts or clips
    return s;
}

void Label::_resized() {
    // A wrapped label's height follows its width.
    if (_wrap && size().x != _wrapped_for) queue_layout();
}

void Label::_draw(Canvas& canvas) {
    Font* f = font();
    if (!f || _text.empty()) return;
    std::vector<std::string> lines = visible_lines();
    float lh = f->line_height();
    float total = lh * static_cast<float>(lines.size());
    float y = 0;
    // Three lines of 20 in a height of 100 start at 20 when centred and at 40 at the bottom. Text
    // taller than the label gets a negative y.
    if (_v == VAlign::CENTER) y = (size().y - total) / 2;
    if (_v == VAlign::BOTTOM) y = size().y - total;
    bool clip = _overrun == Overrun::CLIP;
    if (clip) {
        const std::vector<Vec2> box = {{0, 0}, {size().x, 0}, {size().x, size().y}, {0, size().y}};
        canvas.push_clip_polygon(box);
    }
    Color c = color();
    for (const std::string& line : lines) {
        float w = f->text_width(line);
        float x = 0;
        if (_h == HAlign::CENTER) x = (size().x - w) / 2;
        if (_h == HAlign::RIGHT) x = size().x - w;
        draw_string(canvas, *f, {x, y}, line, c);
        y += lh;
    }
    if (clip) canvas.pop_clip();
}

}  // namespace vxr

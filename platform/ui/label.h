#pragma once
// Label: text in the interface's font. Does: one line or word-wrapped lines (a word wider than the line
// is broken), an ellipsis or a clip when one line overflows, horizontal and vertical alignment,
// glyph spacing, an outline (drawn around the glyphs, also past the label's rectangle), colour and
// size overrides. Takes no pointer input by default (IGNORE). Does not: rich text, selection.
//
//   auto* l = col->make<Label>("CLIP GRID");
//   l->set_font_size(24); l->set_color(GREEN); l->set_overrun(Overrun::ELLIPSIS);
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace vxr {

enum class Overrun : std::uint8_t { NONE, CLIP, ELLIPSIS };

class Label : public Control {
public:
    explicit Label(std::string text = "");

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_font(std::shared_ptr<Font> font);  // overrides the theme's
    void set_font_size(int px);
    void set_glyph_spacing(int px);
    void set_outline(int px, Color color);
    void set_color(Color c) { _color = c; _has_color = true; }
    Color color();
    void set_align(HAlign h, VAlign v = VAlign::TOP);
    void set_autowrap(bool on);
    void set_overrun(Overrun o);

    Font* font();
    // The lines as drawn at the present width (wrapped, or cut with the ellipsis).
    std::vector<std::string> visible_lines();

protected:
    Vec2 _content_minimum_size() override;
    void _draw(Canvas& canvas) override;
    void _resized() override;

private:
    std::string _text;
    std::shared_ptr<Font> _font_override;
    int _size = 0;      // 0: the theme's
    int _spacing = 1000;  // 1000: the theme's
    int _outline = 0;
    Color _outline_color = COLOR_BLACK;
    Color _color = COLOR_WHITE;
    bool _has_color = false;
    HAlign _h = HAlign::LEFT;
    VAlign _v = VAlign::TOP;
    bool _wrap = false;
    Overrun _overrun = Overrun::NONE;
    float _wrapped_for = -1;
};

}  // namespace vxr

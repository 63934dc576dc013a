#pragma once
// Flat style boxes and the theme of the interface toolkit.
// Does: a StyleBox (fill, border colour, border width per side, content margins; square corners, since
// the interface has none rounded) and a Theme (the font face with its fonts per size, glyph spacing and
// outline, and the default looks of labels, buttons, text fields, sliders, scroll bars and panels).
// Does not: load anything but the font face, or know the show's colours (the widget kit fills a theme
// with its palette). Main thread. Fonts are measured without GL; drawing them needs GL.
//
//   auto theme = Theme::make_default();                     // neutral looks, DejaVu Sans Mono
//   std::shared_ptr<Font> body = theme->font(20);          // body spacing (-1 px)
//   std::shared_ptr<Font> caption = theme->font(15, Theme::LABEL_SPACING);
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/gfx/geometry.h"

namespace vxr {

class Canvas;
class Font;
class FontFace;

struct Sides {
    float left = 0, top = 0, right = 0, bottom = 0;
    static Sides all(float v) { return {v, v, v, v}; }
    float h() const { return left + right; }
    float v() const { return top + bottom; }
    friend bool operator==(const Sides&, const Sides&) = default;
};

struct StyleBox {
    Color fill = COLOR_TRANSPARENT;
    Color border = COLOR_TRANSPARENT;
    Sides border_width;
    Sides margin;     // content margins: where a control's text or children sit inside the box
    bool empty = false;  // draws nothing (a focus box that shows no ring)

    // Fill `fill`, a 1 px (or `width`) border of `border` on every side, margins `margin` on every side.
    static StyleBox flat(Color fill, Color border, float width = 1.0f, float margin = 0.0f) {
        return {fill, border, Sides::all(width), Sides::all(margin), false};
    }
    static StyleBox none() { return {COLOR_TRANSPARENT, COLOR_TRANSPARENT, {}, {}, true}; }

    // Draws the box over `rect` with every colour's alpha multiplied by `alpha`.
    void draw(Canvas& canvas, Rect2 rect, float alpha = 1.0f) const;
    friend bool operator==(const StyleBox&, const StyleBox&) = default;
};

// A colour's red, green and blue with its alpha replaced by `alpha`.
inline Color hue(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

enum class ButtonState : std::uint8_t { NORMAL, HOVER, PRESSED, DISABLED };
inline constexpr int BUTTON_STATES = 4;

struct ButtonLook {
    StyleBox box[BUTTON_STATES];
    Color text[BUTTON_STATES];
};

struct FieldLook {
    StyleBox normal, focused;
    Color text, placeholder, caret, selection;
};

struct SliderLook {
    Color groove, fill, grabber;
    float margin = 4;        // across the slider, on both sides of groove and fill
    float grabber_size = 0;  // 0: no grabber, the slider is a bar filled up to its value
};

struct ScrollLook {
    Color track, grabber, grabber_active;
    float width = 8;   // the bar's thickness
    float margin = 0;  // inset of the bar from the area's edge
};

struct ToggleLook {
    Color track_off, track_on, knob_off, knob_on, text;
};

class Theme {
public:
    static constexpr int BODY_SPACING = -1;  // the body variant of the one font
    static constexpr int LABEL_SPACING = 3;  // the label variant, for captions and small buttons

    explicit Theme(std::shared_ptr<FontFace> face);
    // The repository's font (fonts/DejaVuSansMono.ttf); null with a log line when it is missing.
    static std::shared_ptr<FontFace> load_default_face();
    // A theme with neutral looks on the default face; null when the face cannot be loaded.
    static std::shared_ptr<Theme> make_default();

    const std::shared_ptr<FontFace>& face() const { return _face; }
    // One shared Font per (size, spacing, outline, outline colour), made on first use.
    std::shared_ptr<Font> font(int size_px, int spacing = BODY_SPACING, int outline_px = 0,
                               Color outline_color = COLOR_BLACK);

    // Sizes: fields, labels and buttons; the controller's look uses 20, 20 and 22.
    int label_size = 20;         // px
    int button_size = 20;        // px
    int field_size = 22;         // px
    int spacing = BODY_SPACING;  // glyph spacing of labels, buttons and fields

    Color label_text = COLOR_WHITE;
    ButtonLook button;
    FieldLook field;
    SliderLook slider;
    ScrollLook scroll;
    ToggleLook toggle;
    StyleBox panel;

private:
    std::shared_ptr<FontFace> _face;
    std::map<std::tuple<int, int, int, std::uint32_t>, std::shared_ptr<Font>> _fonts;
};

}  // namespace vxr

/*
 * Draws flat boxes and supplies the theme that controls take their looks and fonts from. A
 * StyleBox paints its fill first and then up to four border strips over it. A Theme is built on
 * one font face, which load_default_face shares between themes, and font() builds sized fonts from
 * that face on demand and keeps them in a map for the theme's lifetime.
 */
#include "platform/ui/style.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/os/log.h"

namespace vxr {

void StyleBox::draw(Canvas& canvas, Rect2 r, float alpha) const {
    if (empty || r.w <= 0 || r.h <= 0) return;
    if (fill.a > 0) canvas.draw_rect(r, fill.with_alpha(alpha));
    if (border.a <= 0) return;
    Color b = border.with_alpha(alpha);
    // A border never thinner than one target pixel, so a hairline survives a UI scale below 1.
    const Transform2D& t = canvas.transform();
    // The length of each transformed axis is its scale, and its inverse is one target pixel in
    // local units: at scale 0.5 that is 2, so a border of 1 is drawn 2 wide. The tiny floor
    // prevents division by zero for a collapsed transform.
    float px_x = 1.0f / std::max(std::hypot(t.a, t.b), 1e-6f), px_y = 1.0f / std::max(std::hypot(t.c, t.d), 1e-6f);
    // A side of width 0 stays absent instead of being raised to a pixel.
    auto at_least = [](float v, float m) { return v > 0 ? std::max(v, m) : 0.0f; };
    const Sides w{at_least(border_width.left, px_x), at_least(border_width.top, px_y),
                  at_least(border_width.right, px_x), at_least(border_width.bottom, px_y)};
    // Top and bottom span the full width; left and right fit between them, so corners are not doubled.
    if (w.top > 0) canvas.draw_rect({r.x, r.y, r.w, w.top}, b);
    if (w.bottom > 0) canvas.draw_rect({r.x, r.bottom() - w.bottom, r.w, w.bottom}, b);
    float inner_h = r.h - w.top - w.bottom;
    // When the top and bottom strips use up the height, nothing is left for the sides.
    if (inner_h <= 0) return;
    if (w.left > 0) canvas.draw_rect({r.x, r.y + w.top, w.left, inner_h}, b);
    if (w.right > 0) canvas.draw_rect({r.right() - w.right, r.y + w.top, w.right, inner_h}, b);
}

Theme::Theme(std::shared_ptr<FontFace> face) : _face(std::move(face)) {
    const Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    const Color dark{0.1f, 0.1f, 0.1f, 1.0f};
    // The indices follow the order of ButtonState: normal, hover, pressed, disabled.
    button.box[0] = StyleBox::flat(dark, grey, 1, 10);
    button.box[1] = StyleBox::flat({0.2f, 0.2f, 0.2f, 1}, COLOR_WHITE, 1, 10);
    button.box[2] = StyleBox::flat(COLOR_WHITE, COLOR_WHITE, 1, 10);
    button.box[3] = StyleBox::flat(dark, {0.3f, 0.3f, 0.3f, 1}, 1, 10);
    button.text[0] = COLOR_WHITE;
    button.text[1] = COLOR_WHITE;
    button.text[2] = COLOR_BLACK;
    button.text[3] = grey;
    field = {StyleBox::flat(dark, grey, 1, 10), StyleBox::flat(dark, COLOR_WHITE, 1, 10), COLOR_WHITE, grey,
             COLOR_WHITE, {1, 1, 1, 0.3f}};
    // The trailing 4 and 0 are the margin and the grabber size, so the default slider is a plain
    // bar.
    slider = {{1, 1, 1, 0.15f}, COLOR_WHITE, COLOR_WHITE, 4, 0};
    scroll = {{0, 0, 0, 0.3f}, {1, 1, 1, 0.35f}, {1, 1, 1, 0.6f}, 8, 0};
    toggle = {{1, 1, 1, 0.15f}, {1, 1, 1, 0.8f}, grey, COLOR_WHITE, COLOR_WHITE};
    panel = StyleBox::flat(COLOR_BLACK, grey, 1, 16);
}

std::shared_ptr<FontFace> Theme::load_default_face() {
    // The weak pointer shares the face only while someone else owns it; once the last owner is
    // gone, the next call loads it again. A failed load is not remembered, so later calls retry,
    // though the warning is keyed to appear once.
    static std::weak_ptr<FontFace> shared;
    if (auto f = shared.lock()) return f;
    std::string error;
    auto face = FontFace::load(interface_font_path(), &error);
    if (!face) {
        log_warn_once("ui-font", "ui", "no interface font: %s (scripts/setup copies it into fonts/)", error.c_str());
        return nullptr;
    }
    shared = face;
    return face;
}

std::shared_ptr<Theme> Theme::make_default() {
    auto face = load_default_face();
    if (!face) return nullptr;
    return std::make_shared<Theme>(face);
}

std::shared_ptr<Font> Theme::font(int size_px, int glyph_spacing, int outline_px, Color outline_color) {
    if (size_px < 1) size_px = 1;
    // Clamps to 0..1 before scaling, so 0.5 becomes 128 and out-of-range channels cannot spill
    // into their neighbours in the packed key.
    auto to8 = [](float v) { return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
    // Without an outline the colour has no effect, so it is left out of the key and such requests
    // share one font. Opaque red packs to 0xFF0000FF.
    std::uint32_t oc = outline_px > 0 ? (to8(outline_color.r) << 24 | to8(outline_color.g) << 16 |
                                         to8(outline_color.b) << 8 | to8(outline_color.a))
                                      : 0;
    auto key = std::make_tuple(size_px, glyph_spacing, outline_px, oc);
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second;
    auto f = std::make_shared<Font>(_face, size_px);
    f->set_glyph_spacing(glyph_spacing);
    if (outline_px > 0) {
        f->set_outline_size(outline_px);
        f->set_outline_color(outline_color);
    }
    // Stored only after the setters have run, so a later lookup finds a fully configured font.
    // Callers share this object, and changing it would change it for all of them.
    _fonts.emplace(key, f);
    return f;
}

}  // namespace vxr

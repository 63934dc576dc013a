/*
 * Turns palette colours into button looks, style boxes, fonts and a whole theme. j6_button_look
 * serves buttons styled one by one, with j6_tool_button as a ready-made case, while make_j6_theme
 * fills the defaults through j6_btn_stylebox.
 */
#include "ui/j6_look.h"

#include "platform/gfx/font.h"
#include "platform/ui/button.h"

namespace vxr {

// Slots 0, 1 and 2 are normal, hover and pressed. Slot 3 is the faintest, with 0.3 of the border
// alpha: 0.8 becomes 0.24.
ButtonLook j6_button_look(Color c, float border_alpha, float hover_fill, float margin) {
    ButtonLook l;
    l.box[0] = StyleBox::flat(COLOR_TRANSPARENT, hue(c, border_alpha), 1, margin);
    l.box[1] = StyleBox::flat(hue(c, hover_fill), hue(c, 1.0f), 1, margin);
    l.box[2] = StyleBox::flat(c, hue(c, 1.0f), 1, margin);
    l.box[3] = StyleBox::flat(COLOR_TRANSPARENT, hue(c, border_alpha * 0.3f), 1, margin);
    l.text[0] = c;
    l.text[1] = c;
    l.text[2] = J6Palette::BLACK;
    l.text[3] = J6Palette::LABEL;
    return l;
}

StyleBox j6_btn_stylebox(Color bg, Color border, float border_alpha) {
    return StyleBox::flat(bg, hue(border, border_alpha), 1, 10);
}

// Without a theme, size and outline have no effect, and a null label then gives a null font.
std::shared_ptr<Font> j6_sized_font(Theme* theme, const std::shared_ptr<Font>& label, int size, int outline) {
    if (!theme) return label;
    int spacing = label ? label->glyph_spacing() : Theme::LABEL_SPACING;
    return theme->font(size, spacing, outline, J6Palette::BLACK);
}

std::shared_ptr<Theme> make_j6_theme(std::shared_ptr<FontFace> face) {
    if (!face) return nullptr;
    auto t = std::make_shared<Theme>(face);
    const Color G = J6Palette::GREEN, K = J6Palette::BLACK;
    t->label_size = 20;
    t->button_size = 20;
    t->field_size = 22;
    t->spacing = Theme::BODY_SPACING;
    t->label_text = J6Palette::TEXT;
    // These boxes are filled with the palette's black, where j6_button_look leaves the normal
    // state transparent.
    t->button.box[0] = j6_btn_stylebox(K, G, 0.25f);
    t->button.box[1] = j6_btn_stylebox(hue(G, 0.1f), G, 0.5f);
    t->button.box[2] = j6_btn_stylebox(G, G, 1.0f);
    t->button.box[3] = j6_btn_stylebox(K, G, 0.08f);
    t->button.text[0] = J6Palette::TEXT;
    t->button.text[1] = G;
    t->button.text[2] = K;
    t->button.text[3] = J6Palette::LABEL;
    // The values here and in the three groups below are positional, so they must stay in the order
    // of the style types' members.
    t->field = {j6_btn_stylebox(K, G, 0.35f), j6_btn_stylebox(K, G, 1.0f), J6Palette::TEXT, J6Palette::LABEL, G,
                hue(G, 0.3f)};
    t->slider = {hue(G, 0.14f), G, COLOR_TRANSPARENT, 4, 0};
    t->scroll = {hue(K, 0.3f), hue(G, 0.35f), hue(G, 0.6f), 8, 9};
    t->toggle = {hue(G, 0.14f), hue(G, 0.5f), J6Palette::LABEL, G, J6Palette::TEXT};
    t->panel = StyleBox::flat(K, hue(G, 0.35f), 1, 16);
    return t;
}

// The parent must not be null. The text is shown as given, and the caller connects pressed.
Button* j6_tool_button(Control* parent, const char* text) {
    auto* b = parent->make<Button>(text);
    b->set_custom_minimum_size({150, 58});
    b->set_font_size(20);
    b->set_look(j6_button_look(J6Palette::GREEN, 0.8f, 0.15f, 10));
    return b;
}

}  // namespace vxr

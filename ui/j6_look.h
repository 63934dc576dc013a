#pragma once
// The look the kit's widgets share, and the interface theme the controller installs.
// - j6_button_look: the one button pattern: normal = no fill and a 1 px border in the colour's hue at
//   `border_alpha`; hover = a fill of the hue at `hover_fill` and the border at full alpha; pressed = a
//   fill of the colour, full border, black text; text in the colour otherwise. Square corners.
// - j6_tool_button: the browser screens' toolbar button: 150 x 58, 20 px text, the green button look.
// - j6_sized_font: the deck views' fonts: `label`'s letter spacing at another size, outlined in black.
// - make_j6_theme: the side panels' theme in the palette's colours (body font -1 px at 20, fields 22;
//   buttons, fields, sliders as plain bars, scroll bars, panels).
#include <memory>

#include "platform/ui/style.h"
#include "ui/j6_palette.h"

namespace vxr {

ButtonLook j6_button_look(Color c, float border_alpha, float hover_fill, float margin);
class Button;
class Control;
Button* j6_tool_button(Control* parent, const char* text);
// A box with fill `bg`, a 1 px border of `border` at `border_alpha` and 10 px margins.
StyleBox j6_btn_stylebox(Color bg, Color border, float border_alpha);
// The theme's font at `size` with `label`'s glyph spacing (the label spacing when `label` is null) and a
// black outline of `outline` px; `label` itself when there is no theme.
std::shared_ptr<Font> j6_sized_font(Theme* theme, const std::shared_ptr<Font>& label, int size, int outline = 0);
// Null when the font face is missing.
std::shared_ptr<Theme> make_j6_theme(std::shared_ptr<FontFace> face = Theme::load_default_face());

}  // namespace vxr

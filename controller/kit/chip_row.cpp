/*
 * Builds a captioned row of buttons in the last section of the last panel, and recolours them to
 * show a choice. The caller keeps the button pointers that chip_row() fills in and passes them to
 * highlight_chips(); the press handler does not move the highlight itself.
 */
#include "controller/kit/chip_row.h"

#include <memory>

#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "platform/ui/style.h"

namespace vxr {

void chip_row(PanelKit& kit, const std::string& caption, const std::vector<std::string>& names,
              std::vector<Button*>& buttons, std::function<void(int)> on_pick) {
    // Emptied before the early return, so without a panel or section the caller is not left with
    // stale pointers.
    buttons.clear();
    if (kit.panels().empty() || kit.panels().back()->sections().empty()) return;
    SidePanel::Section& section = kit.panels().back()->sections().back();
    auto* wrap = section.content->make<MarginContainer>(Sides{18, 6, 18, 6});
    auto* block = wrap->make<VBox>(8);
    Label* label = block->make<Label>(upper_utf8(caption));
    label->set_font(kit.label_font(15));
    label->set_font_size(15);
    label->set_color(J6_LABEL);
    auto* row = block->make<HBox>(8);
    TouchFlags* flags = &kit.flags();
    // One shared copy of the callback serves the whole row, so state held inside it is common to
    // the chips.
    auto pick = std::make_shared<std::function<void(int)>>(std::move(on_pick));
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* b = row->make<Button>(upper_utf8(names[i]));
        b->set_h_expand(true);
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(22);
        b->set_focus_mode(FocusMode::NONE);
        b->pressed.connect([flags, pick, i] {
            if (flags->row_suppressed) return;
            if (*pick) (*pick)(static_cast<int>(i));
        });
        buttons.push_back(b);
    }
    // The outer container is registered, so the caption and the chips lead to the same card.
    if (kit.help()) kit.help()(wrap, help_key(section.title, caption), "row");
}

void highlight_chips(const std::vector<Button*>& buttons, int active) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button* b = buttons[i];
        if (!b) continue;
        // Starting from the theme's look undoes an earlier highlight; an active of -1 leaves the
        // whole row plain.
        Theme* t = b->theme();
        ButtonLook look = t ? t->button : ButtonLook{};
        if (static_cast<int>(i) == active) {
            const StyleBox box = StyleBox::flat({J6_GREEN.r, J6_GREEN.g, J6_GREEN.b, 0.1f}, J6_GREEN, 1.0f);
            for (int s = 0; s < BUTTON_STATES; ++s) {
                look.box[s] = box;
                look.text[s] = J6_GREEN;
            }
        }
        b->set_look(look);
    }
}

}  // namespace vxr

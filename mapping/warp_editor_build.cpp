// The warp editor's widgets: the bar, the hint line, the nudge pad, both number panels and the chrome.
#include "mapping/warp_editor.h"

#include "engine/quad_warp.h"
#include "mapping/warp_editor_detail.h"
#include "ui/j6_editor_chrome.h"

namespace vxr {

using namespace warp_editor_detail;

// ---------------------------------------------------------------------------------------------------------
// Building and targets.

void WarpEditor::setup(QuadWarp& target) {
    // The widgets are built only on the first call. A later call skips to the retargeting at the
    // end; without the guard it would add a second set of widgets and leave the first set
    // connected.
    if (!_built) {
        _built = true;
        _bar = make<HBox>(0);
        _bar->set_anchors(0, 1, 1, 1);
        // With the top and bottom anchors on the lower edge, the offsets make a full-width strip:
        // in an editor 1080 px high it runs from y 1024 to 1080.
        _bar->set_offsets(0, -STRIP_H, 0, 0);
        _bar->set_mouse_filter(MouseFilter::IGNORE);
        // The position in this list is the button's Bar value, so captions, actions and the Bar
        // enum must keep one order. Inserting a button in just one of them would shift the actions
        // of those after it.
        const std::array<const char*, 11> captions = {"SLOT 1",  "SAVE", "LOAD", "RESET", "CONTENT", "BOUNDS",
                                                       "QUAD",    "3x3",  "NUM",  "GRID",  "CAM"};
        // The last entry is null because CAM has no handler method; its press is connected to
        // camera_requested below.
        const std::array<void (WarpEditor::*)(), 11> actions = {
            &WarpEditor::_on_slot,   &WarpEditor::_on_save, &WarpEditor::_on_load, &WarpEditor::_on_reset,
            &WarpEditor::_on_content, &WarpEditor::_on_fit, &WarpEditor::_on_mode, &WarpEditor::_on_density,
            &WarpEditor::_on_num,    &WarpEditor::_on_grid, nullptr};
        for (std::size_t i = 0; i < captions.size(); ++i) {
            auto* b = _bar->make<Button>(captions[i]);
            b->set_h_expand(true);
            b->set_custom_minimum_size({0, STRIP_H});
            b->set_font_size(18);
            b->set_look(plain_look());
            if (actions[i]) {
                auto fn = actions[i];
                // The member pointer is captured by value, since the local array is gone by the
                // time a button is pressed.
                b->pressed.connect([this, fn] { (this->*fn)(); });
            }
            _bar_buttons[i] = b;
        }
        bar_button(Bar::SLOT)->set_state_text(ButtonState::NORMAL, GREEN);
        bar_button(Bar::CAM)->pressed.connect([this] { camera_requested.emit(); });

        _hint = make<Label>("DRAG THE HANDLES TO WARP");
        _hint->set_anchors(0, 1, 1, 1);
        // The hint takes the 34 px directly above the bar, from 90 to 56 px over the lower edge.
        _hint->set_offsets(0, -STRIP_H - 34, 0, -STRIP_H);
        _hint->set_align(HAlign::CENTER, VAlign::TOP);
        _hint->set_color(J6Palette::TEXT.with_alpha(0.5f));
        _hint->set_font_size(18);
        _hint->set_mouse_filter(MouseFilter::IGNORE);

        // The nudge pad: 3 x 3 cells, the STEP button under them.
        _pad = make<Control>();
        _pad->set_mouse_filter(MouseFilter::IGNORE);
        struct Cell {
            Pad id;
            const char* text;
            int col, row;
        };
        // Each cell carries its own Pad id, so this order is free. Column and row are multiplied
        // by PAD_BTN: RIGHT at (2, 1) lands at x 192, y 96. The three cells not listed stay empty.
        const Cell cells[] = {{Pad::SIDE, "\u25C4\u25BA", 0, 0}, {Pad::UP, "\u25B2", 1, 0},
                              {Pad::LEFT, "\u25C4", 0, 1},       {Pad::CENTRE, "TL", 1, 1},
                              {Pad::RIGHT, "\u25BA", 2, 1},      {Pad::DOWN, "\u25BC", 1, 2}};
        for (const Cell& c : cells) {
            auto* b = _pad->make<Button>(c.text);
            b->set_rect({c.col * PAD_BTN, c.row * PAD_BTN, PAD_BTN, PAD_BTN});
            b->set_font_size(22);
            b->set_look(plain_look());
            _pad_buttons[static_cast<std::size_t>(c.id)] = b;
        }
        auto* step = _pad->make<Button>("STEP 10 PX");
        // STEP starts below the third row, at y 288, and spans all three columns, so the whole pad
        // measures 288 x 344 px.
        step->set_rect({0, 3 * PAD_BTN, 3 * PAD_BTN, STRIP_H});
        step->set_font_size(18);
        step->set_look(plain_look());
        _pad_buttons[static_cast<std::size_t>(Pad::STEP)] = step;
        pad_button(Pad::CENTRE)->set_state_text(ButtonState::NORMAL, GREEN);
        pad_button(Pad::SIDE)->pressed.connect([this] { _on_side(); });
        pad_button(Pad::CENTRE)->pressed.connect([this] { _on_centre(); });
        step->pressed.connect([this] { _on_step(); });
        const std::pair<Pad, Vec2> arrows[] = {
            {Pad::UP, {0, -1}}, {Pad::LEFT, {-1, 0}}, {Pad::RIGHT, {1, 0}}, {Pad::DOWN, {0, 1}}};
        // Arrows listen to down and up instead of pressed, because a hold has to start at the
        // touch and end at the release. The directions are unit steps with y pointing down.
        for (auto [id, dir] : arrows) {
            Button* b = pad_button(id);
            b->button_down.connect([this, dir] { _hold(dir); });
            b->button_up.connect([this] { _release_hold(); });
        }

        // The corner panel: the selected interior point's row, then one row per corner.
        _corner_panel = make<PanelContainer>();
        _corner_panel->set_style(StyleBox::flat(J6Palette::BLACK.with_alpha(0.85f), GREEN.with_alpha(0.4f), 1, 12));
        auto* rows = _corner_panel->make<VBox>(8);
        auto field = [](Control* row) {
            auto* f = row->make<TextField>();
            f->set_custom_minimum_size({200, 64});
            f->set_keyboard(TextField::Keyboard::DECIMAL);
            f->set_select_all_on_focus(true);
            return f;
        };
        // Row r above 0 belongs to corner r - 1, so row 3 is BR. Row 0 starts without a caption
        // and its button gets no action; the pointer is kept so the name can be set later.
        for (int r = 0; r < 5; ++r) {
            auto* row = rows->make<HBox>(8);
            _corner_rows[r] = row;
            auto* name = row->make<Button>(r == 0 ? "" : CORNER_NAMES[static_cast<std::size_t>(r - 1)]);
            name->set_custom_minimum_size({96, 64});
            name->set_look(plain_look());
            if (r == 0) {
                _corner_name0 = name;
                name->set_state_text(ButtonState::NORMAL, GREEN);
            } else {
                const int corner = r - 1;
                name->pressed.connect([this, corner] {
                    // The point index is looked up at the press instead of being captured here, so
                    // it is taken from the surface being edited at that moment.
                    select_point(_corner_index(corner));
                    _set_hint(std::string("CORNER ") + CORNER_NAMES[static_cast<std::size_t>(corner)] + " SELECTED");
                });
            }
            for (int axis = 0; axis < 2; ++axis) {
                TextField* f = field(row);
                _corner_fields[static_cast<std::size_t>(r)][static_cast<std::size_t>(axis)] = f;
                // Submitting either axis hands over the row number only, so x and y of a point are
                // handled together.
                f->text_submitted.connect([this, r](const std::string&) { _submit_corner_row(r); });
            }
        }
        _corner_panel->hide();

        // The content panel: seven labelled fields.
        _content_panel = make<PanelContainer>();
        _content_panel->set_style(StyleBox::flat(J6Palette::BLACK.with_alpha(0.85f), GREEN.with_alpha(0.4f), 1, 12));
        auto* crows = _content_panel->make<VBox>(6);
        // The labels must follow the order of CONTENT_KEYS, as k also places the field in
        // _content_fields: k = 4 is the rotation, key "rot".
        const std::array<const char*, 7> labels = {"MOVE X (PX)",  "MOVE Y (PX)",  "SCALE X (%)", "SCALE Y (%)",
                                                   "ROTATION (\u00B0)", "PIVOT X (%)", "PIVOT Y (%)"};
        for (std::size_t k = 0; k < labels.size(); ++k) {
            auto* row = crows->make<HBox>(8);
            auto* l = row->make<Label>(labels[k]);
            l->set_color(J6Palette::LABEL);
            l->set_custom_minimum_size({180, 64});
            l->set_align(HAlign::LEFT, VAlign::CENTER);
            TextField* f = field(row);
            _content_fields[k] = f;
            // No key is passed on: a submit from one field goes through the handler shared by all
            // seven.
            f->text_submitted.connect([this](const std::string&) { _submit_content(); });
        }
        _content_panel->hide();

        _chrome = make<J6EditorChrome>();
        // The chrome is handed the bar and the hint, so both must exist by now.
        _chrome->setup(_bar, {_hint}, false);
        // ESC and DONE share one way out and differ only in the revert flag.
        _chrome->esc_pressed.connect([this] { _close(true); });
        _chrome->done_pressed.connect([this] { _close(false); });
        for (Control* c : {static_cast<Control*>(_bar), static_cast<Control*>(_hint), _pad}) c->hide();
    }
    // This stands outside the guard, so calling setup again with another QuadWarp switches the
    // target and keeps the widgets.
    target_global(target);
}


}  // namespace vxr

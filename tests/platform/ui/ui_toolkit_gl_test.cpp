// The toolkit's controls drawn on llvmpipe against a reference picture.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "tests/platform/ui/golden.h"

namespace vxr {
namespace {

class UiToolkitGl : public test::GlTest {};

TEST_F(UiToolkitGl, ControlsLookAsTheyShould) {
    test::UiHarness h(320, 200);
    auto* panel = h.ui->make<PanelContainer>();
    panel->set_anchors_preset(Control::Preset::FULL_RECT, 4);
    auto* col = panel->make<VBox>(6);
    auto* title = col->make<Label>("A LABEL WITH AN OUTLINE");
    title->set_font_size(15);
    title->set_outline(2, {0.8f, 0.1f, 0.1f, 1});
    auto* row = col->make<HBox>(6);
    row->make<Button>("OK");
    auto* on = row->make<Button>("ON");
    on->set_toggle_mode(true);
    on->set_pressed(true);
    auto* off = row->make<Button>("OFF");
    off->set_disabled(true);
    auto* t = row->make<Toggle>("T");
    t->set_pressed(true);
    auto* s = col->make<Slider>();
    s->set_custom_minimum_size({0, 20});
    s->set_value(0.3);
    auto* f = col->make<TextField>();
    f->set_text("typed text");
    f->set_font_size(15);
    auto* cut = col->make<Label>("A NAME TOO LONG TO FIT IN THIS SMALL PANEL AT ALL");
    cut->set_font_size(12);
    cut->set_overrun(Overrun::ELLIPSIS);
    h.ui->update_layout();
    // Focus and selection come last, so the picture shows the field focused with its whole text
    // selected.
    f->grab_focus();
    f->select_all();
    // Of the 320 x 200 pixels at most 0.5 %, that is 320, may be off, so a deliberate change to
    // the controls above needs a new reference.
    test::expect_matches_golden(test::draw_ui(*gfx, h), "toolkit_controls");
}

TEST_F(UiToolkitGl, ScaleAndClipping) {
    test::UiHarness h(160, 120);
    h.ui->set_ui_scale(0.5f);
    auto* sa = h.ui->make<ScrollArea>();
    // At scale 0.5 this covers window x 10 to 110 and y 10 to 90.
    sa->set_rect({20, 20, 200, 160});
    auto* col = sa->make<VBox>(4);
    for (int i = 0; i < 8; ++i) {
        auto* b = col->make<Button>("ROW " + std::to_string(i));
        b->set_custom_minimum_size({0, 40});
    }
    h.ui->update_layout();
    // The rows need at least 8 x 40 + 7 x 4 = 348 units against 160 visible, so 30 is within the
    // scroll range and cuts through row 0.
    sa->set_scroll({0, 30});
    Image im = test::draw_ui(*gfx, h);
    // Outside the scroll area (window px 0..10 and past 110) nothing is drawn: rows are clipped.
    EXPECT_EQ(test::GlTest::px(im, 5, 5), test::BLACK);
    // Below the area but in its columns: with rows 40 high, this is content y 230 - 20 + 30 = 240,
    // inside row 5, which would show here if unclipped.
    EXPECT_EQ(test::GlTest::px(im, 60, 115), test::BLACK);
    test::expect_matches_golden(im, "toolkit_scroll_scaled");
}

}  // namespace
}  // namespace vxr

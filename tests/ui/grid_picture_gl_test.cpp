// The clip grid's cheaper drawing keeps its picture to the last pixel: cells leave out a black fill over
// the grid's own black and what lies under the opaque header band, but a grid that draws every cell in
// full (the reference below) shows exactly the same picture, scrolled so rows pass under the header, at a
// UI scale and flipped as the app draws its interface. While the grid fades nothing is left out.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/ui/golden.h"
#include "tests/ui/deck_fixture.h"
#include "ui/clip_grid.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// The reference: every cell drawn whole, as before the grid learnt to leave parts out.
class WholeCellsGrid : public ClipGrid {
protected:
    void _draw(Canvas& c) override {
        ClipGrid::_draw(c);
        for (const auto& [i, cell] : realised()) {
            cell->on_black = false;
            cell->covered_top = 0;
        }
    }
};

std::shared_ptr<Texture> thumb(int i) {
    auto c = [](int v) { return static_cast<std::uint8_t>(v); };
    return Texture::solid(16, 9, c(40 + 50 * (i % 5)), c(30 + 40 * (i % 4)), c(200 - 30 * (i % 6)), 255);
}

class GridPictureGl : public test::GlTest {
protected:
    // A grid of 150 clips (some parked, so dimmed; one highlighted; members badged) with the strip along
    // its bottom, scrolled by `scroll_px` design pixels, drawn into a 960x540 window at half scale.
    template <class Grid>
    Image picture(float scroll_px, bool flipped, float fade) {
        test::FakeDeckSource src;
        Sequence seq;
        test::UiHarness h(960, 540, make_j6_theme());
        h.ui->fit_design_size(1920, 1080);
        if (flipped) h.ui->set_flipped(true);
        for (int i = 0; i < 150; ++i) src.add("c" + std::to_string(i), "Clip number " + std::to_string(i), i % 7 != 3);
        src.deck = {"c0", "c1", "c2"};
        src.current = 1;
        auto font = h.ui->theme()->font(15, Theme::LABEL_SPACING);
        auto* grid = h.ui->make<Grid>();
        grid->set_anchors_preset(Control::Preset::FULL_RECT);
        grid->setup(&src, font);
        seq.from_array({"c1", "c3", "c8"});
        auto* strip = grid->template make<SequenceStrip>();
        strip->set_anchors(0, 1, 1, 1);
        strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
        strip->setup(&seq, &src, font);
        grid->set_bottom_inset(SequenceStrip::STRIP_H);
        grid->set_membership(seq.entries(), {"c3", "c4"});
        grid->on_shown();
        grid->set_deck_active(1, "c4");
        grid->set_opacity(fade);
        h.ui->update_layout();
        for (int i = 0; i < 150; ++i) src.thumbnail_ready.emit("c" + std::to_string(i), thumb(i));
        // A finger drags the grid up by `scroll_px` (in window pixels: half; a flipped interface turns the
        // window's up into the grid's down).
        const float dir = flipped ? 1.0f : -1.0f, y0 = flipped ? 140.0f : 400.0f, y1 = y0 + dir * scroll_px / 2;
        h.touch_down(0, 450, y0);
        for (float y = y0; (y1 - y) * dir > 0; y += dir * 10) h.touch_move(0, 450, y);
        h.touch_move(0, 450, y1);
        h.touch_up(0, 450, y1);
        h.ui->update_layout();
        EXPECT_GT(grid->scroll(), 0.0f);
        return test::draw_ui(*gfx, h);
    }
    static int differing(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height) return -1;
        int n = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
        return n;
    }
};

TEST_F(GridPictureGl, LeavingOutHiddenAndUnchangingPartsKeepsEveryPixel) {
    const struct {
        float scroll;
        bool flipped;
        float fade;
    } cases[] = {{60, false, 1.0f}, {203, false, 1.0f}, {131, true, 1.0f}, {131, false, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scroll) + (c.flipped ? " flipped" : "") + " fade " + std::to_string(c.fade));
        const Image cheap = picture<ClipGrid>(c.scroll, c.flipped, c.fade);
        const Image whole = picture<WholeCellsGrid>(c.scroll, c.flipped, c.fade);
        EXPECT_EQ(differing(cheap, whole), 0);
    }
}

}  // namespace
}  // namespace vxr

// The grid draws its cells part by part, its thumbnails from one shared atlas, and leaves out what the
// strip along its bottom covers, and shows what drawing each cell whole on its own from its own picture
// shows: with pictures that have edges and corners to bleed, when pictures are replaced or scrolled away
// and their slots taken by others, when more cells show pictures than the atlas holds, and with the strip
// hidden or fading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/ui/golden.h"
#include "tests/ui/atlas_check.h"
#include "tests/ui/deck_fixture.h"
#include "ui/clip_grid.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// The reference: every cell drawn in the walk, whole down to the grid's bottom, its picture from its own
// texture.
class CellByCellGrid : public ClipGrid {
protected:
    void _draw(Canvas& c) override {
        ClipGrid::_draw(c);
        for (const auto& [i, cell] : realised()) {
            cell->layer = nullptr;
            cell->picture_slot.reset();
            cell->covered_bottom = 0;
        }
    }
};

struct Step {
    int generation = -1;  // >= 0: every clip's thumbnail arrives, made anew
    float scroll = 0;     // design px the finger drags the grid up
};

class GridAtlasGl : public test::GlTest {
protected:
    struct Shown {
        Image picture;
        std::size_t pictures = 0, from_atlas = 0;
    };
    // `clips` clips in a window of w x h drawing the 1920-wide design at w / 1920, the steps run in
    // order with a frame drawn after each.
    template <class Grid>
    Shown run(float w, float h, int clips, const std::vector<Step>& steps, float strip_opacity) {
        test::FakeDeckSource src;
        Sequence seq;
        test::UiHarness ui(w, h, make_j6_theme());
        const float scale = w / 1920;
        ui.ui->fit_design_size(1920, h / scale);
        for (int i = 0; i < clips; ++i) src.add("c" + std::to_string(i), "Clip " + std::to_string(i), i % 5 != 2);
        auto font = ui.ui->theme()->font(15, Theme::LABEL_SPACING);
        auto* grid = ui.ui->make<Grid>();
        grid->set_anchors_preset(Control::Preset::FULL_RECT);
        grid->setup(&src, font);
        seq.from_array({"c1", "c3"});
        auto* strip = grid->template make<SequenceStrip>();
        strip->set_anchors(0, 1, 1, 1);
        strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
        strip->setup(&seq, &src, font);
        grid->set_bottom_inset(SequenceStrip::STRIP_H);
        if (strip_opacity > 0) strip->set_opacity(strip_opacity);
        else strip->hide();
        grid->set_membership(seq.entries(), {"c3", "c4"});
        grid->on_shown();
        grid->set_deck_active(1, "c4");
        ui.ui->update_layout();
        Shown out;
        for (const Step& s : steps) {
            if (s.generation >= 0)
                for (int i = 0; i < clips; ++i)
                    src.thumbnail_ready.emit("c" + std::to_string(i), test::edged_thumb(i, s.generation));
            for (float left = s.scroll * scale; left > 0; left -= 300) {  // drags of at most 300 px
                const float y0 = h * 0.8f, y1 = y0 - std::min(left, 300.0f);
                ui.touch_down(0, w / 2, y0);
                for (float y = y0; y > y1; y -= 10) ui.touch_move(0, w / 2, y);
                ui.touch_move(0, w / 2, y1);
                ui.touch_up(0, w / 2, y1);
                ui.ui->update_layout();
            }
            out.picture = test::draw_ui(*gfx, ui);
        }
                for (const auto& [i, cell] : grid->realised()) {
            out.from_atlas += cell->picture_slot != nullptr;
            out.pictures += cell->picture != nullptr;
        }
        return out;
    }
};

TEST_F(GridAtlasGl, ThumbnailsFromTheAtlasShowWhatEachCellsOwnPictureShows) {
    const struct {
        const char* name;
        float w, h;
        int clips;
        std::vector<Step> steps;
        float strip_opacity;  // 0: hidden
        bool atlas_full;
    } cases[] = {
        {"pictures under the header and the strip, at half scale", 960, 540, 150, {{0, 131}}, 1, false},
        {"replaced pictures show the new ones", 960, 540, 150, {{0, 60}, {1, 0}}, 1, false},
        {"slots left by cells scrolled away hold other pictures", 960, 540, 150, {{0, 0}, {-1, 1300}, {1, 0}}, 1, false},
        {"cells past a full atlas draw their own pictures", 1920, 2600, 300, {{0, 40}}, 1, true},
        {"cells show where the strip is hidden", 960, 540, 150, {{0, 70}}, 0, false},
        {"cells show through a fading strip", 960, 540, 150, {{0, 70}}, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown atlas = run<ClipGrid>(c.w, c.h, c.clips, c.steps, c.strip_opacity);
        const Shown own = run<CellByCellGrid>(c.w, c.h, c.clips, c.steps, c.strip_opacity);
        EXPECT_GT(atlas.from_atlas, 0u);
        if (c.atlas_full) EXPECT_EQ(atlas.from_atlas, static_cast<std::size_t>(ClipGrid::ATLAS_SLOTS));
        else EXPECT_EQ(atlas.from_atlas, atlas.pictures);
        // The atlas's UVs round a hair differently from the picture's own, which moves a linear blend of
        // this checker's far-apart texels by two steps of a channel at most.
        EXPECT_EQ(test::pixels_apart(atlas.picture, own.picture, 2), 0);
    }
}

}  // namespace
}  // namespace vxr

// The sequencer strip draws its slots part by part, their thumbnails from its own atlas, and shows what
// drawing each slot whole from its own picture shows: after scrolling hands pooled cells to other slots,
// after pictures are replaced, with pictures the atlas refuses among the others, with the playheads and a
// reorder under way, and fading over what lies beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "tests/platform/ui/golden.h"
#include "tests/ui/atlas_check.h"
#include "tests/ui/deck_fixture.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// The reference: every slot drawn in the walk, whole, its picture from its own texture, its black panel
// drawn too.
class SlotBySlotStrip : public SequenceStrip {
protected:
    void _draw(Canvas& c) override {
        SequenceStrip::_draw(c);
        for (const auto& [i, cell] : realised()) {
            cell->layer = nullptr;
            cell->picture_slot.reset();
            cell->on_black = false;
        }
    }
};

// What the strip lies over: not black, so that a panel left out where the strip's black is not opaque shows.
class Backdrop : public Control {
public:
    Backdrop() : Control("backdrop") {}

protected:
    void _draw(Canvas& c) override { fill_rect(c, local_rect(), {0.35f, 0.55f, 0.7f, 1}); }
};

constexpr int CLIPS = 30, SLOTS = 44;  // slots past CLIPS show clips again: two cells, one picture

struct Step {
    int generation = -1;  // >= 0: every clip's thumbnail of that generation arrives
    float scroll = 0;     // design px the finger drags the strip's slots to the left
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    bool refused = false;  // every fourth clip's picture is larger than the atlas's slots
    bool reorder = false;  // a long press on a slot, held and moved, at the end
    float strip_opacity = 1;
};

class StripAtlasGl : public test::GlTest {
protected:
    struct Shown {
        Image picture;
        std::size_t pictures = 0, from_atlas = 0;
    };
    // The strip along the bottom of a backdrop filling a 960 x 540 window drawing the 1920-wide design at
    // half scale, the steps run in order with a frame drawn after each.
    template <class Strip>
    Shown run(const Case& c) {
        const float w = 960, h = 540, scale = 0.5f;
        test::DeckHarness ui(w, h, make_j6_theme());
        ui.ui->fit_design_size(1920, h / scale);
        std::vector<std::string> entries;
        for (int i = 0; i < CLIPS; ++i) ui.src.add("c" + std::to_string(i), "Clip " + std::to_string(i));
        for (int i = 0; i < SLOTS; ++i) entries.push_back("c" + std::to_string(i % CLIPS));
        ui.seq.from_array(entries);
        auto font = ui.ui->theme()->font(15, Theme::LABEL_SPACING);
        auto* backdrop = ui.ui->make<Backdrop>();
        backdrop->set_anchors_preset(Control::Preset::FULL_RECT);
        auto* strip = backdrop->make<Strip>();
        strip->set_anchors(0, 1, 1, 1);
        strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
        strip->setup(&ui.seq, &ui.src, font);
        strip->set_opacity(c.strip_opacity);
        ui.ui->update_layout();
        strip->set_active(3);
        strip->set_playhead(0.6f);
        strip->set_ghost_playhead(0.35f);
        const float band_y = (h / scale - SequenceStrip::STRIP_H + SequenceStrip::TITLE_H + 50) * scale;
        std::map<std::pair<int, int>, std::shared_ptr<Texture>> made;  // the same picture again when re-sent
        Shown out;
        for (const Step& s : c.steps) {
            if (s.generation >= 0)
                for (int i = 0; i < CLIPS; ++i) {
                    auto& t = made[{i, s.generation}];
                    if (!t) {
                        const bool big = c.refused && i % 4 == 1;  // too big for a slot
                        t = test::edged_thumb(i, s.generation, big ? 272 : 16, big ? 153 : 9);
                    }
                    ui.src.thumbnail_ready.emit("c" + std::to_string(i), t);
                }
            for (float left = s.scroll * scale; left > 0; left -= 300) {  // drags of at most 300 px
                const float x0 = w * 0.8f, x1 = x0 - std::min(left, 300.0f);
                ui.touch_down(0, x0, band_y);
                for (float x = x0; x > x1; x -= 10) ui.touch_move(0, x, band_y);
                ui.touch_move(0, x1, band_y);
                ui.touch_up(0, x1, band_y);
                ui.ui->update_layout();
            }
            out.picture = test::draw_ui(*gfx, ui);
        }
        if (c.reorder) {
            const int k = static_cast<int>(strip->scroll() / 142) + 2;  // the middle of a slot on screen
            const float x = (SequenceStrip::PAD + 142.0f * static_cast<float>(k) + 66 - strip->scroll()) * scale;
            ui.touch_down(0, x, band_y);
            ui.hold(SequenceStrip::LONGPRESS_SEC + 0.1);
            EXPECT_TRUE(strip->is_reordering());
            ui.touch_move(0, x + 40, band_y);
            ui.ui->update_layout();
            out.picture = test::draw_ui(*gfx, ui);
        }
        for (const auto& [i, cell] : strip->realised()) {
            out.from_atlas += cell->picture_slot && cell->picture_slot->ready();
            out.pictures += cell->picture && !(c.refused && cell->picture->width() > 16);
        }
        return out;
    }
};

TEST_F(StripAtlasGl, ThumbnailsFromTheAtlasShowWhatEachSlotsOwnPictureShows) {
    const Case cases[] = {
        {"pictures with the playheads over them", {{0, 0}}},
        {"pooled cells scrolled on to other slots, their pictures sent again", {{0, 0}, {-1, 1500}, {0, 0}}},
        {"replaced pictures show the new ones", {{0, 0}, {-1, 700}, {1, 0}}},
        {"pictures the atlas refuses draw from their own among the others", {{0, 300}, {-1, 900}, {0, 0}}, true},
        {"a reorder under way", {{0, 400}}, false, true},
        {"the strip fading", {{0, 200}}, false, false, 0.5f},
        {"a reorder in a fading strip", {{0, 0}}, false, true, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown atlas = run<SequenceStrip>(c);
        const Shown own = run<SlotBySlotStrip>(c);
        EXPECT_GT(atlas.from_atlas, 0u);
        EXPECT_EQ(atlas.from_atlas, atlas.pictures);
        // The atlas's UVs round a hair differently from the picture's own, which moves a linear blend of
        // this checker's far-apart texels by two steps of a channel at most.
        EXPECT_EQ(test::pixels_apart(atlas.picture, own.picture, 2), 0);
    }
}

}  // namespace
}  // namespace vxr

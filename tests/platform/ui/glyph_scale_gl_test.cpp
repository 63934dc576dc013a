// Text under the interface scale: at every scale the interface takes (down to 0.55, a window of about
// 970 px) and at every sub-pixel place, the lowest strokes of the letters (the foot of an E, an
// underscore) reach the window, as far down as the font puts them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/font.h"
#include "platform/ui/label.h"
#include "tests/platform/ui/golden.h"

namespace vxr {
namespace {

class GlyphScaleGl : public test::GlTest {};

// The lowest window row with ink (any channel above `floor`) in columns x0..x1, -1 when none.
int lowest_ink(const Image& im, int x0, int x1, int floor = 60) {
    for (int y = im.height - 1; y >= 0; --y)
        for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x)
            if (im.pixel(x, y)[0] > floor) return y;
    return -1;
}

TEST_F(GlyphScaleGl, TheFootOfEveryLetterIsDrawnAtEveryScale) {
    const float scales[] = {0.55f, 0.6f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.25f, 1.5f};
    const int sizes[] = {12, 15, 20};
    auto face = FontFace::load(interface_font_path());
    ASSERT_NE(face, nullptr);
    for (int size : sizes) {
        Font font(face, size);
        for (float s : scales) {
            for (float offset : {0.0f, 0.3f, 0.5f, 0.7f}) {
                test::UiHarness h(240, 80);
                h.ui->set_ui_scale(s);
                auto* e = h.ui->make<Label>("EEE");
                e->set_font_size(size);
                e->set_position({4, 10 + offset});
                auto* u = h.ui->make<Label>("___");
                u->set_font_size(size);
                u->set_position({4 + font.text_width("EEE   "), 10 + offset});
                h.ui->update_layout();
                Image im = test::draw_ui(*gfx, h);
                // The foot of an E sits on the baseline; an underscore's lowest stroke is below it.
                const float baseline = (10 + offset + font.ascent()) * s;
                const int e_x1 = static_cast<int>(std::ceil((4 + font.text_width("EEE")) * s));
                const int e_foot = lowest_ink(im, 0, e_x1);
                EXPECT_GE(e_foot, static_cast<int>(std::floor(baseline)) - 1)
                    << "size " << size << " scale " << s << " offset " << offset << " baseline " << baseline;
                const int u_foot = lowest_ink(im, e_x1 + 2, 240);
                EXPECT_GT(u_foot, static_cast<int>(std::floor(baseline)))
                    << "size " << size << " scale " << s << " offset " << offset << " baseline " << baseline;
            }
        }
    }
}

}  // namespace
}  // namespace vxr

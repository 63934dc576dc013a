// Text under the interface scale: at every scale the interface takes (down to 0.3, a window of about
// 530 px) and at every sub-pixel place, the lowest strokes of the letters (the foot of an E, an
// underscore) reach the window, as far down as the font puts them, the interface upright or turned. Below Font::MIN_MINIFY the glyphs are
// rasterised at the window's size with the baseline on the nearest pixel edge: the E's foot then ends on
// the row above that edge and the underscore lies on or below the row under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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

// The first and last columns with ink, {-1, -1} when none.
std::pair<int, int> ink_columns(const Image& im, int floor = 60) {
    std::pair<int, int> cols{-1, -1};
    for (int x = 0; x < im.width; ++x)
        for (int y = 0; y < im.height; ++y)
            if (im.pixel(x, y)[0] > floor) {
                if (cols.first < 0) cols.first = x;
                cols.second = x;
                break;
            }
    return cols;
}

// The picture turned by 180 degrees: a flipped interface's window read the right way up.
Image turned(const Image& im) {
    Image out = Image::blank(im.width, im.height);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            std::copy_n(im.pixel(x, y), 4, out.pixel(im.width - 1 - x, im.height - 1 - y));
    return out;
}

TEST_F(GlyphScaleGl, TheFootOfEveryLetterIsDrawnAtEveryScale) {
    const float scales[] = {0.3f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.25f, 1.5f};
    const int sizes[] = {12, 14, 15, 18, 20};
    auto face = FontFace::load(interface_font_path());
    ASSERT_NE(face, nullptr);
    for (int size : sizes) {
        Font font(face, size);
        for (float s : scales) {
            for (float offset : {0.0f, 0.3f, 0.5f, 0.7f}) {
                for (bool flipped : {false, true}) {
                    const int W = 240, H = 80;
                    test::UiHarness h(W, H);
                    h.ui->set_ui_scale(s);
                    h.ui->set_flipped(flipped);
                    auto* e = h.ui->make<Label>("EEE");
                    e->set_font_size(size);
                    e->set_position({4, 10 + offset});
                    auto* u = h.ui->make<Label>("___");
                    u->set_font_size(size);
                    u->set_position({4 + font.text_width("EEE   "), 10 + offset});
                    h.ui->update_layout();
                    Image im = test::draw_ui(*gfx, h);
                    if (flipped) im = turned(im);
                    // The foot of an E sits on the baseline; an underscore's lowest stroke is below it.
                    const float baseline = (10 + offset + font.ascent()) * s;
                    const std::string where = "size " + std::to_string(size) + " scale " + std::to_string(s) +
                                              " offset " + std::to_string(offset) + " baseline " +
                                              std::to_string(baseline) + (flipped ? " flipped" : "");
                    const int e_x1 = static_cast<int>(std::ceil((4 + font.text_width("EEE")) * s));
                    const int e_foot = lowest_ink(im, 0, e_x1);
                    EXPECT_GE(e_foot, static_cast<int>(std::floor(baseline)) - 1) << where;
                    const int u_foot = lowest_ink(im, e_x1 + 2, W);
                    // Snapped, the baseline is the pixel edge nearest to it (a tie goes down the window, which
                    // is up the text when it is turned).
                    const int edge = flipped ? H - static_cast<int>(std::floor(H - baseline + 0.5f))
                                             : static_cast<int>(std::floor(baseline + 0.5f));
                    const int under = s < Font::MIN_MINIFY ? edge : static_cast<int>(std::floor(baseline)) + 1;
                    EXPECT_GE(u_foot, under) << where;
                    // And the text stays where it was laid out, within a pixel.
                    const auto [first, last] = ink_columns(im);
                    EXPECT_GE(first, static_cast<int>(std::floor(4 * s)) - 1) << where;
                    EXPECT_LE(last, static_cast<int>(std::ceil((4 + font.text_width("EEE   ___")) * s))) << where;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vxr

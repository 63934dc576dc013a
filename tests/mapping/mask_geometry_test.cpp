// The region editor's plane geometry: the hatch of the uncovered output and the even-odd fill.
#include "mapping/mask_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vxr {
namespace {

float covered_length(const std::vector<MaskSegment>& segs) {
    float sum = 0;
    for (const MaskSegment& s : segs) sum += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    return sum;
}

TEST(MaskGeometry, TheHatchCoversExactlyWhatNoMaskCovers) {
    const Rect2 frame{0, 0, 260, 130};
    const auto all = mask_hatch(frame, 26, {});
    // One line every 26 px along the top and left edges: k = 1 .. while 26 k < w + h.
    EXPECT_EQ(all.size(), 14u);
    for (const MaskSegment& s : all) {
        for (Vec2 p : {s.a, s.b}) {
            EXPECT_GE(p.x, -1e-3f);
            EXPECT_LE(p.x, 260 + 1e-3f);
            EXPECT_GE(p.y, -1e-3f);
            EXPECT_LE(p.y, 130 + 1e-3f);
        }
    }
    // A mask over the whole frame leaves none; a two-point mask cuts nothing.
    EXPECT_TRUE(mask_hatch(frame, 26, {{{-1, -1}, {261, -1}, {261, 131}, {-1, 131}}}).empty());
    EXPECT_FLOAT_EQ(covered_length(mask_hatch(frame, 26, {{{0, 0}, {260, 130}}})), covered_length(all));
    // A square hole: no piece left has its middle inside it, and the left part is shorter.
    const std::vector<Vec2> sq{{50, 20}, {150, 20}, {150, 110}, {50, 110}};
    const auto cut = mask_hatch(frame, 26, {sq});
    EXPECT_LT(covered_length(cut), covered_length(all));
    for (const MaskSegment& s : cut) EXPECT_FALSE(mask_contains(sq, (s.a + s.b) * 0.5f));
}

TEST(MaskGeometry, ASelfCrossingOutlineFillsByTheEvenOddRule) {
    // A bow tie: the two lobes are inside, the points beyond the crossing between them are not.
    const std::vector<Vec2> bow{{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    EXPECT_TRUE(mask_contains(bow, {10, 50}));
    EXPECT_TRUE(mask_contains(bow, {90, 50}));
    EXPECT_FALSE(mask_contains(bow, {50, 10}));
    EXPECT_FALSE(mask_contains(bow, {50, 90}));
    // A star drawn in one stroke leaves its centre pentagon empty under even-odd.
    std::vector<Vec2> star;
    for (int k = 0; k < 5; ++k) {
        const float a = static_cast<float>(k * 2 * 2 * M_PI / 5 - M_PI / 2);
        star.push_back({100 + 90 * std::cos(a), 100 + 90 * std::sin(a)});
    }
    EXPECT_FALSE(mask_contains(star, {100, 100}));
    bool centre_filled = false;
    float area = 0;
    for (const Rect2& r : even_odd_spans(star, 1)) {
        area += r.w * r.h;
        if (r.y <= 100 && r.bottom() > 100 && r.x <= 100 && r.right() > 100) centre_filled = true;
    }
    EXPECT_FALSE(centre_filled);
    EXPECT_GT(area, 1000);
    // Dashes: 16 long, 16 apart, along the line.
    EXPECT_EQ(dashes({0, 0}, {100, 0}, 16).size(), 4u);
}

}  // namespace
}  // namespace vxr

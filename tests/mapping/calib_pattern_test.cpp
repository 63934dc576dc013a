/*
 * Checks the pattern's point layout as plain numbers, then samples pixels of the images it
 * renders. One pattern object goes through the modes in turn, so its size, mode and solo index
 * carry over from step to step and the order matters. Most sample points come from the same layout
 * functions the first test pins down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mapping/calib/calib_pattern.h"

namespace vxr {
namespace {

const Vec2d HD{1920, 1080};

TEST(CalibPattern, Geometry) {
    // Markers sit 18 % in from the edges, clockwise from the top left: 0.18 * 1920 = 345.6, 0.82 *
    // 1080 = 885.6.
    std::vector<Vec2d> want{{345.6, 194.4}, {1574.4, 194.4}, {1574.4, 885.6}, {345.6, 885.6}};
    std::vector<Vec2d> marks = CalibPattern::marker_points(HD);
    ASSERT_EQ(marks.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_LT(length((marks[i] - want[i])), 1e-9);
    std::vector<Vec2d> grid = CalibPattern::grid_points(HD);
    ASSERT_EQ(grid.size(), 9u);
    // Row by row: point 5 has column 5 % 3 = 2 and row 5 / 3 = 1, so (1728, 540).
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(grid[i].x, (std::vector<double>{192, 960, 1728})[i % 3]);
        EXPECT_DOUBLE_EQ(grid[i].y, (std::vector<double>{108, 540, 972})[i / 3]);
    }
    // Indices outside 0 to 8 clamp to the nearer end.
    EXPECT_EQ(CalibPattern::solo_point(HD, 12), grid[8]);
    EXPECT_EQ(CalibPattern::solo_point(HD, -1), grid[0]);
    EXPECT_EQ(CalibPattern::centre_point(HD), (Vec2d{960, 540}));
}

// Grey level of the rendered pattern at an output px.
int at(const Image& img, Vec2d p) { return img.pixel(static_cast<int>(p.x), static_cast<int>(p.y))[0]; }

TEST(CalibPattern, ModesDrawWhatTheyShow) {
    CalibPattern p;
    p.set_out_size({480, 270});
    Vec2d small{480, 270};
    p.show_mode(CalibPattern::Mode::SOLO, 12);
    Image solo = p.render();
    EXPECT_EQ(at(solo, CalibPattern::solo_point(small, 8)), 255);
    EXPECT_EQ(at(solo, CalibPattern::solo_point(small, 0)), 0);
    EXPECT_EQ(std::count(solo.rgba.begin(), solo.rgba.end(), 255) > 0, true);

    // Leaves a non-zero solo index behind, so the check below shows that ALL resets it.
    p.show_mode(CalibPattern::Mode::SOLO, 5);
    p.show_mode(CalibPattern::Mode::ALL);
    EXPECT_EQ(p.solo_index, 0);
    Image all = p.render();
    for (Vec2d m : CalibPattern::marker_points(small)) EXPECT_EQ(at(all, m), 255);
    EXPECT_EQ(at(all, CalibPattern::centre_point(small)), 255);
    EXPECT_EQ(at(all, {240, 60}), 0);

    p.set_out_size({960, 540});  // markers move with the size
    Image bigger = p.render();
    EXPECT_EQ(bigger.width, 960);
    for (Vec2d m : CalibPattern::marker_points({960, 540})) EXPECT_EQ(at(bigger, m), 255);

    p.show_spots({});
    Image none = p.render();
    // The counter tells the channels apart: every fourth byte is alpha. No spots still means
    // opaque black.
    EXPECT_TRUE(std::all_of(none.rgba.begin(), none.rgba.end(), [n = 0](std::uint8_t v) mutable {
        return (n++ % 4 == 3) ? v == 255 : v == 0;
    }));
    p.show_spots({{100, 100}, {800, 400}});
    Image spots = p.render();
    EXPECT_EQ(at(spots, {100, 100}), 255);
    EXPECT_EQ(at(spots, {800, 400}), 255);

    p.show_mode(CalibPattern::Mode::FLOOD);
    Image flood = p.render();
    EXPECT_TRUE(std::all_of(flood.rgba.begin(), flood.rgba.end(), [](std::uint8_t v) { return v == 255; }));

    // A refused mode number must change neither the mode nor the redraw count.
    int before = p.redraw_count();
    EXPECT_FALSE(p.show_mode(7));
    EXPECT_EQ(p.mode, CalibPattern::Mode::FLOOD);
    EXPECT_EQ(p.redraw_count(), before);
    EXPECT_TRUE(p.show_mode(1));
    EXPECT_EQ(p.mode, CalibPattern::Mode::DARK);
}

}  // namespace
}  // namespace vxr

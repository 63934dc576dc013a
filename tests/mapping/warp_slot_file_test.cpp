// The warp slots file and the number panels' reading of typed text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/config_file.h"
#include "engine/warp_surface.h"
#include "mapping/number_entry.h"
#include "mapping/warp_slot_file.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// Text that is no number counts as 0, while infinity, NaN and overflow give no value, so a caller
// can tell an empty box from a refused one.
TEST(PanelNumber, ReadsNumbersCountsOtherTextAsZeroAndRefusesInfinity) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    // A comma is read as the decimal mark, so "1,5" gives 1.5. Trailing letters void the whole
    // text: "12px" gives 0, not 12.
    const Case cases[] = {
        {"12.5", 12.5}, {" -3 ", -3.0}, {"+7", 7.0}, {"1,5", 1.5}, {"", 0.0}, {"abc", 0.0}, {"12px", 0.0},
        {"1e3", 1000.0}, {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_panel_number(c.text), c.want);
    }
}

// Corner 0 moves in by a tenth of each side and control point 5, an inner point of the 4 by 4
// grid, by a twentieth. The grid is set first because the point's shift is added to where that
// grid puts it.
WarpSurface bent() {
    WarpSurface s;
    s.fill_rect({1920, 1080});
    s.set_corner(0, {192, 108});
    s.set_mesh_mode(true);
    s.set_grid_size(4, 4);
    s.set_control_point(5, s.control_point(5) + Vec2{96, -54});
    return s;
}

TEST(WarpSlotFile, ASlotRoundTripsProportionallyAndKeepsTheOtherSections) {
    test::TempDir dir;
    const std::string path = (dir.path() / "warp.cfg").string();
    std::ofstream(path) << "[slot_4]\ncorners = vec2s[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]\n[other]\nx = 1\n";
    WarpSlotFile slots(path);
    ASSERT_TRUE(slots.save(2, bent(), {1920, 1080}));
    // 7 is outside the slot numbers the file takes, so nothing is saved.
    EXPECT_FALSE(slots.save(7, bent(), {1920, 1080}));

    WarpSurface s;
    s.fill_rect({1280, 720});
    ASSERT_EQ(slots.load(2, s, {1280, 720}), WarpSlotFile::Load::LOADED);
    // Positions scale with the surface: 192 of 1920 becomes 128 of 1280, and 108 of 1080 becomes
    // 72 of 720.
    EXPECT_NEAR(s.corners()[0].x, 128, 1e-3);
    EXPECT_NEAR(s.corners()[0].y, 72, 1e-3);
    EXPECT_TRUE(s.mesh_mode());
    EXPECT_EQ(s.grid_cols(), 4);
    const Vec2 want = bent().control_point(5);
    EXPECT_NEAR(s.control_point(5).x, want.x * 2 / 3, 1e-2);
    EXPECT_NEAR(s.control_point(5).y, want.y * 2 / 3, 1e-2);
    // A slot without a section and a number that is no slot both answer EMPTY.
    EXPECT_EQ(slots.load(3, s, {1280, 720}), WarpSlotFile::Load::EMPTY);
    EXPECT_EQ(slots.load(0, s, {1280, 720}), WarpSlotFile::Load::EMPTY);

    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    EXPECT_TRUE(f.has_key("slot_4", "corners"));
    EXPECT_EQ(f.get_int("other", "x", 0), 1);
    // Only a refused load leaves a ".bad" copy.
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

TEST(WarpSlotFile, UnusableValuesAreRefusedKeptAsBadAndLeaveTheSurface) {
    const char* cases[] = {
        "corners = vec2s[(1e38, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]",
        "corners = vec2s[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0)]",
        "corners = vec2s[(nan, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]",
        "corners = vec2s[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]\nmesh = true\ngrid = ivec2(2, 2)\n"
        "offsets = vec2s[(0.0, 0.0), (0.0, 0.0), (0.0, -40.0), (0.0, 0.0)]",
    };
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        test::TempDir dir;
        const std::string path = (dir.path() / "warp.cfg").string();
        const std::string text = std::string("[slot_1]\n") + body + "\n";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load.
        std::ofstream(path) << text;
        WarpSurface s;
        s.fill_rect({1920, 1080});
        EXPECT_EQ(WarpSlotFile(path).load(1, s, {1920, 1080}), WarpSlotFile::Load::REFUSED);
        EXPECT_EQ(s.corners()[0].x, 0.0f);
        // The last case has good corners and mesh = true, and only an offset is unusable. Mesh
        // mode still being off shows that nothing is applied before the whole slot has been
        // checked.
        EXPECT_FALSE(s.mesh_mode());
        std::ifstream kept(path + ".bad");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
    }
}

}  // namespace
}  // namespace vxr

/*
 * Runs the built calibration tool as a separate process on stills rendered from synthetic scenes,
 * and checks its exit status and printed text. Each test writes its input to a temporary
 * directory, finds a key in the output and compares the numbers after it with the scene's known
 * truth. The key names and their spacing are therefore part of what is tested.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/gfx/image_codec.h"
#include "tests/mapping/support/calib_scene.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// Reads the output to its end before pclose waits for the child. Stderr is merged in so that a
// failed assertion can show the tool's own message. The status is -1 when the pipe cannot be
// opened or the tool did not exit normally.
std::string run(const std::string& args, int* status) {
    std::string cmd = std::string(VXR_BIN_DIR) + "/vxr-calib " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    int rc = p ? pclose(p) : -1;
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is flushed before the
    // tool starts.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The tool reads a capture run from PNG and JPEG stills and prints a map that puts the output's corners
// where the truth does (measured 0.3 output px here).
TEST(CalibTool, FitsACaptureRunFromFiles) {
    test::TempDir dir;
    test::SceneRng rng(5);
    test::WallScene s;
    s.out_to_cam = test::random_pose(rng, s.out_size, s.cam_w, s.cam_h, 0.7);
    CalibPattern p;
    p.set_out_size(s.out_size);
    std::ostringstream desc;
    desc << "# test run\nout_size 960 540\n";
    p.show_mode(CalibPattern::Mode::DARK);
    save(dir / "dark.png", encode_png(test::capture(s, p, 0)));
    desc << "dark dark.png\n";
    for (int i = 0; i < 9; ++i) {
        p.show_mode(CalibPattern::Mode::SOLO, i);
        std::string name = "disc" + std::to_string(i) + (i % 2 ? ".png" : ".jpg");
        Image still = test::capture(s, p, i + 1);
        // Odd discs go through PNG and even ones through JPEG, so one run covers both formats.
        save(dir / name, i % 2 ? encode_png(still) : encode_jpeg(still, 92));
        desc << "disc " << i << " " << name << "\n";
    }
    dir.write("capture.txt", desc.str());
    int status = -1;
    std::string out = run(dir.path().string(), &status);
    ASSERT_EQ(status, 0) << out;
    // The newline ties the match to the start of a line; skipping its 4 characters leaves the nine
    // matrix values.
    auto at = out.find("\nh =");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream h(out.substr(at + 4));
    std::array<double, 9> m{};
    for (double& v : m) h >> v;
    double worst = 0;
    for (Vec2d c : std::vector<Vec2d>{{0, 0}, {960, 0}, {960, 540}, {0, 540}}) {
        // The printed map goes from camera to output, so each corner's true camera position must
        // land back on that corner.
        Vec2d cam = test::true_cam(s, c);
        Vec2d back = test::map_point(m, cam);
        worst = std::max(worst, std::hypot(back.x - c.x, back.y - c.y));
    }
    EXPECT_LT(worst, 1.0) << out;
    EXPECT_NE(out.find("rms_out_px = "), std::string::npos);

    // A still that does not exist exits with 2; a readable one without a disc, below, exits with 1
    // and a reason.
    dir.write("capture.txt", "dark dark.png\ndisc 0 nothing.png\n");
    run(dir.path().string(), &status);
    EXPECT_EQ(status, 2);
    dir.write("capture.txt", "dark dark.png\ndisc 0 dark.png\n");
    out = run(dir.path().string(), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("reason = ONLY 0 OF 9 MARKERS SEEN"), std::string::npos) << out;
}

TEST(CalibTool, FindsLevelLinesInAStill) {
    test::TempDir dir;
    test::RoomScene s;
    s.yaw_deg = 12;
    s.pitch_deg = 5;
    s.wall_bands = {{1.15, 1.3, 0.2}, {-0.9, -0.86, 0.25}};
    save(dir / "room.png", encode_png(test::render_room(s)));
    Vec3d g = test::room_gravity(s);
    char args[256];
    std::snprintf(args, sizeof args, "lines %s --gravity %.9f,%.9f,%.9f --focal %.1f", (dir / "room.png").c_str(), g.x,
                  g.y, g.z, s.focal);
    int status = -1;
    std::string out = run(args, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("synthesized = false"), std::string::npos) << out;
    EXPECT_NE(out.find("segment = "), std::string::npos) << out;
    auto at = out.find("level_dir = ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream d(out.substr(at + 12));
    Vec3d dir3;
    d >> dir3.x >> dir3.y >> dir3.z;
    // A line has no preferred sign, hence the absolute value. The bound allows 0.2 degrees between
    // the two directions.
    EXPECT_GT(std::fabs(dot(dir3, test::room_level(s))), std::cos(0.2 * 3.14159265 / 180));
}

}  // namespace
}  // namespace vxr

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_pattern.h"
#include "tests/mapping/support/calib_scene.h"

namespace vxr {
namespace {

GreyImage flat(int w, int h, std::uint8_t v) { return {w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h, v)}; }

void fill_rect(GreyImage& g, int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = std::max(y0, 0); y < std::min(y1, g.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, g.w); ++x) g.px[static_cast<size_t>(y) * g.w + x] = v;
}

void fill_disc(GreyImage& g, double cx, double cy, double r, std::uint8_t v) {
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) g.px[static_cast<size_t>(y) * g.w + x] = v;
}

TEST(CalibDetect, FramesAndNews) {
    CalibDetect d;
    EXPECT_TRUE(d.is_news(flat(160, 120, 40)));
    EXPECT_EQ(d.add_frame(flat(160, 120, 40)), 0);
    auto one = d.candidates(0, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FALSE(one[0].ok);
    EXPECT_EQ(one[0].reason, "NOT ENOUGH FRAMES");

    EXPECT_EQ(d.add_frame(flat(161, 120, 40)), -1);
    EXPECT_FALSE(d.is_news(flat(161, 120, 90)));
    EXPECT_EQ(d.frame_count(), 1);
    EXPECT_FALSE(d.is_news(flat(160, 120, 40)));
    EXPECT_FALSE(d.is_news(flat(160, 120, 44)));
    EXPECT_TRUE(d.is_news(flat(160, 120, 45)));
    EXPECT_EQ(d.candidates(5, 1)[0].reason, "NOT ENOUGH FRAMES");

    // A picture too small to shrink eight times has no coarse copy: refused, not a division by zero.
    CalibDetect tiny;
    EXPECT_EQ(tiny.add_frame(flat(7, 100, 10)), -1);
    EXPECT_EQ(tiny.add_frame(Image{}), -1);
    EXPECT_EQ(tiny.frame_count(), 0);
}

// Reasons for planted failures: each row is a dark frame and one test frame.
TEST(CalibDetect, FailureReasons) {
    struct Case {
        const char* what;
        void (*paint)(GreyImage&);
        const char* reason;
    } cases[] = {
        {"nothing changed", [](GreyImage&) {}, "NOT SEEN — IS IT IN THE SHOT?"},
        {"a long bright stripe", [](GreyImage& g) { fill_rect(g, 40, 100, 280, 112, 200); },
         "NOT FOUND — IS IT IN THE SHOT? (ONLY MOVEMENT SEEN)"},
        {"a disc cut by the frame's edge", [](GreyImage& g) { fill_disc(g, 3, 120, 14, 220); },
         "CUT OFF BY THE EDGE OF THE CAMERA FRAME"},
        {"a cut-off disc among stripes",
         [](GreyImage& g) {
             fill_rect(g, 40, 40, 280, 50, 250);
             fill_disc(g, 318, 200, 14, 220);
         },
         "CUT OFF BY THE EDGE OF THE CAMERA FRAME"},
    };
    for (const Case& c : cases) {
        CalibDetect d;
        GreyImage dark = flat(320, 240, 30);
        GreyImage test = dark;
        c.paint(test);
        d.add_frame(dark);
        int i = d.add_frame(test);
        auto out = d.candidates(i, 3);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_FALSE(out[0].ok) << c.what;
        EXPECT_EQ(out[0].reason, c.reason) << c.what;
    }
}

TEST(CalibDetect, CentroidsOfDrawnDiscs) {
    GreyImage dark = flat(320, 240, 30);
    GreyImage two = dark;
    fill_disc(two, 80.3, 60.7, 12, 230);   // brighter: the first found
    fill_disc(two, 240.6, 170.2, 12, 150);
    CalibDetect d;
    d.add_frame(dark);
    int i = d.add_frame(two);
    auto both = d.candidates(i, 5);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(both[0].ok && both[1].ok);
    EXPECT_LT(length((both[0].pos - Vec2d{80.3, 60.7})), 0.1);
    EXPECT_LT(length((both[1].pos - Vec2d{240.6, 170.2})), 0.1);
    EXPECT_EQ(both[0].contrast, 200);
    auto first = d.candidates(i, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].pos, both[0].pos);

    // A disc larger than the first window grows the window until the blob fits.
    GreyImage big = flat(640, 480, 30);
    fill_disc(big, 300.5, 240.5, 70, 200);
    CalibDetect g;
    g.add_frame(flat(640, 480, 30));
    auto grown = g.candidates(g.add_frame(big), 1);
    ASSERT_TRUE(grown[0].ok) << grown[0].reason;
    EXPECT_LT(length((grown[0].pos - Vec2d{300.5, 240.5})), 0.05);
    EXPECT_GT(grown[0].box.w, 130);
}

// A large disc with the stronger coarse peak, and a small one that is brighter at full resolution.
void large_dim_and_small_bright(GreyImage& g) {
    fill_disc(g, 80.5, 60.5, 20, 130);
    fill_disc(g, 200, 152, 3, 230);
}

// Which candidates come back, and in what order, for one dark frame and one painted frame.
TEST(CalibDetect, CandidateOrderRepeatsAndLargeDiscs) {
    struct Expect {
        Vec2d pos;
        int min_box_w;  // 0: not checked
    };
    struct Case {
        const char* what;
        int w, h;
        void (*paint)(GreyImage&);
        int want;
        std::vector<Expect> found;
    } cases[] = {
        // The dim ring's coarse peaks lie outside the disc's cleared box; each refines back to the disc.
        {"a dim ring around a disc: its refinements repeat the disc and are dropped", 320, 240,
         [](GreyImage& g) {
             fill_disc(g, 160, 120, 45, 90);
             fill_disc(g, 160, 120, 30, 30);
             fill_disc(g, 160, 120, 10, 230);
         },
         3, {{{160, 120}, 0}}},
        {"want 1 returns the first disc that passes", 320, 240, large_dim_and_small_bright, 1, {{{80.5, 60.5}, 0}}},
        {"want 2 keeps coarse-peak order", 320, 240, large_dim_and_small_bright, 2,
         {{{80.5, 60.5}, 0}, {{200, 152}, 0}}},
        // Wider than a 384-px window, so only the largest window holds it; its centroid sums pass 2^32.
        {"a disc of 400 px through every window size", 1024, 768,
         [](GreyImage& g) { fill_disc(g, 520.4, 390.6, 200, 230); }, 1, {{{520.4, 390.6}, 395}}},
    };
    for (const Case& c : cases) {
        GreyImage dark = flat(c.w, c.h, 30);
        GreyImage test = dark;
        c.paint(test);
        CalibDetect d;
        d.add_frame(dark);
        auto out = d.candidates(d.add_frame(test), c.want);
        ASSERT_EQ(out.size(), c.found.size()) << c.what;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(out[i].ok) << c.what << ": " << out[i].reason;
            EXPECT_LT(length((out[i].pos - c.found[i].pos)), 0.05) << c.what << " #" << i;
            EXPECT_GE(out[i].box.w, c.found[i].min_box_w) << c.what << " #" << i;
        }
    }
    // The second is the brighter one: the order is the coarse peaks', not the contrast's.
    GreyImage dark = flat(320, 240, 30), two = dark;
    large_dim_and_small_bright(two);
    CalibDetect d;
    d.add_frame(dark);
    auto both = d.candidates(d.add_frame(two), 2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_GT(both[1].contrast, both[0].contrast);
}

// The full path on synthetic wall stills: dark, one frame per grid disc, dark again.
struct WallRun {
    test::WallScene scene;
    std::vector<Vec2d> found;   // rank-0 position per disc (NaN when not ok)
    std::vector<Vec2d> truth;
    double worst = 0.0;
};

WallRun run_wall(test::WallScene scene, std::vector<test::FrameExtras> extras = {}) {
    WallRun run{scene, {}, {}, 0.0};
    CalibDetect d;
    test::capture_run(scene, d, extras);
    CalibPattern dark;  // a second dark frame after the run
    dark.set_out_size(scene.out_size);
    dark.show_mode(CalibPattern::Mode::DARK);
    d.add_frame(test::capture(scene, dark, 10));
    for (int i = 0; i < 9; ++i) {
        auto c = d.candidates(i + 1, 1);
        Vec2d t = test::true_cam(scene, CalibPattern::solo_point(scene.out_size, i));
        run.truth.push_back(t);
        run.found.push_back(c[0].ok ? c[0].pos : Vec2d{NAN, NAN});
        run.worst = c[0].ok ? std::max(run.worst, length((c[0].pos - t))) : INFINITY;
    }
    return run;
}

// Worst rank-0 centroid error against the true projected disc centre, measured on these scenes: clean
// 0.06 px; noise 3 DN + JPEG 85 + defocus 1.5 px + 20 % room light + the light switched on for one disc
// frame 0.07 px. The tolerance leaves room for other poses.
TEST(CalibDetect, FindsProjectedDiscsOnSyntheticWalls) {
    test::SceneRng rng(7);
    test::WallScene clean;
    clean.out_to_cam = test::random_pose(rng, clean.out_size, clean.cam_w, clean.cam_h, 0.7);
    clean.noise_sigma = 0.0;
    test::WallScene rough = clean;
    rough.noise_sigma = 3.0;
    rough.jpeg_quality = 85;
    rough.defocus_sigma = 1.5;
    rough.ambient = 0.2;
    rough.seed = 3;
    std::vector<test::FrameExtras> light_on(9);
    light_on[4].ambient_add = 0.3;
    struct Case {
        const char* what;
        test::WallScene scene;
        std::vector<test::FrameExtras> extras;
    } cases[] = {
        {"clean", clean, {}},
        {"noise, jpeg, defocus, room light, light switched on", rough, light_on},
    };
    for (const Case& c : cases) {
        WallRun run = run_wall(c.scene, c.extras);
        EXPECT_LT(run.worst, 0.15) << c.what;
    }
}

}  // namespace
}  // namespace vxr

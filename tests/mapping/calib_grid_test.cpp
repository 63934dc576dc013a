#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_grid.h"
#include "mapping/calib/calib_pattern.h"
#include "tests/mapping/support/calib_scene.h"

namespace vxr {
namespace {

const Vec2d OUT{1920, 1080};

// Output px -> camera px of a moderately keystoned projection, 1280x720 camera.
CalibHomography truth_out_to_cam() {
    std::vector<Vec2d> frame{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
    std::vector<Vec2d> cam{{250, 140}, {1030, 170}, {1010, 600}, {270, 620}};
    return *CalibHomography::solve(frame, cam);
}

DiscCandidate ok_at(Vec2d p, int area) {
    DiscCandidate c;
    c.ok = true;
    c.pos = p;
    c.area = area;
    return c;
}

DiscCandidate failure(const char* reason) {
    DiscCandidate c;
    c.reason = reason;
    return c;
}

// One ok candidate per disc at its true place plus a small offset, with the area a whole disc would have.
calib::CandidateLists clean_lists(double jitter = 0.3) {
    CalibHomography t = truth_out_to_cam();
    calib::CandidateLists lists;
    for (int i = 0; i < 9; ++i) {
        Vec2d g = CalibPattern::solo_point(OUT, i);
        Vec2d o = t.apply(g);
        Vec2d ex = t.apply(g + Vec2d{1, 0}) - o, ey = t.apply(g + Vec2d{0, 1}) - o;
        int area = static_cast<int>(std::numbers::pi * 34 * 34 * std::fabs(cross(ex, ey)));
        double a = i * 2.1;
        lists.push_back({ok_at(o + Vec2d{std::cos(a), std::sin(a)} * jitter, area)});
    }
    return lists;
}

double corner_error_out_px(const GridFit& fit) {
    CalibHomography t = truth_out_to_cam();
    double worst = 0;
    for (Vec2d c : std::vector<Vec2d>{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}})
        worst = std::max(worst, length((fit.h->apply(t.apply(c)) - c)));
    return worst;
}

TEST(CalibGridFit, AllNineAgree) {
    GridFit fit = calib::fit_grid(clean_lists(), OUT);
    ASSERT_TRUE(fit.ok) << fit.reason;
    EXPECT_EQ(fit.used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(fit.ranks, std::vector<int>(9, 0));
    EXPECT_TRUE(fit.hidden.empty());
    EXPECT_EQ(fit.seen, 9);
    EXPECT_LT(fit.rms, 0.3);
    EXPECT_EQ(fit.reason, "");
    EXPECT_LT(corner_error_out_px(fit), 2.0);
}

TEST(CalibGridFit, RefusalReasons) {
    struct Case {
        const char* what;
        void (*change)(calib::CandidateLists&);
        const char* reason;
        bool filled;  // "h" and "used" filled although not ok
    } cases[] = {
        {"five of nine seen",
         [](calib::CandidateLists& l) {
             for (int i : {1, 3, 5, 7}) l[i] = {failure(CalibDetect::NOT_SEEN)};
         },
         "ONLY 5 OF 9 MARKERS SEEN — ARE THEY ALL IN THE SHOT?", false},
        {"six agree but miss the bottom row",
         [](calib::CandidateLists& l) {
             for (int i : {6, 7, 8}) l[i] = {failure(CalibDetect::NOT_SEEN)};
         },
         "ONLY 6 OF 9 MARKERS AGREE — IS THE SURFACE FLAT? IS SOMETHING IN THE WAY?", true},
        {"every four-disc set is degenerate (all seen on one line)",
         [](calib::CandidateLists& l) {
             for (int i = 0; i < 9; ++i) l[i][0].pos = {100.0 + 50.0 * i, 300.0};
         },
         "THE MARKERS DO NOT AGREE WITH EACH OTHER — IS THE SURFACE FLAT?", false},
        {"four of nine displaced alike",
         [](calib::CandidateLists& l) {
             for (int i : {0, 2, 4, 8}) l[i][0].pos = l[i][0].pos + Vec2d{25, -18};
         },
         "ONLY 5 OF 9 MARKERS AGREE — IS THE SURFACE FLAT? IS SOMETHING IN THE WAY?", true},
    };
    for (const Case& c : cases) {
        calib::CandidateLists lists = clean_lists();
        c.change(lists);
        GridFit fit = calib::fit_grid(lists, OUT);
        EXPECT_FALSE(fit.ok) << c.what;
        EXPECT_EQ(fit.reason, c.reason) << c.what;
        EXPECT_EQ(fit.h.has_value(), c.filled) << c.what;
        EXPECT_EQ(fit.inv.has_value(), c.filled) << c.what;
        EXPECT_EQ(!fit.used.empty(), c.filled) << c.what;
    }
    GridFit none = calib::fit_grid({}, OUT);
    EXPECT_EQ(none.reason, "ONLY 0 OF 0 MARKERS SEEN — ARE THEY ALL IN THE SHOT?");
    EXPECT_TRUE(std::isinf(none.rms));
}

TEST(CalibGridFit, ConsensusRejectsPlantedOutliers) {
    calib::CandidateLists lists = clean_lists();
    // Two discs whose only candidate is a reflection far off, one whose strongest is a reflection with the
    // true disc as runner-up.
    lists[2][0].pos = lists[2][0].pos + Vec2d{40, 0};
    lists[6][0].pos = lists[6][0].pos + Vec2d{-12, 30};
    DiscCandidate reflection = lists[5][0];
    reflection.pos = reflection.pos + Vec2d{0, 40};
    lists[5].insert(lists[5].begin(), reflection);
    GridFit fit = calib::fit_grid(lists, OUT);
    ASSERT_TRUE(fit.ok) << fit.reason;
    EXPECT_EQ(fit.used, (std::vector<int>{0, 1, 3, 4, 5, 7, 8}));
    EXPECT_EQ(fit.ranks, (std::vector<int>{0, 0, 0, 0, 1, 0, 0}));
    EXPECT_LT(fit.rms, 0.5);
    EXPECT_LT(corner_error_out_px(fit), 2.0);
}

TEST(CalibGridFit, PartlyHiddenDiscIsLeftOut) {
    calib::CandidateLists lists = clean_lists();
    lists[3][0].area = lists[3][0].area / 2;
    lists[3][0].pos = lists[3][0].pos + Vec2d{1.5, 1.0};  // the centroid of what is left still agrees
    GridFit fit = calib::fit_grid(lists, OUT);
    ASSERT_TRUE(fit.ok) << fit.reason;
    EXPECT_EQ(fit.hidden, std::vector<int>{3});
    EXPECT_EQ(fit.used, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8}));

    auto inv = *fit.inv;
    std::vector<calib::GridPair> two{{0, 0}, {3, 0}};
    EXPECT_TRUE(calib::hidden_discs(inv, OUT, two, lists).empty());
    EXPECT_TRUE(calib::hidden_discs(std::nullopt, OUT, {{0, 0}, {1, 0}, {3, 0}}, lists).empty());
    // Four pairs: the median is the third-smallest ratio, so one small disc among four stands out.
    std::vector<calib::GridPair> four{{0, 0}, {1, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(calib::hidden_discs(inv, OUT, four, lists), std::vector<int>{3});
}

TEST(CalibGridFit, AgreementToleranceIsInclusive) {
    CalibHomography t = truth_out_to_cam();
    std::vector<Vec2d> grid = CalibPattern::grid_points(OUT);
    calib::CandidateLists lists(2);
    Vec2d p0 = t.apply(grid[0]), p1 = t.apply(grid[1]);
    lists[0] = {ok_at(p0 + Vec2d{3, 4}, 100)};          // exactly 5.0 px
    lists[1] = {ok_at(p1 + Vec2d{5.01, 0}, 100)};       // just outside
    calib::Agreement a = calib::_agreeing(lists, grid, t, 2);
    ASSERT_EQ(a.pairs.size(), 1u);
    EXPECT_EQ(a.pairs[0], (calib::GridPair{0, 0}));
    EXPECT_NEAR(a.error, 25.0, 1e-6);
    // Equal distances: the later candidate wins; a failed candidate never agrees.
    lists[1] = {ok_at(p1 + Vec2d{2, 0}, 100), failure(CalibDetect::TOO_SMALL), ok_at(p1 - Vec2d{2, 0}, 100)};
    lists[1][1].pos = p1;
    a = calib::_agreeing(lists, grid, t, 2, {0});
    ASSERT_EQ(a.pairs.size(), 1u);
    EXPECT_EQ(a.pairs[0], (calib::GridPair{1, 2}));
}

TEST(CalibGridFit, MovedBy) {
    std::vector<DiscCandidate> a{failure(CalibDetect::CUT_OFF), ok_at({10, 10}, 50), ok_at({100, 10}, 50)};
    std::vector<DiscCandidate> b{ok_at({13, 14}, 50)};
    EXPECT_DOUBLE_EQ(calib::moved_by(a, b), 5.0);
    EXPECT_DOUBLE_EQ(calib::moved_by(b, b), 0.0);
    EXPECT_EQ(calib::moved_by(a, {}), -1.0);
    EXPECT_EQ(calib::moved_by({failure(CalibDetect::NOT_SEEN)}, b), -1.0);
}

// Detection and fit together on a strongly keystoned synthetic wall (disc areas differ 2.3 times across
// the grid), noise 2 DN, JPEG 90, a glossy patch beside one disc and an object hiding half of another.
// Measured: worst output corner 0.55 output px, rms 0.03 camera px. The centroids carry the perspective bias
// of a disc's centroid (0.1-0.25 px here; under 0.04 px on an unkeystoned wall).
TEST(CalibGridFit, FitsSyntheticWallWithReflectionAndOccluder) {
    test::SceneRng rng(11);
    test::WallScene s;
    s.out_to_cam = test::random_pose(rng, s.out_size, s.cam_w, s.cam_h, 0.7);
    s.noise_sigma = 2.0;
    s.jpeg_quality = 90;
    Vec2d d2 = test::true_cam(s, CalibPattern::solo_point(s.out_size, 2));
    s.reflection = 0.3;  // dimmer than half the disc's excess, so it makes a blob of its own
    s.reflection_offset = {-70, 0};
    s.reflection_area = {d2.x - 110, d2.y - 40, 70, 80};
    Vec2d d6 = test::true_cam(s, CalibPattern::solo_point(s.out_size, 6));
    s.occluders.push_back({d6.x - 40, d6.y - 40, 40, 80});  // covers the left half of disc 6

    CalibDetect d;
    test::capture_run(s, d);
    calib::CandidateLists lists;
    for (int i = 0; i < 9; ++i) lists.push_back(d.candidates(i + 1, 3));
    ASSERT_GE(lists[2].size(), 2u) << "the reflection gives a runner-up";
    GridFit fit = calib::fit_grid(lists, s.out_size);
    ASSERT_TRUE(fit.ok) << fit.reason;
    EXPECT_EQ(fit.hidden, std::vector<int>{6});
    EXPECT_EQ(fit.used, (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8}));
    Vec2d out_corners[] = {{0, 0}, {s.out_size.x, 0}, s.out_size, {0, s.out_size.y}};
    double worst = 0;
    for (Vec2d c : out_corners) worst = std::max(worst, length((fit.h->apply(test::true_cam(s, c)) - c)));
    EXPECT_LT(worst, 1.0);
    EXPECT_LT(fit.rms, 0.3);
}

// Views where the wall's horizon crosses the camera frame between its top-left corner and the projection
// (the output frame pinched towards that corner by a few hundred px): the camera -> output map has negative
// w on the wall, and the output -> camera map must keep the wall's side of its own horizon to send the grid
// back onto the discs. One view is mirrored, as seen through a rear-projection screen.
TEST(CalibGridFit, SteepAndMirroredViewsMapBackOntoTheSeenDiscs) {
    struct Case {
        const char* what;
        std::array<Vec2d, 4> quad;  // camera px of the output's corners, clockwise from its top left
    } cases[] = {
        {"steep", {Vec2d{320, 240}, Vec2d{600, 160}, Vec2d{600, 440}, Vec2d{260, 440}}},
        {"steep and mirrored", {Vec2d{600, 145}, Vec2d{360, 200}, Vec2d{260, 440}, Vec2d{600, 440}}},
    };
    for (const Case& c : cases) {
        test::WallScene s;
        const std::array<Vec2d, 4> frame{Vec2d{0, 0}, Vec2d{s.out_size.x, 0}, s.out_size, Vec2d{0, s.out_size.y}};
        s.out_to_cam = test::four_point_map(frame, c.quad);
        CalibDetect d;
        test::capture_run(s, d);
        calib::CandidateLists lists;
        for (int i = 0; i < 9; ++i) lists.push_back(d.candidates(i + 1, 3));
        GridFit fit = calib::fit_grid(lists, s.out_size);
        EXPECT_TRUE(fit.ok) << c.what << ": " << fit.reason;
        if (!fit.ok) continue;
        EXPECT_LT(fit.h->w_sign(), 0.0) << c.what << ": the camera's top-left corner is beyond the horizon";
        EXPECT_EQ(fit.used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << c.what;
        for (std::size_t k = 0; k < fit.used.size(); ++k) {
            const int i = fit.used[k];
            const Vec2d grid = CalibPattern::solo_point(s.out_size, i);
            const Vec2d back = fit.inv->apply(grid);
            EXPECT_LT(length(back - lists[i][fit.ranks[k]].pos), 0.25) << c.what << ", disc " << i;
            // Loose against the truth: a centroid carries its disc's perspective bias (up to 0.8 px here).
            EXPECT_LT(length(back - test::true_cam(s, grid)), 1.5) << c.what << ", disc " << i;
        }
    }
}

}  // namespace
}  // namespace vxr

// Calibration benchmark: the grid fit over 200 seeded synthetic poses, beside OpenCV's RANSAC homography
// fed the same disc centres. Each pose: a random keystoned projection covering 50-80 % of a 640x480
// camera, projector defocus 1 output px, room light 10 %, noise 2 DN, JPEG 90; a quarter of the poses carry
// a glossy patch that throws a dimmer copy of one disc beside it, a sixth an object hiding half a disc.
// Figures: the worst output corner's error per pose (output px: the fitted camera -> output map applied to
// where the corner truly lands), the share of poses whose fit succeeds, and the time per fit.
#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_grid.h"
#include "mapping/calib/calib_pattern.h"
#include "tests/mapping/support/calib_scene.h"

using namespace vxr;

namespace {

struct PoseResult {
    bool ours_ok = false;
    double ours_err = 1e9;   // output px, worst corner; 1e9 when no map
    bool cv_ok = false;
    double cv_err = 1e9;
    double ours_us = 0.0;    // per fit
    double cv_us = 0.0;
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

PoseResult run_pose(int seed) {
    test::SceneRng rng(1000 + seed);
    test::WallScene s;
    s.out_to_cam = test::random_pose(rng, s.out_size, s.cam_w, s.cam_h, rng.uniform(0.5, 0.8), 0.1);
    s.defocus_sigma = 1.0;
    s.ambient = 0.1;
    s.noise_sigma = 2.0;
    s.jpeg_quality = 90;
    s.seed = seed;
    if (rng.uniform() < 0.25) {
        int disc = static_cast<int>(rng.uniform() * 9);
        Vec2d c = test::true_cam(s, CalibPattern::solo_point(s.out_size, disc));
        s.reflection = 0.3;
        s.reflection_offset = {rng.uniform() < 0.5 ? -70.0 : 70.0, 0.0};
        s.reflection_area = {c.x + s.reflection_offset.x - 35, c.y - 40, 70, 80};
    }
    if (rng.uniform() < 1.0 / 6.0) {
        int disc = static_cast<int>(rng.uniform() * 9);
        Vec2d c = test::true_cam(s, CalibPattern::solo_point(s.out_size, disc));
        s.occluders.push_back({c.x - 40, c.y - 40, 40, 80});
    }
    CalibDetect d;
    test::capture_run(s, d);
    calib::CandidateLists lists;
    for (int i = 0; i < 9; ++i) lists.push_back(d.candidates(i + 1, 3));

    auto corner_err = [&](auto map) {
        double worst = 0;
        for (Vec2d c : std::vector<Vec2d>{{0, 0}, {s.out_size.x, 0}, s.out_size, {0, s.out_size.y}}) {
            Vec2d back = map(test::true_cam(s, c));
            worst = std::max(worst, std::hypot(back.x - c.x, back.y - c.y));
        }
        return std::isfinite(worst) ? worst : 1e9;
    };

    PoseResult r;
    const int reps = 20;
    GridFit fit;
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < reps; ++k) fit = calib::fit_grid(lists, s.out_size);
    auto t1 = std::chrono::steady_clock::now();
    r.ours_us = std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
    r.ours_ok = fit.ok;
    if (fit.h) r.ours_err = corner_err([&](Vec2d cam) { return fit.h->apply(cam); });

    std::vector<cv::Point2f> src, dst;
    std::vector<Vec2d> grid = CalibPattern::grid_points(s.out_size);
    for (int i = 0; i < 9; ++i)
        if (lists[i][0].ok) {
            src.emplace_back(static_cast<float>(lists[i][0].pos.x), static_cast<float>(lists[i][0].pos.y));
            dst.emplace_back(static_cast<float>(grid[i].x), static_cast<float>(grid[i].y));
        }
    if (src.size() >= 4) {
        cv::Mat h;
        cv::setRNGSeed(seed);
        auto c0 = std::chrono::steady_clock::now();
        for (int k = 0; k < reps; ++k) h = cv::findHomography(src, dst, cv::RANSAC, 5.0);
        auto c1 = std::chrono::steady_clock::now();
        r.cv_us = std::chrono::duration<double, std::micro>(c1 - c0).count() / reps;
        if (!h.empty()) {
            std::array<double, 9> m;
            for (int i = 0; i < 9; ++i) m[i] = h.at<double>(i / 3, i % 3);
            r.cv_ok = true;
            r.cv_err = corner_err([&](Vec2d cam) { return test::map_point(m, cam); });
        }
    }
    return r;
}

}  // namespace

int main() {
    const int poses = 200;
    std::vector<PoseResult> results(poses);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i; (i = next++) < poses;) results[i] = run_pose(i);
        });
    for (auto& w : workers) w.join();

    std::vector<double> ours, cv, ours_us, cv_us;
    int ours_ok = 0, cv_ok = 0;
    for (const PoseResult& r : results) {
        ours.push_back(r.ours_err);
        cv.push_back(r.cv_err);
        ours_ok += r.ours_ok;
        cv_ok += r.cv_ok;
        ours_us.push_back(r.ours_us);
        if (r.cv_us > 0) cv_us.push_back(r.cv_us);
    }
    double om = percentile(ours, 0.5), o95 = percentile(ours, 0.95);
    double cm = percentile(cv, 0.5), c95 = percentile(cv, 0.95);
    double ot = percentile(ours_us, 0.5), ct = percentile(cv_us, 0.5);
    std::printf("calib.poses = %d\n", poses);
    std::printf("calib.corner_err_median_px = %.4f px\n", om);
    std::printf("calib.corner_err_p95_px = %.4f px\n", o95);
    std::printf("calib.success_rate = %.4f\n", ours_ok / static_cast<double>(poses));
    std::printf("calib.fit_time_us = %.2f us\n", ot);
    std::printf("calib.opencv_corner_err_median_px = %.4f px\n", cm);
    std::printf("calib.opencv_corner_err_p95_px = %.4f px\n", c95);
    std::printf("calib.opencv_success_rate = %.4f\n", cv_ok / static_cast<double>(poses));
    std::printf("calib.opencv_fit_time_us = %.2f us\n", ct);
    std::printf("calib.corner_err_median_px.ratio = %.4f\n", om / cm);
    std::printf("calib.corner_err_p95_px.ratio = %.4f\n", o95 / c95);
    std::printf("calib.success_rate.ratio = %.4f\n", cv_ok ? static_cast<double>(ours_ok) / cv_ok : 0.0);
    std::printf("calib.fit_time_us.ratio = %.4f\n", ot / ct);
    return 0;
}

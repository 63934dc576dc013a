// Crowd tracker cost per frame with eight people walking through the picture.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "analysis/tracking/crowd_tracker.h"

int main() {
    using namespace vxr;
    CrowdTracker crowd;
    crowd.set_slots(8);
    constexpr int FRAMES = 200000;
    std::vector<CrowdDetection> dets(8);
    auto step = [&](int f) {
        for (int i = 0; i < 8; ++i) {
            const double t = f / 30.0;
            // The phase offset i makes each person sway differently, yet neighbours' x stays at
            // least about 0.07 apart: 0.1 spacing less at most 0.029 of relative sway.
            dets[static_cast<size_t>(i)] = {static_cast<float>(0.1 + 0.1 * i + 0.03 * std::sin(t + i)),
                                            static_cast<float>(0.5 + 0.2 * std::cos(t * 0.7 + i)), 0.2f,
                                            0.6f + 0.04f * static_cast<float>(i)};
        }
        crowd.feed(dets, static_cast<std::int64_t>(f) * 33);
    };
    for (int f = 0; f < 100; ++f) step(f);  // everyone acquired
    double sink = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    // Continues from frame 100 so that positions and the stamps passed to feed carry on from the
    // warm-up instead of jumping back.
    for (int f = 100; f < 100 + FRAMES; ++f) {
        step(f);
        // Summing the results, which the exit code then depends on, keeps the compiler from
        // dropping these reads; their cost is part of the figure.
        sink += crowd.aggregates().centroid_x + crowd.field_channels().occupied_volume;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    std::printf("tracking.crowd_us_per_frame = %.3f us\n", us / FRAMES);
    std::printf("tracking.crowd_present = %d people\n", crowd.count());
    return sink > 0 ? 0 : 1;
}

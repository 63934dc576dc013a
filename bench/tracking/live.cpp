// The live tracker's detection rate on a clip: the detectors alone on decoded 640x480 frames, and the
// whole stand-in (feed, analysis thread, main-thread hand-over) running in real time with its CPU share.
// Usage: bench_tracking_live CLIP [seconds]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "native/tracking_detect.h"
#include "native/tracking_live.h"
#include "platform/camera/test_camera_feed.h"

using namespace vxr;

static double cpu_sec() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CLIP [seconds]\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;

    // Frames of the clip, decoded once.
    std::vector<CameraFramePtr> frames;
    {
        FakeClock clock;
        MainQueue queue;
        TestCameraFeed feed(queue, clock, clip);
        if (!feed.set_active(true)) {
            std::fprintf(stderr, "%s\n", feed.last_error().c_str());
            return 1;
        }
        for (int i = 0; i < 60; ++i) {
            feed.process(0);
            feed.wait_idle();
            queue.drain();
            if (feed.latest()) frames.push_back(feed.latest());
            clock.advance_sec(1.0 / feed.fps());
        }
    }
    if (frames.empty()) return 1;
    std::printf("tracking.clip = %dx%d pixels\n", frames[0]->width, frames[0]->height);

    TrackingDetector detector;
    for (const char* mode : {"faces", "people"}) {
        const auto t0 = std::chrono::steady_clock::now();
        int n = 0;
        size_t boxes = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds / 2)) {
            const Image& im = frames[static_cast<size_t>(n) % frames.size()]->rgba;
            boxes += std::string(mode) == "faces" ? detector.faces(im, 480).size() : detector.people(im, 480).size();
            ++n;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("tracking.detect_%s_fps = %.1f frames/s\n", mode, n / s);
        // The clip's content decides what the rate above means: an empty scene is cheaper than a crowd.
        std::printf("tracking.detect_%s_boxes_per_frame = %.2f boxes\n", mode,
                    n ? static_cast<double>(boxes) / n : 0.0);
    }

    // The whole stand-in in real time at its default 15 Hz analysis rate.
    for (const char* mode : {"landmark", "crowd"}) {
        SystemClock clock;
        MainQueue queue;
        LiveTracking live(queue, clock, [&](const std::string&, std::string&) {
            return std::unique_ptr<CameraFeed>(std::make_unique<TestCameraFeed>(queue, clock, clip));
        });
        if (live.start(mode, "rear") != "ok") return 1;
        const double c0 = cpu_sec();
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::duration<double>(seconds)) {
            live.process(0.016);
            queue.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a 60 Hz frame loop
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpu_sec() - c0;
        std::printf("tracking.live_%s_analyses_per_sec = %.1f frames/s\n", mode, live.analyses() / wall);
        std::printf("tracking.live_%s_cpu_share = %.1f %% of one core\n", mode, 100.0 * cpu / wall);
        live.stop();
        queue.drain();
    }
    return 0;
}

// The clip library's background work on the main thread, with a library of CLIPS clips (hard links to the
// demo clips under names of their own, a tenth of them in sub-folders), the deck playing a demo clip into
// its 1920x1080 decoder and an output of 1920x1080 drawing it, frames paced at 60 per second:
//   - thumbnails: the frame's work (queue, services, render, GL finish) over RUN_SECONDS without thumbnails
//     being made, then over RUN_SECONDS while the thumbnail service makes them one after another (every
//     clip requested, none on file): p50 / p99 of each, the p99 ratio (with / without), and the main
//     thread's cost per thumbnail made: the extra frame work of the second run over the first, divided by
//     the thumbnails made in it; in ms and in full-screen 1080p textured blits measured in the same run;
//     and the main thread's own CPU time per thumbnail the same way (thumb_main_cpu_ms: what the main
//     thread itself spends, without its waits for the renderer's threads, which a loaded machine slows);
//   - rescans: the main thread's work per rescan of the folder, the synchronous scan beside the rescan
//     whose listing runs on a worker (the call, the frame that applies the listing and the end-of-frame
//     rebuild of the library; the wait for the worker is not the main thread's), at 300, 1000 and CLIPS
//     clips: medians of RESCANS each, in wall time and in the main thread's own CPU time, and the
//     microseconds per clip at each size (flat when linear); and the same with a saved order and live set
//     applied again once the listing is in, as the clip pool does after every rescan.
// `bench_library_thumbs_rescan SECONDS` (or VXR_BENCH_LIBRARY_SECS) sets another run length.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/deferred_calls.h"
#include "bench/support/pass_timer.h"
#include "core/storage.h"
#include "engine/clip_engine.h"
#include "engine/clip_library.h"
#include "engine/thumbnail_service.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"

using namespace vxr;
namespace fs = std::filesystem;

namespace {

constexpr int CLIPS = 3000;
constexpr double RUN_SECONDS = 20.0;
constexpr int RESCANS = 31;
constexpr double FRAME_SEC = 1.0 / 60.0;

using Wall = std::chrono::steady_clock;
double ms_since(Wall::time_point t0) { return std::chrono::duration<double, std::milli>(Wall::now() - t0).count(); }

// The calling thread's CPU time, ms.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5))];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? -1.0 : s / static_cast<double>(v.size());
}

// Links clips [from, to) into `dir`: clip_NNNN.mp4, every tenth in one of ten sub-folders.
bool link_clips(const fs::path& dir, int from, int to) {
    const std::vector<std::string> demo = {"vxr_loop_03.mp4", "vxr_loop_04.mp4", "vxr_loop_05.mp4",
                                           "TERRAIN_NOISE_001_loop01.mp4", "TERRAIN_NOISE_003_loop01.mp4",
                                           "POP_box_glitchtex_05_loop02.mp4", "POP_box_glitchtex_05_loop04.mp4"};
    for (int i = from; i < to; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "clip_%04d.mp4", i);
        fs::path where = i % 10 == 0 ? dir / ("sub_" + std::to_string(i / 10 % 10)) / name : dir / name;
        std::error_code ec;
        fs::create_directories(where.parent_path(), ec);
        fs::create_hard_link(fs::path(VXR_SOURCE_DIR "/demo_clips") / demo[static_cast<std::size_t>(i) % demo.size()],
                             where, ec);
        if (ec) {
            std::fprintf(stderr, "library bench: cannot link %s: %s\n", where.c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

double run_seconds(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : std::getenv("VXR_BENCH_LIBRARY_SECS");
    const double s = arg ? std::atof(arg) : RUN_SECONDS;
    return s >= 5.0 ? s : RUN_SECONDS;
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = run_seconds(argc, argv);
    auto gl = bench::open_headless_gl("library");
    if (!gl) return 1;
    const fs::path data = fs::temp_directory_path() / ("vxr_bench_library_" + std::to_string(getpid()));
    const fs::path clips = data / "clips";
    fs::create_directories(clips);
    if (!link_clips(clips, 0, 300)) return 1;

    auto blits = std::make_unique<bench::BlitReference>();
    blits->measure();
    {
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        bench::DeferredCalls deferred;
        const auto defer = deferred.defer();
        StorageOptions so;
        so.data_dir = data.string();
        so.demo_dir = (data / "no_demo").string();
        so.defer = defer;
        Storage storage(std::move(so));
        storage.start();
        ClipEngineOptions eo;
        eo.storage = &storage;
        eo.gfx = &gfx;
        eo.queue = &queue;
        eo.clock = &clock;
        eo.defer = defer;
        ClipEngine lane(eo);
        ClipLibrary library({&storage, data.string(), defer});
        library.bind(lane);
        RenderTarget output(gfx.graph(), "output", 1920, 1080);
        output.set_draw([&] {
            if (auto t = lane.active_texture()) gfx.canvas().draw_texture_rect(t, {0, 0, 1920, 1080});
        });
        ThumbnailService thumbs({&library, &storage, &gfx, &queue, &clock});
        deferred.run();

        auto frame = [&] {
            const auto t0 = Wall::now();
            queue.drain();
            lane.process(FRAME_SEC);
            thumbs.process(FRAME_SEC);
            deferred.run();
            gfx.graph().render_frame();
            glFinish();
            return ms_since(t0);
        };
        auto paced = [&](double seconds, std::vector<double>* work) {
            const auto start = Wall::now();
            auto next = start;
            while (std::chrono::duration<double>(Wall::now() - start).count() < seconds) {
                std::this_thread::sleep_until(next);
                next += std::chrono::microseconds(16'667);
                const double ms = frame();
                if (work) work->push_back(ms);
                if (Wall::now() > next) next = Wall::now();  // a late frame does not make the next ones rush
            }
        };

        // Rescans at each size: the synchronous scan, then the worker's, each with the library's rebuild.
        std::printf("# rescans: median of %d each, main thread only\n", RESCANS);
        std::vector<std::pair<int, double>> per_clip;
        std::vector<double> per_clip_cpu;
        for (int n : {300, 1000, CLIPS}) {
            if (n > 300 && !link_clips(clips, n == 1000 ? 300 : 1000, n)) return 1;
            std::vector<double> sync_ms, async_ms, async_cpu_ms, ordered_cpu_ms;
            for (int r = 0; r < RESCANS; ++r) {
                auto t0 = Wall::now();
                lane.scan();
                deferred.run();
                sync_ms.push_back(ms_since(t0));

                bool done = false;
                t0 = Wall::now();
                double c0 = thread_cpu_ms();
                lane.rescan([&] { done = true; });
                double main_ms = ms_since(t0), cpu_ms = thread_cpu_ms() - c0;
                while (!done) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the worker lists
                    t0 = Wall::now();
                    c0 = thread_cpu_ms();
                    queue.drain();
                    deferred.run();
                    main_ms += ms_since(t0);
                    cpu_ms += thread_cpu_ms() - c0;
                }
                async_ms.push_back(main_ms);
                async_cpu_ms.push_back(cpu_ms);

                // As the pool answers a rescan: its saved order (here the list reversed) and live set (every
                // other clip) applied again once the listing is in, before the library's rebuild.
                std::vector<std::string> order(lane.clips.rbegin(), lane.clips.rend()), live;
                for (std::size_t i = 0; i < order.size(); i += 2) live.push_back(order[i]);
                done = false;
                c0 = thread_cpu_ms();
                lane.rescan([&] {
                    lane.set_order(order);
                    lane.set_live(live);
                    done = true;
                });
                cpu_ms = thread_cpu_ms() - c0;
                while (!done) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    c0 = thread_cpu_ms();
                    queue.drain();
                    deferred.run();
                    cpu_ms += thread_cpu_ms() - c0;
                }
                ordered_cpu_ms.push_back(cpu_ms);
                lane.set_live({});
            }
            const double s = bench::median_of(sync_ms), a = bench::median_of(async_ms);
            const double a_cpu = bench::median_of(async_cpu_ms);
            std::printf("library.rescan_%d_sync_main_ms = %.3f ms\n", n, s);
            std::printf("library.rescan_%d_main_ms = %.3f ms\n", n, a);
            // The main thread's own CPU time over the same calls: without the time a loaded machine keeps
            // it off the CPU meanwhile.
            std::printf("library.rescan_%d_main_cpu_ms = %.3f ms\n", n, a_cpu);
            std::printf("library.rescan_%d_main_cpu_us_per_clip = %.3f us\n", n, a_cpu * 1000.0 / n);
            const double o_cpu = bench::median_of(ordered_cpu_ms);
            std::printf("library.rescan_%d_with_order_main_cpu_ms = %.3f ms (a saved order and live set applied)\n", n,
                        o_cpu);
            std::printf("library.rescan_%d_with_order_main_cpu_us_per_clip = %.3f us\n", n, o_cpu * 1000.0 / n);
            std::printf("library.rescan_%d_main.ratio = %.3f (worker's over synchronous)\n", n, a / s);
            std::printf("library.rescan_%d_main_us_per_clip = %.3f us\n", n, a * 1000.0 / n);
            std::printf("library.rescan_%d_sync_main_us_per_clip = %.3f us\n", n, s * 1000.0 / n);
            per_clip.push_back({n, a * 1000.0 / n});
            per_clip_cpu.push_back(a_cpu * 1000.0 / n);
        }
        std::printf("library.rescan_per_clip_%d_over_300.ratio = %.3f (1 when linear)\n", CLIPS,
                    per_clip.back().second / per_clip.front().second);
        std::printf("library.rescan_cpu_per_clip_%d_over_300.ratio = %.3f (1 when linear)\n", CLIPS,
                    per_clip_cpu.back() / per_clip_cpu.front());

        // Thumbnails: a run without, then one while they are made.
        paced(2.0, nullptr);  // the deck's clip is up
        std::vector<double> without, with;
        blits->measure();
        double cpu0 = thread_cpu_ms();
        paced(secs, &without);
        const double cpu_without = thread_cpu_ms() - cpu0;
        blits->measure();
        thumbs.request_all();
        const int made0 = thumbs.generated_count();
        cpu0 = thread_cpu_ms();
        paced(secs, &with);
        const double cpu_with = thread_cpu_ms() - cpu0;
        const int made = thumbs.generated_count() - made0;
        blits->measure();
        const double blit = blits->median();
        const double extra_ms = (mean(with) - mean(without)) * static_cast<double>(with.size());
        std::printf("library.blit_1080_ms = %.3f ms\n", blit);
        std::printf("library.thumbs_made = %d (in %.0f s, %zu frames)\n", made, secs, with.size());
        std::printf("library.frame_work_ms_p50_without_thumbs = %.2f ms\n", percentile(without, 50));
        std::printf("library.frame_work_ms_p99_without_thumbs = %.2f ms\n", percentile(without, 99));
        std::printf("library.frame_work_ms_p50_with_thumbs = %.2f ms\n", percentile(with, 50));
        std::printf("library.frame_work_ms_p99_with_thumbs = %.2f ms\n", percentile(with, 99));
        std::printf("library.frame_work_ms_max_with_thumbs = %.2f ms\n", *std::max_element(with.begin(), with.end()));
        std::printf("library.frame_work_p99_with_thumbs.ratio = %.3f (over without)\n",
                    percentile(with, 99) / percentile(without, 99));
        if (made > 0) {
            std::printf("library.thumb_main_ms = %.3f ms (the extra frame work per thumbnail made)\n", extra_ms / made);
            std::printf("library.thumb_main_blits = %.2f\n", extra_ms / made / blit);
            // The run without, scaled to the frames of the run with.
            const double cpu_extra =
                cpu_with - cpu_without * static_cast<double>(with.size()) / static_cast<double>(without.size());
            std::printf("library.thumb_main_cpu_ms = %.3f ms (the main thread's extra CPU time per thumbnail made)\n",
                        cpu_extra / made);
        }
    }
    std::printf("# on %s; %d clips (hard links to the demo clips)\n", gl->renderer().c_str(), CLIPS);
    std::error_code ec;
    fs::remove_all(data, ec);
    return 0;
}

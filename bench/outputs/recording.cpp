// What recording costs the show: the in-process app headless (demo clips on air, the interface drawn into
// an offscreen screen of 1280x720 as the window would show it), the work of a frame (services, scene,
// render, the recorder's GPU read-back and hand-over, GL finish) while no take runs and while one runs,
// in alternating phases of the same run so both see the same machine. The encoding runs on the recorder's
// own thread; its cost to the frame is what this shows. Also the frames the recorder had to drop.
//   outputs.recording.frame_ms            = the mean frame work without a take
//   outputs.recording.frame_ms_recording  = the mean frame work during takes
//   outputs.recording.frame_ms.ratio      = recording / not (1 = free)
// `bench_outputs_recording SECONDS` sets each phase's length (default 8 s; 4 phases).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "native/answer_fields.h"
#include "native/presentation.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "bench/support/app_bench.h"
#include "bench/support/gl_bench.h"

int main(int argc, char** argv) {
    using namespace vxr;
    const double phase_sec = argc > 1 && std::atof(argv[1]) >= 2.0 ? std::atof(argv[1]) : 8.0;
    auto gl = vxr::bench::open_headless_gl("recording");
    if (!gl) return 1;
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("vxr_bench_rec_" + std::to_string(getpid()));
    fs::create_directories(data);
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[rec]\naudio = false\n";
    double sums[2] = {0, 0};
    long counts[2] = {0, 0};
    std::string last_stats;
    {
        bench::PacedApp paced(data, [&](ShowAppEnv& env) { env.recordings_dir = data / "recordings"; });
        auto& app = paced.app;
        FrameLoop& loop = paced.loop;
        ShowController& show = app->controller();
        auto run = [&](double sec, int slot) {
            const auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < sec) {
                paced.wait_for_frame();
                const auto w0 = std::chrono::steady_clock::now();
                loop.tick();
                glFinish();
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
                // The first second of a phase settles (decoders, the encoder's start).
                if (slot >= 0 && std::chrono::duration<double>(w0 - t0).count() > 1.0) {
                    sums[slot] += ms;
                    ++counts[slot];
                }
            }
        };
        run(3.0, -1);  // the clips come on air, the splash goes
        for (int round = 0; round < 2; ++round) {
            run(phase_sec, 0);
            show.nav().press(NavCellId::REC);
            if (!show.recording().active()) {
                std::fprintf(stderr, "recording bench: the take did not start: %s\n", show.status().text().c_str());
                return 1;
            }
            run(phase_sec, 1);
            last_stats = app->presentation().getRecorderStats();
            show.nav().press(NavCellId::REC);
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    const double off = counts[0] ? sums[0] / counts[0] : -1.0;
    const double on = counts[1] ? sums[1] / counts[1] : -1.0;
    const std::vector<std::string> f = split_fields(last_stats);
    std::printf("outputs.recording.frame_ms = %.2f ms\n", off);
    std::printf("outputs.recording.frame_ms_recording = %.2f ms\n", on);
    std::printf("outputs.recording.frame_ms.ratio = %.3f\n", off > 0 ? on / off : -1.0);
    std::printf("outputs.recording.frames_encoded = %s frames (last take)\n", f.size() > 2 ? f[2].c_str() : "?");
    std::printf("outputs.recording.frames_dropped = %s frames (last take)\n", f.size() > 5 ? f[5].c_str() : "?");
    std::printf("# frame work with and without a take, %ld and %ld frames, phases of %.0f s\n", counts[1], counts[0],
                phase_sec);
    return 0;
}

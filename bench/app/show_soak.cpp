// The show headless at each render quality with its own soak run on, the interface drawn into an
// offscreen screen of 1280x720 as the window would show it, frames paced at 60 per second as on a
// display. Figures per quality:
//   frame_ms_p50 / _p99: the frame-time log's own percentiles (the soak run's summary; paced, so 16.7 ms
//                        means the frame rate held),
//   frame_work_ms_p50 / _p99: the work of a frame (services, scene, render and GL finish) without the wait,
//   controller_step_us: the controller's per-frame step on its thread's CPU clock (no GL, no decoding):
//                       the mean over the whole run, and _p99 / _max over the frames after the warm-up,
//                       each against the 1 ms budget (.ratio = figure / 1000 us; under 1 is within it).
// Each quality runs RUN_SECONDS of wall time; `bench_app_show_soak SECONDS` (or VXR_BENCH_APP_SECS) sets
// another length, at least 12 s so the run outlasts the log's 5 s warm-up.
#include <algorithm>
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
#include "core/config_file.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"

namespace {

constexpr double RUN_SECONDS = 60.0;
const char* QUALITY_KEYS[] = {"full", "half", "fast"};

double summary_value(const std::filesystem::path& dir, const std::string& run, const std::string& key) {
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("s4_" + run + "_", 0) != 0) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::string want = "# " + key + "=";
            if (line.rfind(want, 0) == 0) return std::atof(line.substr(want.size()).c_str());
        }
    }
    return -1.0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double run_seconds(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : std::getenv("VXR_BENCH_APP_SECS");
    double s = arg ? std::atof(arg) : RUN_SECONDS;
    return s >= 12.0 ? s : RUN_SECONDS;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vxr;
    const double secs = run_seconds(argc, argv);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    std::string err;
    auto gl = GlContext::create_headless(&err);
    if (!gl) {
        std::fprintf(stderr, "no headless GL: %s\n", err.c_str());
        return 1;
    }
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_app_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    struct Row {
        double p50, p99, work50, work99, step_us, step_p99, step_max;
    };
    Row rows[3];
    for (int q = 0; q < 3; ++q) {
        std::string run = std::string("bench_") + QUALITY_KEYS[q];
        {
            SectionedConfigFile f;
            f.load((data / "settings.cfg").string());
            f.set("deck", "quality", static_cast<std::int64_t>(q));
            f.set("help", "tour_seen", true);
            f.set("perf", "s4_run", run);
            f.set("perf", "s4_secs", std::max(10.0, secs - 1.0));
            f.set("perf", "s4_delay", 0.0);
            f.save((data / "settings.cfg").string());
        }
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        // The window's picture: the interface layer (the preview under the chrome) into a screen-sized target.
        RenderTarget screen(gfx.graph(), "Screen", 1280, 720);
        screen.set_update_mode(UpdateMode::ALWAYS);
        screen.set_draw([&] { tree.draw(gfx.canvas()); });
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, VXR_SOURCE_DIR "/demo_clips",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
        std::uint64_t frames = 0;
        std::int64_t step_usec = 0;
        std::vector<double> work_ms;
        std::vector<double> step_us;  // the controller's step, frame by frame
        {
            auto app = ShowApp::build(env);
            screen.add_dependency(&app->output_world());  // the preview samples this frame's picture
            auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < secs + 1.0) {
                auto wait = loop.usec_until_next_frame();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
                auto w0 = std::chrono::steady_clock::now();
                std::int64_t s0 = app->controller().step_usec_total();
                loop.tick();
                double step = static_cast<double>(app->controller().step_usec_total() - s0);
                glFinish();
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
                if (std::chrono::duration<double>(w0 - t0).count() > 5.0) {  // after warm-up
                    work_ms.push_back(ms);
                    step_us.push_back(step);
                }
            }
            frames = app->controller().frames();
            step_usec = app->controller().step_usec_total();
            screen.remove_dependency(&app->output_world());
            app.reset();
            while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        }
        rows[q] = {summary_value(data, run, "p50.0_ms"), summary_value(data, run, "p99.0_ms"),
                   percentile(work_ms, 50.0), percentile(work_ms, 99.0),
                   frames ? static_cast<double>(step_usec) / static_cast<double>(frames) : -1.0,
                   percentile(step_us, 99.0),
                   step_us.empty() ? -1.0 : *std::max_element(step_us.begin(), step_us.end())};
    }
    for (int q = 0; q < 3; ++q) {
        const char* k = QUALITY_KEYS[q];
        std::printf("app.%s_frame_ms_p50 = %.2f ms\n", k, rows[q].p50);
        std::printf("app.%s_frame_ms_p99 = %.2f ms\n", k, rows[q].p99);
        std::printf("app.%s_frame_work_ms_p50 = %.2f ms\n", k, rows[q].work50);
        std::printf("app.%s_frame_work_ms_p99 = %.2f ms\n", k, rows[q].work99);
        std::printf("app.%s_controller_step_us = %.1f us\n", k, rows[q].step_us);
        std::printf("app.%s_controller_step_us_p99 = %.1f us\n", k, rows[q].step_p99);
        std::printf("app.%s_controller_step_us_max = %.1f us\n", k, rows[q].step_max);
        std::printf("app.%s_controller_step_us.ratio = %.3f\n", k, rows[q].step_us / 1000.0);
        std::printf("app.%s_controller_step_us_p99.ratio = %.3f\n", k, rows[q].step_p99 / 1000.0);
        std::printf("app.%s_controller_step_us_max.ratio = %.3f\n", k, rows[q].step_max / 1000.0);
    }
    std::printf("\n%-6s %10s %10s %12s %12s %14s %14s %14s  (%.0f s per quality; controller budget 1000 us)\n",
                "", "frame p50", "frame p99", "work p50", "work p99", "ctrl mean", "ctrl p99", "ctrl max", secs);
    for (int q = 0; q < 3; ++q) {
        std::printf("%-6s %8.2fms %8.2fms %10.2fms %10.2fms %12.1fus %12.1fus %12.1fus\n", QUALITY_KEYS[q],
                    rows[q].p50, rows[q].p99, rows[q].work50, rows[q].work99, rows[q].step_us, rows[q].step_p99,
                    rows[q].step_max);
    }
    std::filesystem::remove_all(data);
    return 0;
}

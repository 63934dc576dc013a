// The show headless at each render quality with its own soak run on: the frame-time log's median and
// 99th percentile, and the controller's own per-frame step time (no GL, no decoding). Each quality runs
// RUN_SECONDS of wall time (a constant: lower it while developing).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/show_app.h"
#include "controller/engine_adapters.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/os/log.h"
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
            if (line.rfind(want, 0) == 0) return std::stod(line.substr(want.size()));
        }
    }
    return -1.0;
}

}  // namespace

int main() {
    using namespace vxr;
    setenv("EGL_PLATFORM", "surfaceless", 0);
    std::string err;
    auto gl = GlContext::create_headless(&err);
    if (!gl) {
        std::fprintf(stderr, "no headless GL: %s\n", err.c_str());
        return 1;
    }
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_app_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    for (int q = 0; q < 3; ++q) {
        std::string run = std::string("bench_") + QUALITY_KEYS[q];
        {
            SectionedConfigFile f;
            f.load((data / "settings.cfg").string());
            f.set("deck", "quality", static_cast<std::int64_t>(q));
            f.set("perf", "s4_run", run);
            f.set("perf", "s4_secs", std::max(10.0, RUN_SECONDS - 1.0));
            f.set("perf", "s4_delay", 0.0);
            f.save((data / "settings.cfg").string());
        }
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, VXR_SOURCE_DIR "/demo_clips",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
        std::uint64_t frames = 0;
        std::int64_t step_usec = 0;
        {
            auto app = ShowApp::build(env);
            auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < RUN_SECONDS + 1.0) {
                auto wait = loop.usec_until_next_frame();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
                loop.tick();
                glFinish();
            }
            frames = app->controller().frames();
            step_usec = app->controller().step_usec_total();
            app.reset();
            while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        }
        std::printf("app.%s_frame_ms_p50 = %.2f ms\n", QUALITY_KEYS[q], summary_value(data, run, "p50.0_ms"));
        std::printf("app.%s_frame_ms_p99 = %.2f ms\n", QUALITY_KEYS[q], summary_value(data, run, "p99.0_ms"));
        std::printf("app.%s_controller_step_us = %.1f us\n", QUALITY_KEYS[q],
                    frames ? static_cast<double>(step_usec) / frames : -1.0);
    }
    std::filesystem::remove_all(data);
    return 0;
}

// The LED panel's frame rate held against the rate asked, from the running show's frame loop: the app
// headless, frames paced at 60 per second as on a display, the panel switched on through its own row, a
// stand-in panel on loopback counting the whole frames (PUSH) it receives. Two configurations: "window",
// the interface drawn into an offscreen 1280x720 screen as a window would show it, and "bare", the show
// without the interface drawn (a lighter frame, so rates below the loop's own can be seen held). Per
// configuration, with the panel off first and then per asked rate with the deck (DECK, downscaled on the
// GPU) and the Life source (LIFE, read directly):
//   ddp_<conf>_off_loop_fps                     the show's frame rate with the panel off,
//   ddp_<conf>_<source>_held_fps_<asked>        frames the panel received per second of wall time,
//   ddp_<conf>_<source>_held_fps_<asked>.ratio  held / asked (1 = the rate held),
//   ddp_<conf>_<source>_loop_fps_<asked>        the show's frame rate meanwhile (no more can be sent),
//   ddp_<conf>_<source>_loop_fps_<asked>.ratio  that against the rate with the panel off (the output's cost),
//   ddp_<conf>_<source>_held_of_ceiling_<asked>.ratio  held / min(asked, loop fps): 1 = every frame the
//                                               show could send at that rate went out.
// Each phase runs PHASE_SECONDS of wall time after one second to settle; `bench_outputs_ddp SECONDS` (or
// VXR_BENCH_DDP_SECS) sets another length.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "app/show_app.h"
#include "controller/outputs/led_panel.h"
#include "controller/show_controller.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "tests/net/ddp/panel_listener.h"
#include "bench/support/app_bench.h"
#include "bench/support/gl_bench.h"

namespace {

constexpr double PHASE_SECONDS = 8.0;
constexpr double SETTLE_SECONDS = 1.0;
constexpr int ASKED[] = {15, 30, 60};

double phase_seconds(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : std::getenv("VXR_BENCH_DDP_SECS");
    double s = arg ? std::atof(arg) : PHASE_SECONDS;
    return s >= 2.0 ? s : PHASE_SECONDS;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vxr;
    const double secs = phase_seconds(argc, argv);
    auto gl = vxr::bench::open_headless_gl("ddp");
    if (!gl) return 1;
    test::PanelListener panel;
    if (!panel.ok()) {
        std::fprintf(stderr, "no loopback socket for the panel\n");
        return 1;
    }
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_ddp_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[ddp]\nenabled = false\ntarget_ip = \"127.0.0.1\"\n";

    struct Row {
        const char* conf;
        const char* source;
        int asked;
        double held, loop_fps, off_fps;
    };
    std::vector<Row> rows;
    std::vector<std::pair<const char*, double>> off;
    for (const bool window : {true, false}) {
        const char* conf = window ? "window" : "bare";
        bench::PacedApp paced(
            data,
            [&](ShowAppEnv& env) {
                env.ddp_port = panel.port();
                env.ddp_bind_ip = "127.0.0.1";
            },
            window);
        auto& app = paced.app;
        FrameLoop& loop = paced.loop;
        LedPanel& led = *app->controller().led_panel();
        auto run = [&](double wall_sec) {
            panel.drain();
            panel.frames.clear();
            const std::uint64_t loop0 = loop.frames();
            const auto t0 = std::chrono::steady_clock::now();
            double elapsed = 0;
            while ((elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) < wall_sec) {
                paced.wait_for_frame();
                loop.tick();
                glFinish();
                panel.drain();
            }
            panel.drain(50);
            return std::pair{static_cast<double>(panel.frames.size()) / elapsed,
                             static_cast<double>(loop.frames() - loop0) / elapsed};
        };
        run(SETTLE_SECONDS);
        const double off_fps = run(secs).second;
        off.emplace_back(conf, off_fps);
        led.enabled_toggle()->set_pressed(true);
        for (const char* source : {"deck", "life"}) {
            if (std::string(source) == "life") led.cycle_ddp_source();
            for (int asked : ASKED) {
                led.set_send_fps(asked);
                run(SETTLE_SECONDS);
                auto [held, loop_fps] = run(secs);
                rows.push_back({conf, source, asked, held, loop_fps, off_fps});
            }
        }
    }
    std::filesystem::remove_all(data);
    for (const auto& [conf, fps] : off) std::printf("outputs.ddp_%s_off_loop_fps = %.2f fps\n", conf, fps);
    for (const Row& r : rows) {
        const std::string n = std::string("outputs.ddp_") + r.conf + "_" + r.source;
        std::printf("%s_held_fps_%d = %.2f fps\n", n.c_str(), r.asked, r.held);
        std::printf("%s_held_fps_%d.ratio = %.3f\n", n.c_str(), r.asked, r.held / r.asked);
        std::printf("%s_loop_fps_%d = %.2f fps\n", n.c_str(), r.asked, r.loop_fps);
        std::printf("%s_loop_fps_%d.ratio = %.3f\n", n.c_str(), r.asked, r.loop_fps / r.off_fps);
        std::printf("%s_held_of_ceiling_%d.ratio = %.3f\n", n.c_str(), r.asked,
                    r.held / std::min<double>(r.asked, r.loop_fps));
    }
    std::printf("\n%-7s %-5s %6s %9s %11s %9s %9s\n", "conf", "src", "asked", "held fps", "held/asked", "loop fps",
                "off fps");
    for (const Row& r : rows)
        std::printf("%-7s %-5s %6d %9.2f %11.3f %9.2f %9.2f\n", r.conf, r.source, r.asked, r.held, r.held / r.asked,
                    r.loop_fps, r.off_fps);
    return 0;
}

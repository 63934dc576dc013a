// The LED panel's frame rate held against the rate asked, from the running show: the app headless with
// the interface drawn into an offscreen 1280x720 screen as a window would show it, frames paced at 60 per
// second as on a display, the panel on through its own row, a stand-in panel on loopback counting the
// whole frames (PUSH) it receives. Per asked rate, with the deck (DECK, downscaled on the GPU) and then
// the Life source (LIFE, read directly):
//   ddp_<source>_held_fps_<asked>        frames the panel received per second of wall time,
//   ddp_<source>_held_fps_<asked>.ratio  held / asked (1 = the rate held),
//   ddp_<source>_loop_fps_<asked>        the show's own frame rate meanwhile (the ceiling of any DDP rate).
// Each phase runs PHASE_SECONDS of wall time after one second to settle; `bench_outputs_ddp SECONDS` (or
// VXR_BENCH_DDP_SECS) sets another length.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "app/show_app.h"
#include "controller/led_panel.h"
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
    setenv("EGL_PLATFORM", "surfaceless", 0);
    std::string err;
    auto gl = GlContext::create_headless(&err);
    if (!gl) {
        std::fprintf(stderr, "no headless GL: %s\n", err.c_str());
        return 1;
    }
    test::PanelListener panel;
    if (!panel.ok()) {
        std::fprintf(stderr, "no loopback socket for the panel\n");
        return 1;
    }
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_ddp_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[ddp]\nenabled = false\ntarget_ip = \"127.0.0.1\"\n";

    struct Row {
        const char* source;
        int asked;
        double held, loop_fps;
    };
    std::vector<Row> rows;
    {
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        RenderTarget screen(gfx.graph(), "Screen", 1280, 720);
        screen.set_update_mode(UpdateMode::ALWAYS);
        screen.set_draw([&] { tree.draw(gfx.canvas()); });
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, VXR_SOURCE_DIR "/demo_clips",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
        env.ddp_port = panel.port();
        env.ddp_bind_ip = "127.0.0.1";
        {
            auto app = ShowApp::build(env);
            screen.add_dependency(&app->output_world());
            LedPanel& led = *app->controller().led_panel();
            led.enabled_toggle()->set_pressed(true);
            auto run = [&](double wall_sec, bool count) {
                const std::size_t frames0 = panel.frames.size();
                const std::uint64_t loop0 = loop.frames();
                const auto t0 = std::chrono::steady_clock::now();
                double elapsed = 0;
                while ((elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) < wall_sec) {
                    auto wait = loop.usec_until_next_frame();
                    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
                    loop.tick();
                    glFinish();
                    panel.drain();
                }
                panel.drain(50);
                if (!count) return std::pair{0.0, 0.0};
                return std::pair{static_cast<double>(panel.frames.size() - frames0) / elapsed,
                                 static_cast<double>(loop.frames() - loop0) / elapsed};
            };
            for (const char* source : {"deck", "life"}) {
                if (std::string(source) == "life") led.cycle_ddp_source();
                for (int asked : ASKED) {
                    led.set_send_fps(asked);
                    run(SETTLE_SECONDS, false);
                    panel.frames.clear();
                    auto [held, loop_fps] = run(secs, true);
                    rows.push_back({source, asked, held, loop_fps});
                }
            }
            screen.remove_dependency(&app->output_world());
            app.reset();
            while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        }
    }
    std::filesystem::remove_all(data);
    for (const Row& r : rows) {
        std::printf("outputs.ddp_%s_held_fps_%d = %.2f fps\n", r.source, r.asked, r.held);
        std::printf("outputs.ddp_%s_held_fps_%d.ratio = %.3f\n", r.source, r.asked, r.held / r.asked);
        std::printf("outputs.ddp_%s_loop_fps_%d = %.2f fps\n", r.source, r.asked, r.loop_fps);
    }
    std::printf("\n%-6s %6s %10s %8s %10s\n", "source", "asked", "held fps", "held/asked", "loop fps");
    for (const Row& r : rows)
        std::printf("%-6s %6d %10.2f %8.3f %10.2f\n", r.source, r.asked, r.held, r.held / r.asked, r.loop_fps);
    return 0;
}

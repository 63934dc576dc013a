// The editors' cost in the running show, headless, the interface drawn into an offscreen screen of
// 1280x720 as the window would show it, the test grid on. Figures:
//   frame_ms_closed_p50 / frame_ms_open_p50: the work of a frame (services, scene, render, GL finish)
//                        with the editor closed and open (mesh 8x8, so the most lines and handles);
//   frame_ms_open.ratio: open over closed (the reference is the same show without the editor open);
//   frame_ms_regions_open_p50 / .ratio: the same with the region editor open instead (its overlay and
//                        the projector guides on the output);
//   drag_latency_frames: frames from a pointer event that moves a corner to the output picture showing
//                        the corner there (read back), the mean over several drags; 1 means the next frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/mask_editor.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/quad_warp.h"
#include "mapping/warp_editor.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "bench/support/gl_bench.h"

namespace {

constexpr int WARM = 30;
constexpr int FRAMES = 240;
constexpr int DRAGS = 8;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Whether the test grid's green shows within a few px of `at` in the output picture.
bool green_near(const vxr::Image& img, vxr::Vec2 at) {
    for (int y = static_cast<int>(at.y) - 4; y <= static_cast<int>(at.y) + 4; ++y)
        for (int x = static_cast<int>(at.x) - 4; x <= static_cast<int>(at.x) + 4; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            if (p[1] > 120 && p[0] < 90) return true;
        }
    return false;
}

}  // namespace

int main() {
    using namespace vxr;
    auto gl = vxr::bench::open_headless_gl("editors");
    if (!gl) return 1;
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_editors_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    {
        SectionedConfigFile f;
        f.set("help", "tour_seen", true);
        f.save((data / "settings.cfg").string());
    }
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop(clock, queue, tree);
    RenderTarget screen(gfx.graph(), "Screen", 1280, 720);
    screen.set_update_mode(UpdateMode::ALWAYS);
    screen.set_draw([&] { tree.draw(gfx.canvas()); });
    loop.set_render([&gfx] { gfx.graph().render_frame(); });
    ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, data / "no_demo",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
    env.thermal_root = data / "no-thermal-zones";
    double closed_p50 = 0, open_p50 = 0, latency = 0, regions_p50 = 0;
    {
        auto app = ShowApp::build(env);
        screen.add_dependency(&app->output_world());
        auto tick = [&] {
            clock.advance_usec(16'667);
            auto t0 = std::chrono::steady_clock::now();
            loop.tick();
            glFinish();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        };
        auto dispatch = [&](InputType type, Vec2 window, bool pressed, std::uint8_t mask) {
            InputEvent e;
            e.type = type;
            e.position = {window.x, window.y};
            e.button = MouseButton::LEFT;
            e.pressed = pressed;
            e.button_mask = mask;
            tree.dispatch_input(e);
        };
        auto window_of = [&](Vec2 out) {
            return app->ui_layer()->to_window(app->controller().output_to_screen().apply(out));
        };
        for (int i = 0; i < 5; ++i) tick();
        dispatch(InputType::MOUSE_BUTTON, {640, 360}, true, BUTTON_MASK_LEFT);  // the splash ends on a tap
        dispatch(InputType::MOUSE_BUTTON, {640, 360}, false, 0);
        for (int i = 0; i < 200 && app->controller().splash(); ++i) tick();

        WarpEditor& ed = *app->editors().warp_editor();
        std::vector<double> closed, open;
        for (int i = 0; i < WARM + FRAMES; ++i) {
            double ms = tick();
            if (i >= WARM) closed.push_back(ms);
        }
        InputEvent w;
        w.type = InputType::KEY;
        w.key = 'w';
        w.pressed = true;
        tree.dispatch_input(w);
        ed.bar_button(WarpEditor::Bar::GRID)->activate();
        for (int k = 0; k < 5; ++k) ed.bar_button(WarpEditor::Bar::DENSITY)->activate();  // 4x4 .. 8x8
        for (int i = 0; i < WARM + FRAMES; ++i) {
            double ms = tick();
            if (i >= WARM) open.push_back(ms);
        }
        closed_p50 = percentile(closed, 50);
        open_p50 = percentile(open, 50);

        // Drags of the TL corner, each one step; frames until the output shows it.
        ed.bar_button(WarpEditor::Bar::MODE)->activate();  // quad again: one corner, a clean edge
        tick();
        int total = 0;
        Vec2 at = app->output_warp().corners()[0];
        for (int d = 0; d < DRAGS; ++d) {
            const Vec2 to{120.0f + 40.0f * static_cast<float>(d), 90.0f + 25.0f * static_cast<float>(d)};
            dispatch(InputType::MOUSE_BUTTON, window_of(at), true, BUTTON_MASK_LEFT);
            dispatch(InputType::MOUSE_MOTION, window_of(to), false, BUTTON_MASK_LEFT);
            int frames = 0;
            while (frames < 10) {
                tick();
                ++frames;
                if (green_near(read_back(*app->output_world().texture()), to)) break;
            }
            dispatch(InputType::MOUSE_BUTTON, window_of(to), false, 0);
            total += frames;
            at = app->output_warp().corners()[0];
        }
        latency = static_cast<double>(total) / DRAGS;

        // The region editor open over the same show (its overlay and the projector guides).
        app->controller().on_back_requested();
        for (int i = 0; i < 5; ++i) tick();
        std::vector<double> regions;
        if (MaskEditor* masks = app->controller().mask_editor()) {
            masks->enter();
            for (int i = 0; i < WARM + FRAMES; ++i) {
                double ms = tick();
                if (i >= WARM) regions.push_back(ms);
            }
        }
        regions_p50 = percentile(regions, 50);
        screen.remove_dependency(&app->output_world());
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    std::filesystem::remove_all(data);
    std::printf("editors.frame_ms_closed_p50 = %.2f ms\n", closed_p50);
    std::printf("editors.frame_ms_open_p50 = %.2f ms\n", open_p50);
    std::printf("editors.frame_ms_open.ratio = %.3f\n", closed_p50 > 0 ? open_p50 / closed_p50 : -1.0);
    std::printf("editors.frame_ms_regions_open_p50 = %.2f ms\n", regions_p50);
    std::printf("editors.frame_ms_regions_open.ratio = %.3f\n", closed_p50 > 0 ? regions_p50 / closed_p50 : -1.0);
    std::printf("editors.drag_latency_frames = %.2f frames\n", latency);
    return 0;
}

#pragma once
// The show as the app benchmarks run it: headless on the wall clock, frames paced at 60 a second as on a
// display, the interface drawn into an offscreen 1280x720 "Screen" as the window would show it (the
// preview samples the frame's output picture). The app and the tree's nodes go before the rest.
//
//   bench::PacedApp run(data, [&](ShowAppEnv& env) { env.ddp_port = port; });
//   run.wait_for_frame(); run.loop.tick(); glFinish();
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/show_app.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"

namespace vxr::bench {

struct PacedApp {
    GfxDevice gfx{VXR_SOURCE_DIR "/shaders"};
    SystemClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    RenderTarget screen{gfx.graph(), "Screen", 1280, 720};
    std::unique_ptr<ShowApp> app;

    // `window` false leaves the window's picture undrawn (a show without its interface on screen).
    PacedApp(const std::filesystem::path& data, const std::function<void(ShowAppEnv&)>& adjust = {},
             bool window = true) {
        screen.set_update_mode(window ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
        screen.set_draw([this] { tree.draw(gfx.canvas()); });
        loop.set_render([this] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, VXR_SOURCE_DIR "/demo_clips",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
        if (adjust) adjust(env);
        app = ShowApp::build(env);
        screen.add_dependency(&app->output_world());
    }
    ~PacedApp() {
        screen.remove_dependency(&app->output_world());
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    PacedApp(const PacedApp&) = delete;
    PacedApp& operator=(const PacedApp&) = delete;

    // Sleeps until the frame loop's next frame is due.
    void wait_for_frame() {
        auto wait = loop.usec_until_next_frame();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
};

}  // namespace vxr::bench

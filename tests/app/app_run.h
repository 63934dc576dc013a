#pragma once
// The in-process app on a fake clock for a GL test: the scene tree, the frame loop rendering the device's
// graph each tick, and the app built on them from `test::app_env` (which `adjust` may change first). The
// app and the tree's nodes go before the run does, so nothing draws with a device that has gone.
//
//   test::AppRun run(*gfx, data.path());
//   ASSERT_TRUE(run.until([&] { return run.show().splash() == nullptr; }));
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "platform/gfx/gfx_device.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"

namespace vxr::test {

struct AppRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    AppRun(GfxDevice& gfx, const std::filesystem::path& data, const std::function<void(ShowAppEnv&)>& adjust = {}) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = app_env(gfx, tree, queue, loop, clock, data);
        if (adjust) adjust(env);
        app = ShowApp::build(env);
    }
    ~AppRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frame(std::int64_t usec = 33'333) {
        clock.advance_usec(usec);
        loop.tick();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool until(const std::function<bool()>& done) {
        return step_until([&] { frame(); }, done);
    }
    ShowController& show() { return app->controller(); }
};

}  // namespace vxr::test

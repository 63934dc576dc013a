// vxr: builds the runtime, then the show on it, and runs the frame loop until asked to close.
#include <filesystem>

#include "app/runtime.h"
#include "app/show_app.h"
#include "controller/show_controller.h"
#include "platform/gfx/display_window.h"
#include "platform/gfx/font.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"

int main() {
    auto runtime = vxr::Runtime::open("VXR");
    if (!runtime) return 1;
    std::filesystem::path data = vxr::data_folder(vxr::system_env());
    if (!vxr::ensure_private_folder(data)) return 1;

    vxr::ShowAppEnv env;
    env.gfx = &runtime->gfx();
    env.tree = &runtime->tree();
    env.queue = &runtime->main_queue();
    env.loop = &runtime->loop();
    env.clock = &runtime->clock();
    env.data_dir = data;
    env.demo_dir = VXR_SOURCE_DIR "/demo_clips";
    env.font_path = vxr::interface_font_path();
    vxr::Runtime* rt = runtime.get();
    env.screen_size = [rt] { return rt->view_size(); };
    // The presentation display's monitors, as the window system lists them.
    env.displays = [] { return vxr::sdl_display_list(); };
    auto show = vxr::ShowApp::build(env);
    vxr::ShowController* controller = &show->controller();
    runtime->pump().app_event.connect([controller](vxr::AppEvent ev) {
        if (ev == vxr::AppEvent::PAUSE) controller->on_pause();
        if (ev == vxr::AppEvent::RESUME) controller->on_resume();
        if (ev == vxr::AppEvent::CLOSE) controller->on_close();
    });
    int rc = runtime->run();
    show.reset();  // settings written, the scene's objects before the runtime's device
    return rc;
}

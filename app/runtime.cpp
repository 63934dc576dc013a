#include "app/runtime.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <thread>

#include "platform/os/log.h"

namespace vxr {

std::unique_ptr<Runtime> Runtime::open(const std::string& title) {
    std::unique_ptr<Runtime> rt(new Runtime());
    std::string error;
    rt->_window = SdlGlWindow::open(title.c_str(), 1280, 720, &error, true);
    if (!rt->_window) {
        log_line("app", "cannot open a GL ES 3.0 window: %s", error.c_str());
        return nullptr;
    }
    // Pace frames by the display where it can; the offscreen driver has none, so the loop's cap does it.
    SDL_GL_SetSwapInterval(1);
    rt->_gfx = std::make_unique<GfxDevice>(VXR_SOURCE_DIR "/shaders");
    if (!rt->_pump.init()) return nullptr;
    rt->_pump.set_main_window(SDL_GetWindowID(rt->_window->window()));
    rt->_take_view_size();  // the show is laid out for the size the window opened at
    rt->_pump.input_event.connect([tree = &rt->_tree](InputEvent ev) { tree->dispatch_input(ev); });
    Runtime* self = rt.get();
    rt->_pump.app_event.connect([self](AppEvent ev) {
        if (ev == AppEvent::CLOSE) self->request_close();
        if (ev == AppEvent::RESUME) self->_loop.reset_clock();
    });
    rt->_gfx->graph().set_screen_draw([self] { self->_render(); });
    // The window's picture goes out before the presentation display draws its own window.
    rt->_gfx->graph().set_screen_present([self] { self->_window->context().swap_buffers(); });
    rt->_loop.set_render([self] {
        // The window's size goes to the backend before the graph renders: it skips a screen of size zero.
        self->_take_view_size();
        self->_gfx->graph().render_frame();
    });
    log_line("app", "GL renderer: %s", rt->_window->context().renderer().c_str());
    return rt;
}

Runtime::~Runtime() {
    // Scene nodes and render targets go before the device and the context they draw with.
    while (_tree.root().child_count() > 0) _tree.root().remove_child(_tree.root().child(0));
    _gfx.reset();
    _window.reset();
}

void Runtime::_take_view_size() {
    int w = 0, h = 0;
    _window->drawable_size(&w, &h);
    _gfx->backend().set_screen_size(w, h);
    _pump.set_view_size(w, h);
    _view_size = {static_cast<float>(w), static_cast<float>(h)};
}

void Runtime::_render() {
    _tree.draw(_gfx->canvas());
}

int Runtime::run() {
    int refresh = 60;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
    _loop.set_max_fps(refresh);
    log_line("app", "running at up to %d fps", refresh);
    while (_running) {
        _pump.poll();
        if (!_running) break;
        std::int64_t wait = _loop.usec_until_next_frame();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(std::min<std::int64_t>(wait, 50'000)));
        if (_loop.usec_until_next_frame() > 0) continue;
        _loop.tick();
        if (_loop.frames() == 1) log_line("app", "first frame drawn");
    }
    log_line("app", "closing after %llu frames", static_cast<unsigned long long>(_loop.frames()));
    return 0;
}

}  // namespace vxr

#pragma once
// Runtime: what main() builds before any of the show exists: the window with its GL context (an SDL
// window, or SDL's offscreen driver when there is no display), the drawing device, the scene tree, the
// main-thread queue, the event pump and the frame loop. run() drives frames at the display's rate until
// the app is asked to close. Main thread only.
#include <atomic>
#include <memory>
#include <string>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/os/event_pump.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"

namespace vxr {

class Runtime {
public:
    // Opens the window and the context; null (with a log line) when no GL ES 3.0 context can be made.
    static std::unique_ptr<Runtime> open(const std::string& title);
    ~Runtime();

    GfxDevice& gfx() { return *_gfx; }
    SceneTree& tree() { return _tree; }
    MainQueue& main_queue() { return _queue; }
    FrameLoop& loop() { return _loop; }
    EventPump& pump() { return _pump; }
    Clock& clock() { return _clock; }


    // The window's drawable size in pixels, as of the last frame drawn (the opening size before: the usable
    // area of the display the window opened on).
    Vec2 view_size() const { return _view_size; }

    // Runs frames until a close request; returns the process exit code.
    int run();
    void request_close() { _running = false; }

private:
    Runtime() = default;
    void _render();
    void _take_view_size();

    SystemClock _clock;
    MainQueue _queue;
    SceneTree _tree;
    FrameLoop _loop{_clock, _queue, _tree};
    EventPump _pump;
    std::unique_ptr<SdlGlWindow> _window;
    std::unique_ptr<GfxDevice> _gfx;
    std::atomic<bool> _running{true};
    Vec2 _view_size{1280, 720};
};

}  // namespace vxr

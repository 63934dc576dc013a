#pragma once
// FrameLoop: runs one frame at a time, in a fixed order, from a delta measured on the injected clock.
// One step(delta) runs, in order:
//   1. MainQueue drain (worker completions);
//   2. per-frame services, in the order they were added (Storage, ClipLibrary, ... before the scene);
//   3. the node tree's process(delta), in tree order;
//   4. deferred calls (calls deferred during the flush run in the same flush);
//   5. timers, advanced by delta, then the deferred calls their handlers made;
//   6. render: the callback the app sets (platform/gfx's render graph); unset = the null renderer, which
//      draws nothing and still counts the frame as drawn, so sequencing tests need no GL;
//   7. post-draw: `frame_drawn` and the waits of after_frames_drawn;
//   8. deferred frees.
// Input is not part of step(): the app pumps and dispatches events (SceneTree::dispatch_input) before
// each tick, so the frame's logic sees them; calls they defer run in that frame's step 4.
// Does not: sleep by itself (usec_until_next_frame says how long the app should wait), own a window, or
// read devices. Main thread only.
//
//   FrameLoop loop(clock, queue, tree);
//   loop.add_service(storage);            // anything with process(double)
//   loop.set_render([&] { graph.render(); });
//   while (running) { pump.poll(); sleep(loop.usec_until_next_frame()); loop.tick(); }
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/scene/signal.h"

namespace vxr {

class FrameLoop {
public:
    FrameLoop(Clock& clock, MainQueue& queue, SceneTree& tree);

    // A per-frame service: called with the frame's delta, before the scene, in the order added.
    void add_service(std::function<void(double delta_sec)> process);
    template <typename S>
    void add_service(S& service) {
        add_service([&service](double delta_sec) { service.process(delta_sec); });
    }

    // The render step; an empty function restores the null renderer.
    void set_render(std::function<void()> render) { _render = std::move(render); }

    // Runs fn after n more frames have been drawn (n = 1: after the render of this frame, when asked
    // before it; of the next one, when asked from a post-draw handler). Dropped when owner has gone.
    void after_frames_drawn(int n, std::function<void()> fn);
    void after_frames_drawn(int n, std::function<void()> fn, std::weak_ptr<void> owner);
    Signal<> frame_drawn;  // after every render

    // One frame with the delta measured on the clock since the previous tick (0 for the first tick and
    // the first after reset_clock). Returns the delta used, in seconds.
    double tick();
    // One frame with the given delta (seconds; negative or non-finite counts as 0).
    void step(double delta_sec);
    // The next tick measures its delta from now: after a resume, so that the time away is not one frame.
    void reset_clock();

    // Frame-rate cap, frames per second; 0 = unlimited. Settable at any time (the thermal hold uses 30).
    void set_max_fps(int fps) { _max_fps = fps < 0 ? 0 : fps; }
    int max_fps() const { return _max_fps; }
    // How long the app should wait before the next tick to honour the cap; 0 when it may tick now.
    std::int64_t usec_until_next_frame() const;

    // Frames per second measured over whole seconds of frame time; 0 until the first second has passed.
    double fps() const { return _fps; }
    std::uint64_t frames() const { return _frames; }
    double frame_time_sec() const { return _tree.timers().now_sec(); }

private:
    struct Wait {
        int frames_left;
        bool guarded;
        std::weak_ptr<void> owner;
        std::function<void()> fn;
    };

    Clock& _clock;
    MainQueue& _queue;
    SceneTree& _tree;
    std::vector<std::function<void(double)>> _services;
    std::function<void()> _render;
    std::vector<Wait> _waits;
    std::int64_t _last_tick_usec = 0;
    bool _have_last_tick = false;
    int _max_fps = 0;
    double _fps = 0.0;
    double _fps_window_sec = 0.0;
    int _fps_window_frames = 0;
    std::uint64_t _frames = 0;
};

}  // namespace vxr

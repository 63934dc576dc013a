/*
 * Turns clock readings into deltas and runs the stages of a frame on the calling thread. tick()
 * measures and hands over to step(), which drives the queue, services and tree, renders, then
 * settles the waits and the frame rate. tick() also leaves the timestamp that
 * usec_until_next_frame() counts from, so a direct step() does not affect the cap.
 */
#include "platform/scene/frame_loop.h"

#include <cmath>

namespace vxr {

FrameLoop::FrameLoop(Clock& clock, MainQueue& queue, SceneTree& tree)
    : _clock(clock), _queue(queue), _tree(tree) {}

void FrameLoop::add_service(std::function<void(double)> process) { _services.push_back(std::move(process)); }

void FrameLoop::after_frames_drawn(int n, std::function<void()> fn) {
    _waits.push_back({n < 1 ? 1 : n, false, std::weak_ptr<void>(), std::move(fn)});
}

void FrameLoop::after_frames_drawn(int n, std::function<void()> fn, std::weak_ptr<void> owner) {
    _waits.push_back({n < 1 ? 1 : n, true, std::move(owner), std::move(fn)});
}

double FrameLoop::tick() {
    std::int64_t now = _clock.now_usec();
    double delta = 0.0;
    if (_have_last_tick && now > _last_tick_usec) delta = static_cast<double>(now - _last_tick_usec) / 1e6;
    _last_tick_usec = now;
    _have_last_tick = true;
    step(delta);
    return delta;
}

void FrameLoop::reset_clock() { _have_last_tick = false; }

std::int64_t FrameLoop::usec_until_next_frame() const {
    if (_max_fps <= 0 || !_have_last_tick) return 0;
    // At 30 fps the period is 33333 µs; 10000 µs after the last tick, 23333 remain.
    std::int64_t period = 1'000'000 / _max_fps;
    std::int64_t wait = _last_tick_usec + period - _clock.now_usec();
    return wait > 0 ? wait : 0;
}

void FrameLoop::step(double delta_sec) {
    // A NaN let through would stay in the frame-rate sum, which could then never reach 1.0 again.
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) delta_sec = 0.0;

    _queue.drain();
    for (std::size_t i = 0; i < _services.size(); ++i) _services[i](delta_sec);
    _tree.process(delta_sec);
    _tree.flush_deferred();
    _tree.timers().advance(delta_sec);
    _tree.flush_deferred();

    if (_render) _render();
    ++_frames;
    // Waits asked for from here on (also by the handlers below) count from the next frame.
    std::vector<Wait> waits;
    waits.swap(_waits);
    frame_drawn.emit();
    if (!waits.empty()) {
        std::vector<Wait> later;
        for (auto& w : waits) {
            // With n = 2 the first frame leaves 1 and keeps the wait; the second reaches 0 and
            // runs it.
            if (--w.frames_left > 0) {
                later.push_back(std::move(w));
                continue;
            }
            if (w.guarded && w.owner.expired()) continue;
            w.fn();
        }
        // Older waits go ahead of those the handlers just added, which keeps the order of asking.
        later.insert(later.end(), std::make_move_iterator(_waits.begin()), std::make_move_iterator(_waits.end()));
        _waits.swap(later);
    }

    _tree.flush_frees();

    if (delta_sec <= 0.0) return;  // a first frame or one after a reset measures no time
    _fps_window_sec += delta_sec;
    ++_fps_window_frames;
    if (_fps_window_sec >= 1.0) {
        // Divides by the window's real length: four frames of 0.3 s close it at 1.2 s and give
        // 3.33.
        _fps = _fps_window_frames / _fps_window_sec;
        _fps_window_sec = 0.0;
        _fps_window_frames = 0;
    }
}

}  // namespace vxr

#pragma once
// The calibration wizard's timed sequences as coroutines: CalibTask is a lazily started coroutine that a
// parent co_awaits (the child runs at once and hands control back when it ends); CalibRunner starts root
// tasks and resumes whatever waits on frame time or on a count of frames, once a frame.
// A sequence that the wizard cancels is not destroyed: it resumes after its wait, sees that the wizard's
// run counter moved on and ends without touching anything. Whatever still waits when the runner goes is
// destroyed without being resumed. Main thread.
//
//   CalibTask run(CalibRunner& r) { co_await r.wait_sec(0.5); co_await r.wait_frames(2); }
//   runner.start(run(runner));   each frame: runner.tick(dt)
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace vxr {

class CalibTask {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        CalibTask get_return_object() {
            return CalibTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (std::coroutine_handle<> c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    CalibTask(CalibTask&& o) noexcept : _h(std::exchange(o._h, {})) {}
    CalibTask& operator=(CalibTask&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    CalibTask(const CalibTask&) = delete;
    CalibTask& operator=(const CalibTask&) = delete;
    ~CalibTask() {
        if (_h) _h.destroy();
    }

    // Awaited by a parent: the child starts now and resumes the parent when it ends.
    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        _h.promise().continuation = parent;
        return _h;
    }
    void await_resume() const noexcept {}

    bool done() const { return !_h || _h.done(); }
    void resume() {
        if (_h && !_h.done()) _h.resume();
    }

private:
    explicit CalibTask(std::coroutine_handle<promise_type> h) : _h(h) {}
    std::coroutine_handle<promise_type> _h;
};

class CalibRunner {
public:
    CalibRunner() = default;
    CalibRunner(const CalibRunner&) = delete;
    CalibRunner& operator=(const CalibRunner&) = delete;
    ~CalibRunner() {
        _waiting.clear();
        _roots.clear();  // destroys every frame still suspended, children with their parents
    }

    void start(CalibTask task) {
        _roots.push_back(std::move(task));
        _roots.back().resume();
        _sweep();
    }

    struct Wait {
        CalibRunner& runner;
        double until;
        int frames;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { runner._waiting.push_back({h, until, frames}); }
        void await_resume() const noexcept {}
    };
    Wait wait_sec(double sec) { return Wait{*this, _now + sec, 0}; }
    Wait wait_frames(int frames) { return Wait{*this, -1.0, frames < 1 ? 1 : frames}; }

    // Frame time moves on; waits that are over resume, in the order they began.
    void tick(double delta_sec) {
        _now += delta_sec;
        std::vector<Waiter> due;
        std::vector<Waiter> keep;
        for (Waiter& w : _waiting) {
            bool over = false;
            if (w.frames > 0) over = --w.frames == 0;
            else over = _now + 1e-9 >= w.until;
            (over ? due : keep).push_back(w);
        }
        _waiting = std::move(keep);
        for (Waiter& w : due) w.h.resume();
        _sweep();
    }

    double now() const { return _now; }
    bool idle() const { return _roots.empty(); }

private:
    struct Waiter {
        std::coroutine_handle<> h;
        double until;
        int frames;
    };
    void _sweep() {
        for (std::size_t i = 0; i < _roots.size();) {
            if (_roots[i].done()) _roots.erase(_roots.begin() + static_cast<long>(i));
            else ++i;
        }
    }

    double _now = 0.0;
    std::vector<Waiter> _waiting;
    std::vector<CalibTask> _roots;
};

}  // namespace vxr

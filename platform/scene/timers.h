#pragma once
// Timers on frame time: the frame loop advances them once a frame by that frame's delta, so a test that
// steps frames with a FakeClock sees them fire exactly, and a paused loop does not run them.
// Does: one-shot and repeating `Timer` objects (start, stop, restart, time left, a `timeout` signal), and
// fire-and-forget one-shot calls (`after`) that may be bound to a Lifetime so a call for a freed owner is
// dropped. Does not: wall-clock alarms, threads. Main thread only.
//
// Firing rules:
// - Timers due in one advance fire in order of their due time, then of their starting order.
// - A repeating timer fires at most once per advance, however long the frame was; the periods a long frame
//   swallowed are dropped and the timer keeps its phase (next due = the first multiple of the period after
//   now). A 5 s poll after a 20 s stall runs once, not four times back to back.
// - A timer started, restarted or made during an advance (also by a timeout handler) first fires in a later
//   advance, never in the one running, so a zero-wait timer cannot spin.
// - Stopping or destroying a timer in a handler takes effect at once, also for timers due in this advance.
//
//   Timer hold(tree.timers(), 0.55, Timer::ONE_SHOT);
//   hold.timeout.connect([this] { _help_hold_fire(); });
//   hold.start();
//   tree.timers().after(2.5, [this] { _hide_status(); }, _alive.token());
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/signal.h"

namespace vxr {

using TimerId = std::uint64_t;

class Timers {
public:
    Timers();
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Frame time in seconds: the sum of every delta advanced so far.
    double now_sec() const;
    // Moves frame time on by delta_sec (negative counts as 0) and fires what came due.
    void advance(double delta_sec);

    // Calls fn once, wait_sec of frame time from now. The id cancels it until it has fired.
    TimerId after(double wait_sec, std::function<void()> fn);
    TimerId after(double wait_sec, std::function<void()> fn, std::weak_ptr<void> owner);
    void cancel(TimerId id);
    std::size_t pending_count() const;  // running timers and pending calls

    struct Entry;
    struct State;

private:
    friend class Timer;
    std::shared_ptr<State> _state;
};

class Timer {
public:
    enum Mode { ONE_SHOT, REPEAT };

    Timer(Timers& timers, double wait_sec, Mode mode);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // (Re)starts from now with the wait given (or the timer's own wait when negative).
    void start(double wait_sec = -1.0);
    void stop();
    bool is_running() const;
    double wait_sec() const { return _wait_sec; }
    void set_wait_sec(double s);  // takes effect at the next start, or for a repeating timer the next period
    double time_left_sec() const;                   // 0 when stopped

    Signal<> timeout;

private:
    std::weak_ptr<Timers::State> _timers;
    std::shared_ptr<Timers::Entry> _entry;
    double _wait_sec;
    Mode _mode;
};

}  // namespace vxr

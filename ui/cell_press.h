#pragma once
// The press plumbing the pooled cell views (the clip grid, the sequencer strip) share.
// - LongPressClock: the one-shot long-press wait, on frame time. Runs on the Timers given, else on the
//   owner's scene tree's (looked up at each call, so an owner made before it joins a tree still works);
//   one wait at a time; the call is bound to the owner's lifetime and a pending wait is cancelled when
//   the clock goes. The wait is over (running() false) before `fire` runs.
// - mouse_as_finger: the mouse stands in for a finger only until the first touch, and only with its left
//   button; a touch marks `touch_seen`.
// Main thread only.
//
//   LongPressClock _clock{*this, timers, LONGPRESS_SEC, [this] { _long_press(); }};
//   if (!mouse_as_finger(ev, _touch_seen)) return true;   // in _pointer: swallowed, not acted on
//   _clock.start();                                       // on a press on a cell
#include <functional>

#include "platform/scene/node.h"
#include "platform/scene/timers.h"
#include "platform/ui/control.h"

namespace vxr {

class LongPressClock {
public:
    // `owner` and `timers` (may be null) outlive the clock.
    LongPressClock(const Node& owner, Timers* timers, double wait_sec, std::function<void()> fire);
    ~LongPressClock();
    LongPressClock(const LongPressClock&) = delete;
    LongPressClock& operator=(const LongPressClock&) = delete;

    void start();  // (re)starts the wait; nothing without timers
    void stop();
    bool running() const { return _id != 0; }
    Timers* timers() const;  // the given ones, else the owner's tree's; null outside a tree

private:
    const Node& _owner;
    Timers* _given;
    double _wait_sec;
    std::function<void()> _fire;
    TimerId _id = 0;
};

// False when the event is to be swallowed without acting on it.
bool mouse_as_finger(const PointerEvent& ev, bool& touch_seen);

}  // namespace vxr

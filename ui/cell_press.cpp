/*
 * Runs a restartable one-shot wait on a timer source and decides which pointer events count as a
 * finger; the pending timer's id doubles as the running flag, so starting, stopping and firing
 * must all keep it current.
 */
#include "ui/cell_press.h"

#include <utility>

#include "platform/scene/scene_tree.h"

namespace vxr {

LongPressClock::LongPressClock(const Node& owner, Timers* timers, double wait_sec, std::function<void()> fire)
    : _owner(owner), _given(timers), _wait_sec(wait_sec), _fire(std::move(fire)) {}

LongPressClock::~LongPressClock() { stop(); }

Timers* LongPressClock::timers() const {
    if (_given) return _given;
    return _owner.tree() ? &_owner.tree()->timers() : nullptr;
}

void LongPressClock::start() {
    stop();
    if (Timers* t = timers()) _id = t->after(_wait_sec, [this] {
        // Cleared first, so a start() made inside _fire keeps its new id.
        _id = 0;
        _fire();
    }, _owner.lifetime_token());
}

void LongPressClock::stop() {
    if (!_id) return;
    if (Timers* t = timers()) t->cancel(_id);
    _id = 0;
}

bool mouse_as_finger(const PointerEvent& ev, bool& touch_seen) {
    if (ev.touch) {
        touch_seen = true;
        return true;
    }
    return !touch_seen && ev.button == MouseButton::LEFT;
}

}  // namespace vxr

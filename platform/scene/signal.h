#pragma once
// Signals: named observer callbacks with typed arguments, the way children report to their owner.
// Does: handlers run in connection order; a handler may connect, disconnect (itself or others) or destroy
// the signal's owner during an emission, safely. Handlers connected during an emission first run on the
// next emission; one disconnected during it does not run if it has not run yet; when the signal itself is
// destroyed during an emission (a handler freed its owner), the handlers not yet run do not run. A
// connection made with a lifetime token (Lifetime::token(), a node's lifetime_token()) ends when the token
// goes stale: its handler never runs after its owner has gone, so the owner needs no guard of its own.
// Does not: cross threads. Main thread only; workers hand results over through MainQueue.
//
//   Signal<int, std::string> clip_changed;
//   auto id = clip_changed.connect([](int i, const std::string& name) { ... });
//   clip_changed.emit(3, "a.mp4");
//   clip_changed.disconnect(id);
//   clock.beat.connect([this](int i) { on_beat(i); }, _alive.token());   // ends with this object
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vxr {

using ConnectionId = std::uint64_t;

// The same owner scope for a one-shot handler handed to something else (a dialog's answer, a call deferred
// to a later frame, a reply): the returned callable runs `fn` only while `lifetime` is fresh.
template <typename F>
auto while_alive(std::weak_ptr<void> lifetime, F fn) {
    return [lifetime = std::move(lifetime), fn = std::move(fn)](auto&&... args) {
        if (!lifetime.expired()) fn(std::forward<decltype(args)>(args)...);
    };
}

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : _state(std::make_shared<State>()) {}
    ~Signal() { disconnect_all(); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    ConnectionId connect(Handler handler) {
        ConnectionId id = ++_state->next_id;
        _state->slots.push_back(std::make_shared<Slot>(Slot{id, std::move(handler), true, false, {}}));
        return id;
    }
    // Owner-scoped: ends when `lifetime` goes stale (the owner's Lifetime went), before its handler runs.
    ConnectionId connect(Handler handler, std::weak_ptr<void> lifetime) {
        _drop_ended();
        ConnectionId id = ++_state->next_id;
        _state->slots.push_back(
            std::make_shared<Slot>(Slot{id, std::move(handler), true, true, std::move(lifetime)}));
        return id;
    }

    void disconnect(ConnectionId id) {
        auto& slots = _state->slots;
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                slots.erase(it);
                return;
            }
        }
    }

    void disconnect_all() {
        for (auto& s : _state->slots) s->live = false;
        _state->slots.clear();
    }

    bool is_connected(ConnectionId id) const {
        for (const auto& s : _state->slots)
            if (s->id == id) return !s->ended();
        return false;
    }

    // Owner-scoped connections whose owner has gone are not counted.
    std::size_t connection_count() const {
        std::size_t n = 0;
        for (const auto& s : _state->slots)
            if (!s->ended()) ++n;
        return n;
    }

    // Arguments are passed by value to every handler, so a handler that frees the caller's data is safe.
    void emit(Args... args) const {
        // The snapshot and the shared state keep everything alive even if `this` is destroyed mid-emission.
        std::shared_ptr<State> keep = _state;
        std::vector<std::shared_ptr<Slot>> snapshot = keep->slots;
        for (const auto& slot : snapshot) {
            if (slot->live && !slot->ended()) slot->handler(args...);
        }
    }

private:
    struct Slot {
        ConnectionId id;
        Handler handler;
        bool live;
        bool scoped;
        std::weak_ptr<void> owner;
        bool ended() const { return scoped && owner.expired(); }
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        ConnectionId next_id = 0;
    };
    // Connections whose owner went are let go at the next owner-scoped connect, so a signal that outlives
    // many short-lived owners does not keep their handlers.
    void _drop_ended() {
        auto& slots = _state->slots;
        for (auto it = slots.begin(); it != slots.end();) {
            if ((*it)->ended()) {
                (*it)->live = false;
                it = slots.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::shared_ptr<State> _state;
};

}  // namespace vxr

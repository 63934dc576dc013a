#pragma once
// Signals: named observer callbacks with typed arguments, the way children report to their owner.
// Does: handlers run in connection order; a handler may connect, disconnect (itself or others) or destroy
// the signal's owner during an emission, safely. Handlers connected during an emission first run on the
// next emission; one disconnected during it does not run if it has not run yet; when the signal itself is
// destroyed during an emission (a handler freed its owner), the handlers not yet run do not run.
// Does not: cross threads. Main thread only; workers hand results over through MainQueue.
//
//   Signal<int, std::string> clip_changed;
//   auto id = clip_changed.connect([](int i, const std::string& name) { ... });
//   clip_changed.emit(3, "a.mp4");
//   clip_changed.disconnect(id);
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vxr {

using ConnectionId = std::uint64_t;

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
        _state->slots.push_back(std::make_shared<Slot>(Slot{id, std::move(handler), true}));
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
            if (s->id == id) return true;
        return false;
    }

    std::size_t connection_count() const { return _state->slots.size(); }

    // Arguments are passed by value to every handler, so a handler that frees the caller's data is safe.
    void emit(Args... args) const {
        // The snapshot and the shared state keep everything alive even if `this` is destroyed mid-emission.
        std::shared_ptr<State> keep = _state;
        std::vector<std::shared_ptr<Slot>> snapshot = keep->slots;
        for (const auto& slot : snapshot) {
            if (slot->live) slot->handler(args...);
        }
    }

private:
    struct Slot {
        ConnectionId id;
        Handler handler;
        bool live;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        ConnectionId next_id = 0;
    };
    std::shared_ptr<State> _state;
};

}  // namespace vxr

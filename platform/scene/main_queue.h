#pragma once
// MainQueue: how worker threads (decoders, the tempo worker, link workers, native stand-ins) hand results
// to the main thread. post() is safe from any thread; drain() runs on the main thread once a frame, in
// posting order. A completion posted with a Lifetime runs only if its owner is still alive when drained,
// so a result queued for a freed object is dropped.
//
//   class TempoDetect { Lifetime _alive; ... };
//   queue.post(_alive.token(), [this, r] { _deliver(r); });   // from the worker
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vxr {

// Owned by an object; its tokens go stale when the object is destroyed.
class Lifetime {
public:
    Lifetime() : _flag(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<void> token() const { return _flag; }
    // Ends the lifetime before the owner's members go (a destructor whose own teardown may call back).
    void expire() { _flag.reset(); }

private:
    std::shared_ptr<char> _flag;
};

class MainQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(_m);
        _items.push_back({std::weak_ptr<void>(), false, std::move(fn)});
    }
    void post(std::weak_ptr<void> owner, std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(_m);
        _items.push_back({std::move(owner), true, std::move(fn)});
    }
    // Runs everything posted so far (items posted while draining wait for the next drain).
    void drain() {
        std::vector<Item> items;
        {
            std::lock_guard<std::mutex> lock(_m);
            items.swap(_items);
        }
        for (auto& it : items) {
            if (it.guarded && it.owner.expired()) continue;
            it.fn();
        }
    }
    bool empty() const {
        std::lock_guard<std::mutex> lock(_m);
        return _items.empty();
    }

private:
    struct Item {
        std::weak_ptr<void> owner;
        bool guarded;
        std::function<void()> fn;
    };
    mutable std::mutex _m;
    std::vector<Item> _items;
};

}  // namespace vxr

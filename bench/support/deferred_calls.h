#pragma once
// The app's deferred calls for a bench that stands components up without the app's frame loop: `defer`
// queues a call, `run` makes them (and the ones they queue) until none is left. Main thread only.
#include <functional>
#include <utility>
#include <vector>

namespace vxr::bench {

class DeferredCalls {
public:
    std::function<void(std::function<void()>)> defer() {
        return [this](std::function<void()> fn) { _calls.push_back(std::move(fn)); };
    }
    void run() {
        while (!_calls.empty()) {
            auto calls = std::move(_calls);
            _calls.clear();
            for (auto& f : calls) f();
        }
    }

private:
    std::vector<std::function<void()>> _calls;
};

}  // namespace vxr::bench

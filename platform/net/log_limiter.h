#pragma once
// LogLimiter: keeps a stream of refusals from flooding the console. allow() says whether a line may be
// written now (at most one per interval of the caller's monotonic clock); the refusals it held back are
// counted so the next line can say how many. Main thread only.
#include <cstdint>

namespace vxr {

class LogLimiter {
public:
    explicit LogLimiter(std::int64_t interval_msec = 1000) : _interval(interval_msec) {}

    // True when a line may be logged at now_msec; then suppressed() tells how many were held back before.
    bool allow(std::int64_t now_msec) {
        if (_logged && now_msec - _last < _interval) {
            ++_held;
            return false;
        }
        _logged = true;
        _last = now_msec;
        _reported = _held;
        _held = 0;
        return true;
    }
    int suppressed() const { return _reported; }

private:
    std::int64_t _interval;
    std::int64_t _last = 0;
    bool _logged = false;
    int _held = 0;
    int _reported = 0;
};

}  // namespace vxr

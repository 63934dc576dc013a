#pragma once
// The monotonic clock, injectable so that time-based rules are tested without sleeping.
// SystemClock reads steady_clock; FakeClock moves only when a test advances it. Main thread only
// unless noted; SystemClock is safe from any thread.
#include <chrono>
#include <cstdint>

namespace vxr {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now_usec() const = 0;  // microseconds since an arbitrary fixed point
    std::int64_t now_msec() const { return now_usec() / 1000; }
    double now_sec() const { return static_cast<double>(now_usec()) / 1e6; }
};

class SystemClock final : public Clock {
public:
    std::int64_t now_usec() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t start_usec = 1'000'000) : _now(start_usec) {}
    std::int64_t now_usec() const override { return _now; }
    void advance_usec(std::int64_t d) { _now += d; }
    void advance_sec(double s) { _now += static_cast<std::int64_t>(s * 1e6); }
    void set_usec(std::int64_t t) { _now = t; }

private:
    std::int64_t _now;
};

}  // namespace vxr

/*
 * Steps a Timers clock by hand through advance(), so what fires depends on the chosen frame deltas
 * and not on real time. Timer objects and after() calls share that clock, and their handlers write
 * to a log or counter that is then compared. Later cases stop, restart or destroy timers from
 * inside a running handler, or destroy an owner or the clock itself.
 */
#include "platform/scene/timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vxr {
namespace {

// Steps frames of the given deltas and returns the frame time (ms) of each firing.
std::vector<int> fire_times(Timers& timers, Timer& t, const std::vector<double>& deltas) {
    std::vector<int> out;
    // now_sec() is read inside the handler, so it must already show the frame being stepped.
    // Adding 0.5 rounds to the nearest millisecond; a sum just under 0.6 s would otherwise
    // truncate to 599.
    auto id = t.timeout.connect([&] { out.push_back(static_cast<int>(timers.now_sec() * 1000.0 + 0.5)); });
    for (double d : deltas) timers.advance(d);
    // The handler refers to a local, so it must not outlive this call.
    t.timeout.disconnect(id);
    return out;
}

TEST(Timers, FireOnFrameTime) {
    struct Case {
        const char* what;
        double wait;
        Timer::Mode mode;
        std::vector<double> deltas;
        std::vector<int> fired_ms;
    };
    // Repeat due times stay multiples of 0.5 s: frames of 0.2 s reach 0.5, 1.0 and 1.5 at 600,
    // 1000 and 1600 ms. The 2.3 s frame passes four of them but fires once, and the next is 2.5,
    // not 2.8.
    const std::vector<Case> cases = {
        {"one-shot fires once, in the frame that reaches it", 0.5, Timer::ONE_SHOT,
         {0.2, 0.2, 0.2, 0.2, 0.2}, {600}},
        {"one-shot exactly on a frame boundary", 0.3, Timer::ONE_SHOT, {0.1, 0.1, 0.1, 0.1}, {300}},
        {"repeat keeps its phase", 0.5, Timer::REPEAT, {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2}, {600, 1000, 1600}},
        {"repeat fires at most once in a long frame, then keeps its phase", 0.5, Timer::REPEAT,
         {2.3, 0.1, 0.1, 0.5}, {2300, 2500, 3000}},
        {"a negative delta moves nothing", 0.2, Timer::ONE_SHOT, {-5.0, 0.1, 0.1}, {200}},
    };
    for (const auto& c : cases) {
        Timers timers;
        Timer t(timers, c.wait, c.mode);
        t.start();
        EXPECT_EQ(fire_times(timers, t, c.deltas), c.fired_ms) << c.what;
    }
}

TEST(Timers, StopRestartAndTimeLeft) {
    Timers timers;
    Timer t(timers, 1.0, Timer::ONE_SHOT);
    int fired = 0;
    t.timeout.connect([&] { ++fired; });
    t.start();
    timers.advance(0.6);
    EXPECT_NEAR(t.time_left_sec(), 0.4, 1e-9);
    t.start();  // restart: a fresh 1.0 s from now
    // Now at 1.2 s: the first due time, 1.0, has passed, but the restart moved it to 1.6.
    timers.advance(0.6);
    EXPECT_EQ(fired, 0);
    t.stop();
    timers.advance(5.0);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(t.is_running());
    EXPECT_EQ(t.time_left_sec(), 0.0);
    t.start(0.1);
    timers.advance(0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timers.pending_count(), 0u);
}

TEST(Timers, HandlersMayStopDestroyOrRestartTimersDueInTheSameFrame) {
    Timers timers;
    std::vector<std::string> log;
    Timer first(timers, 0.1, Timer::ONE_SHOT);
    auto second = std::make_unique<Timer>(timers, 0.2, Timer::ONE_SHOT);
    Timer third(timers, 0.3, Timer::ONE_SHOT);
    auto self_destroying = std::make_unique<Timer>(timers, 0.05, Timer::REPEAT);
    Timer zero(timers, 0.0, Timer::REPEAT);

    first.timeout.connect([&] {
        log.push_back("first");
        second.reset();  // destroyed before its turn
        third.stop();
    });
    second->timeout.connect([&] { log.push_back("second"); });
    third.timeout.connect([&] { log.push_back("third"); });
    self_destroying->timeout.connect([&] {
        log.push_back("self");
        self_destroying.reset();
    });
    zero.timeout.connect([&] {
        log.push_back("zero");
        zero.start();  // restarted from its own handler: next advance, no spin
    });
    first.start();
    second->start();
    third.start();
    self_destroying->start();
    zero.start();
    // All five are due in this frame and run by due time (0.0, 0.05, 0.1), not in start order;
    // "first" removes the two after it.
    timers.advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"zero", "self", "first"}));
    log.clear();
    timers.advance(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"zero"}));
}

TEST(Timers, OneShotCallsAreDroppedForAGoneOwnerOrWhenCancelled) {
    Timers timers;
    std::vector<std::string> log;
    auto owner = std::make_shared<int>(0);
    timers.after(0.5, [&] { log.push_back("owned"); }, owner);
    TimerId cancelled = timers.after(0.5, [&] { log.push_back("cancelled"); });
    timers.after(0.5, [&] { log.push_back("plain"); });
    timers.after(0.2, [&] { log.push_back("earlier"); });
    // Drops the last reference: the pending call must not keep its owner alive.
    owner.reset();
    timers.cancel(cancelled);
    timers.advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"earlier", "plain"}));
    EXPECT_EQ(timers.pending_count(), 0u);
}

TEST(Timers, ATimerOutlivingItsTimersIsInert) {
    auto timers = std::make_unique<Timers>();
    Timer t(*timers, 0.1, Timer::REPEAT);
    t.start();
    timers.reset();
    // With the clock gone, start and stop must do nothing rather than reach through it.
    t.start();
    t.stop();
    EXPECT_EQ(t.time_left_sec(), 0.0);
}

}  // namespace
}  // namespace vxr

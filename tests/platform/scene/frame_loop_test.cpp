/*
 * Drives a FrameLoop by hand and records in a shared log which stage runs when. step takes its
 * delta from the caller, while tick measures it with the clock, here a fake one that the tests
 * move. One step runs posted work, services, nodes, deferred calls, timers, rendering, post-draw
 * handlers and queued frees, in that order. The tests also cover frame counting, the frame-rate
 * cap and the measured rate.
 */
#include "platform/scene/frame_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxr {
namespace {

using Log = std::vector<std::string>;

// Has no base class: add_service takes an object with a process(double), and in a later test a
// plain lambda.
struct Service {
    std::string name;
    Log* log;
    void process(double) { log->push_back(name); }
};

// Logs its own destruction too, so the log shows at which point of a step a queued free happens.
class Recorder : public Node {
public:
    Recorder(std::string name, Log& log) : Node(std::move(name)), _log(log) {}
    ~Recorder() override { _log.push_back("free " + name()); }
    void process(double) override {
        _log.push_back("process " + name());
        if (on_process) on_process();
    }
    std::function<void()> on_process;

private:
    Log& _log;
};

// The loop is built from the clock, the queue and the tree, so it is declared last: members are
// built in order and destroyed in reverse, and the loop goes first.
struct Rig {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
};

TEST(FrameLoop, OneStepRunsEachStageInOrder) {
    Log log;  // outlives the tree, whose nodes write to it when freed
    Rig r;
    Service storage{"service storage", &log}, bus{"service bus", &log};
    r.loop.add_service(storage);
    r.loop.add_service(bus);
    auto* a = r.tree.root().make_child<Recorder>("a", log);
    r.tree.root().make_child<Recorder>("b", log);
    r.loop.set_render([&] { log.push_back("render"); });
    r.loop.frame_drawn.connect([&] { log.push_back("post-draw"); });
    // Due after 0.01 s, so the first step of 0.016 s fires it. Being one-shot, it is absent from
    // the second step.
    Timer t(r.tree.timers(), 0.01, Timer::ONE_SHOT);
    t.timeout.connect([&] {
        log.push_back("timer");
        // Runs in the same step, so deferred calls are flushed again after the timers and not just
        // before them.
        r.tree.call_deferred([&] { log.push_back("deferred by the timer"); });
    });
    t.start();
    a->on_process = [&] {
        a->call_deferred([&] { log.push_back("deferred"); });
        // The node is only marked here. It lives until after post-draw, so its deferred call still
        // runs, and "free a" comes last.
        a->queue_free();
        a->on_process = nullptr;
    };
    r.queue.post([&] { log.push_back("worker completion"); });

    r.loop.step(0.016);
    EXPECT_EQ(log, (Log{"worker completion", "service storage", "service bus", "process a", "process b",
                        "deferred", "timer", "deferred by the timer", "render", "post-draw", "free a"}));
    log.clear();
    r.loop.step(0.016);
    EXPECT_EQ(log, (Log{"service storage", "service bus", "process b", "render", "post-draw"}));
}

TEST(FrameLoop, WithoutARenderCallbackFramesStillCountAsDrawn) {
    Log log;  // outlives the tree, whose nodes write to it when freed
    Rig r;
    // Trace: frame 1 logs "drawn 1" and asks for one more frame. Frame 2 logs "drawn 2", then
    // completes this request and after it the later one. Frame 3 has nothing left to complete and
    // logs "drawn 3".
    r.loop.after_frames_drawn(2, [&] { log.push_back("two frames drawn"); });
    r.loop.frame_drawn.connect([&] {
        log.push_back("drawn " + std::to_string(r.loop.frames()));
        // Asked for from a post-draw handler: counts from the next frame.
        if (r.loop.frames() == 1) r.loop.after_frames_drawn(1, [&] { log.push_back("one more frame"); });
    });
    auto owner = std::make_shared<int>(0);
    r.loop.after_frames_drawn(1, [&] { log.push_back("for a gone owner"); }, owner);
    // The loop must not keep the owner alive. It is gone before the first frame, so its callback
    // is dropped without a word.
    owner.reset();
    for (int i = 0; i < 3; ++i) r.loop.step(0.016);
    EXPECT_EQ(log, (Log{"drawn 1", "drawn 2", "two frames drawn", "one more frame", "drawn 3"}));
}

TEST(FrameLoop, DeltaComesFromTheClockAndResetsOnResume) {
    Rig r;
    std::vector<double> seen;
    r.loop.add_service([&](double d) { seen.push_back(d); });
    r.loop.tick();                  // first frame: no time measured yet
    r.clock.advance_usec(16'000);
    r.loop.tick();
    r.clock.advance_usec(33'000);
    r.loop.tick();
    // Without the reset, the next delta would be the whole 60 seconds, and animations and timers
    // would jump. With it, that tick counts as a first frame and gives 0.
    r.loop.reset_clock();           // paused for a minute
    r.clock.advance_sec(60.0);
    r.loop.tick();
    r.clock.advance_usec(20'000);
    r.loop.tick();
    r.clock.set_usec(0);            // a clock that goes backwards gives no negative delta
    r.loop.tick();
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.016, 0.033, 0.0, 0.020, 0.0}));
    // The sum of the deltas, 0.016 + 0.033 + 0.020, so the minute of pause is not in it.
    EXPECT_NEAR(r.loop.frame_time_sec(), 0.069, 1e-9);
}

TEST(FrameLoop, FrameRateCapAndMeasuredRate) {
    Rig r;
    EXPECT_EQ(r.loop.usec_until_next_frame(), 0);
    r.loop.tick();
    EXPECT_EQ(r.loop.usec_until_next_frame(), 0);  // unlimited
    r.loop.set_max_fps(30);
    r.clock.advance_usec(10'000);
    // 30 frames per second make 1,000,000 / 30 = 33,333 microseconds a frame. 10,000 have passed
    // since the tick, so 23,333 are left.
    EXPECT_EQ(r.loop.usec_until_next_frame(), 33'333 - 10'000);
    r.clock.advance_usec(40'000);
    EXPECT_EQ(r.loop.usec_until_next_frame(), 0);  // late already
    r.loop.set_max_fps(0);
    // Back to 10,000 microseconds after the tick, where a cap of 30 would still ask for a wait.
    // The 0 below thus shows that the cap is off and not that the frame is late.
    r.clock.set_usec(r.clock.now_usec() - 40'000);
    EXPECT_EQ(r.loop.usec_until_next_frame(), 0);

    EXPECT_EQ(r.loop.fps(), 0.0);  // not a whole second yet
    // The fake clock stands still here, so the rate comes from the deltas passed in. Both runs
    // last three seconds, long enough for whole seconds at the new rate alone.
    for (int i = 0; i < 90; ++i) r.loop.step(1.0 / 30.0);
    EXPECT_NEAR(r.loop.fps(), 30.0, 0.5);
    for (int i = 0; i < 180; ++i) r.loop.step(1.0 / 60.0);
    EXPECT_NEAR(r.loop.fps(), 60.0, 0.5);
}

}  // namespace
}  // namespace vxr

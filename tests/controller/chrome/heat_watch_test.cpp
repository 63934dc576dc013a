// The thermal guard: the frame-rate hold with its hysteresis, the warnings on upward crossings only, the
// limit in force before the hold restored, and no watch without a probe.
#include <gtest/gtest.h>

#include "controller/chrome/heat_watch.h"
#include "controller/kit/status_line.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/fake_probe.h"

namespace vxr {
namespace {

// The test bench around one watch. The watch is declared last because it is built from references
// to the timers, the status line, the dialogs and the host, and members are constructed in order
// of declaration.
struct Heat {
    Timers timers;
    StatusLine status{timers};
    test::FakeDialogs dialogs;
    std::vector<std::function<void()>> deferred;
    test::FakeHost host;
    // An alias of the host's own limit, so writing it sets the limit in force before a hold, and
    // reading it shows what the watch last set.
    int& max_fps = host.max_fps_value;
    int thermal = 0;
    AndroidProbe probe{std::make_unique<test::FakeProbeBridge>(&thermal)};
    HeatWatch watch{Optional<AndroidProbe>(probe), timers, status, dialogs, host};
    // Without this the host would pass deferred calls to its tree, which is null here.
    Heat() { host.deferred = &deferred; }
};

TEST(HeatWatch, HoldsTheFrameRateWarnsOnUpwardCrossingsAndLiftsTheHoldWhenCool) {
    struct Step {
        int heat;
        bool capped;
        int fps;
        const char* flash;  // "" none
        int dialogs;        // dialogs open so far
    };
    struct Case {
        const char* name;
        int limit_before;
        std::vector<Step> steps;
    };
    const char* HOT = "PHONE HOT \u2014 HOLDING 30 FPS. ONE STEP MORE AND ANDROID CUTS THE PROJECTOR";
    const char* COOL = "PHONE COOLER \u2014 FULL FRAME RATE AGAIN";
    // Reading the first case: 3 takes the limit from 0 to 30, 2 changes nothing, and only 1 brings
    // 0 back. In the third, falling from 4 to 3 is silent, but climbing to 4 again opens a second
    // dialog.
    const std::vector<Case> cases = {
        {"hold with two steps of hysteresis", 0, {{0, false, 0, "", 0}, {3, true, 30, HOT, 0}, {2, true, 30, "", 0},
                                                 {1, false, 0, COOL, 0}}},
        {"first reading at 4: dialog, no flash", 0, {{4, true, 30, "", 1}}},
        {"only the upward crossing of 4 warns", 60, {{4, true, 30, "", 1}, {5, true, 30, "", 1}, {4, true, 30, "", 1},
                                                    {3, true, 30, "", 1}, {4, true, 30, "", 2}}},
        {"a lower limit stays and comes back", 24, {{3, true, 24, HOT, 0}, {0, false, 24, COOL, 0}}},
        {"unknown neither sets nor lifts", 0, {{-1, false, 0, "", 0}, {3, true, 30, HOT, 0}, {-1, true, 30, "", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heat h;
        h.max_fps = c.limit_before;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.heat);
            // The line keeps its last text, so a flash is recognised by the text changing. The
            // same message flashed twice running would count as none, and the steps avoid that.
            std::string before = h.status.text();
            h.watch.on_heat(s.heat);
            EXPECT_EQ(h.watch.capped(), s.capped);
            EXPECT_EQ(h.max_fps, s.fps);
            EXPECT_EQ(h.status.text() == before ? std::string() : h.status.text(), std::string(s.flash));
            EXPECT_EQ(static_cast<int>(h.dialogs.open.size()), s.dialogs);
            if (s.dialogs > 0) {
                EXPECT_EQ(h.dialogs.open.back().title, "PHONE TOO HOT");
            }
            EXPECT_EQ(h.watch.heat(), s.heat);
        }
    }
}

TEST(HeatWatch, PollsEveryFiveSecondsAfterAFirstPollAtTheEndOfTheStepAndLogsEachChange) {
    Heat h;
    std::vector<std::function<void()>>& deferred = h.deferred;
    // A second watch over the same parts; the fixture's own is not built in this test.
    HeatWatch watch{Optional<AndroidProbe>(h.probe), h.timers, h.status, h.dialogs, h.host};
    LogCapture cap;
    h.thermal = 2;
    watch.build();
    EXPECT_TRUE(watch.running());
    EXPECT_EQ(watch.heat(), -1);
    ASSERT_EQ(deferred.size(), 1u);
    // Running the stored call by hand plays the end of the step; until then the status is still
    // the unknown -1.
    deferred[0]();
    EXPECT_EQ(watch.heat(), 2);
    EXPECT_TRUE(cap.contains("[heat] thermal status -1 -> 2 (headroom 0.75)"));
    EXPECT_TRUE(cap.contains("[calib] lens: "));
    h.thermal = 3;
    // 4.9 s falls just short of the five-second poll; the next 0.2 s brings it to 5.1 s, and the
    // new 3 is read.
    h.timers.advance(4.9);
    EXPECT_EQ(watch.heat(), 2);
    h.timers.advance(0.2);
    EXPECT_EQ(watch.heat(), 3);
    EXPECT_EQ(h.max_fps, 30);

    // No probe, or one that is not there: no timer, the status stays unknown.
    HeatWatch none{Optional<AndroidProbe>::absent(), h.timers, h.status, h.dialogs, h.host};
    none.build();
    EXPECT_FALSE(none.running());
    AndroidProbe absent(nullptr);
    HeatWatch off{Optional<AndroidProbe>(absent), h.timers, h.status, h.dialogs, h.host};
    off.build();
    EXPECT_FALSE(off.running());
    h.timers.advance(10.0);
    EXPECT_EQ(off.heat(), -1);
}

}  // namespace
}  // namespace vxr

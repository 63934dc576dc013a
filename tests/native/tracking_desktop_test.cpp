#include "native/tracking_desktop.h"

#include <gtest/gtest.h>

#include "native/tracking_live.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

TEST(DesktopTracking, TheSettingTextNamesOneStandInOrNone) {
    struct Case {
        const char* text;
        std::optional<TrackingStandIn> want;
    };
    // Case does not matter, but spaces are not trimmed. Empty text is no choice at all, which
    // differs from choosing NONE.
    const Case cases[] = {{"live", TrackingStandIn::LIVE},     {"Replay", TrackingStandIn::REPLAY},
                          {"NONE", TrackingStandIn::NONE},     {"", std::nullopt},
                          {"live ", std::nullopt},             {"camera", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(tracking_stand_in_from_text(c.text), c.want) << '"' << c.text << '"';
    // Written text must read back as the same choice.
    for (auto w : {TrackingStandIn::NONE, TrackingStandIn::REPLAY, TrackingStandIn::LIVE})
        EXPECT_EQ(tracking_stand_in_from_text(tracking_stand_in_text(w)), w);
}

TEST(DesktopTracking, EachChoiceGivesItsComponent) {
    test::TempDir dir;
    // Written before the replay component is made and started, which needs it there.
    dir.write("tracking_replay.txt", "0|F|1|0|1\n");
    FakeClock clock;
    MainQueue queue;

    EXPECT_EQ(make_desktop_tracking(TrackingStandIn::NONE, queue, clock, dir.path()).component(), nullptr);

    DesktopTracking replay = make_desktop_tracking(TrackingStandIn::REPLAY, queue, clock, dir.path());
    ASSERT_NE(replay.component(), nullptr);
    std::vector<std::string> started;
    replay.component()->tracking_started.connect([&](const std::string& m) { started.push_back(m); });
    EXPECT_EQ(replay.component()->start("landmark", "rear"), "ok");
    // The started signal is checked only after the queue has been drained.
    queue.drain();
    EXPECT_EQ(started, std::vector<std::string>{"landmark"});

    // The live one is built without touching a camera; the start is what looks for one.
    DesktopTracking live = make_desktop_tracking(TrackingStandIn::LIVE, queue, clock, dir.path());
    ASSERT_NE(dynamic_cast<LiveTracking*>(live.component()), nullptr);
    // Processing before any start must be harmless.
    live.process(0.016);
}

}  // namespace
}  // namespace vxr

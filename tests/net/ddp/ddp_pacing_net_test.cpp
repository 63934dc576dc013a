// The LED output's pacing against the show's frames: a rate that does not divide the frame rate is held on
// average, a rate above the frame rate gives every frame, and after a stall the output goes on from now
// without a burst of frames to catch up.
#include <gtest/gtest.h>

#include "net/ddp/ddp_output.h"
#include "tests/net/ddp/panel_listener.h"

namespace vxr {
namespace {

TEST(DdpPacing, RatesAreHeldOnAverageAtSixtyFramesASecondAndAStallSendsOneFrame) {
    test::PanelListener panel;
    ASSERT_TRUE(panel.ok());
    FakeClock clock;
    ImageDdpSource red{Image::blank(64, 64, 255, 0, 0)};
    DdpOutput ddp(clock, "127.0.0.1", "127.0.0.1");
    ddp.target_ip = "127.0.0.1";
    ddp.target_port = panel.port();
    ddp.set_source(&red);
    ddp.set_enabled(true);
    ASSERT_TRUE(ddp.enabled());
    const auto frame = [&](std::int64_t usec) {
        clock.advance_usec(usec);
        ddp.process(static_cast<double>(usec) / 1e6);
        ddp.on_frame_drawn();
    };
    struct Case {
        double asked;
        int want;  // frames in three seconds of 60 frames a second
    } cases[] = {{15, 45}, {24, 72}, {45, 135}, {59, 177}, {60, 180}, {120, 180}};
    for (const Case& c : cases) {
        ddp.send_fps = c.asked;
        frame(1'000'000);  // a stall: the next frame starts a fresh grid
        const int sent0 = ddp.get_frames_sent();
        for (int i = 0; i < 180; ++i) frame(16'667);
        EXPECT_NEAR(ddp.get_frames_sent() - sent0, c.want, 1) << c.asked << " fps asked";
    }
    // A stall of five seconds is followed by one frame, not by a burst.
    ddp.send_fps = 30;
    frame(5'000'000);
    const int sent0 = ddp.get_frames_sent();
    frame(16'667);
    frame(16'667);
    EXPECT_LE(ddp.get_frames_sent() - sent0, 1);
    panel.drain(50);
    EXPECT_FALSE(panel.frames.empty());
}

TEST(DdpPacing, AtLowRatesNoTwoFramesFollowCloserThanTheIntervalLessOneShowFrame) {
    test::PanelListener panel;
    ASSERT_TRUE(panel.ok());
    FakeClock clock;
    ImageDdpSource red{Image::blank(64, 64, 255, 0, 0)};
    DdpOutput ddp(clock, "127.0.0.1", "127.0.0.1");
    ddp.target_ip = "127.0.0.1";
    ddp.target_port = panel.port();
    ddp.set_source(&red);
    ddp.send_fps = 2;
    ddp.set_enabled(true);
    ASSERT_TRUE(ddp.enabled());
    // Show frames of 1/60 s with a hitch shorter than the interval now and then: a frame sent late by the
    // hitch must not let the next one follow early to make up for it.
    std::vector<double> sent_at;
    for (int i = 0; i < 1200; ++i) {
        const std::int64_t usec = i % 37 == 36 ? 300'000 : 16'667;
        clock.advance_usec(usec);
        const int before = ddp.get_frames_sent();
        ddp.process(static_cast<double>(usec) / 1e6);
        ddp.on_frame_drawn();
        if (ddp.get_frames_sent() > before) sent_at.push_back(clock.now_sec());
    }
    ASSERT_GT(sent_at.size(), 20u);
    for (std::size_t i = 1; i < sent_at.size(); ++i)
        EXPECT_GE(sent_at[i] - sent_at[i - 1], 0.5 - DdpOutput::PACE_SLACK_SEC - 1e-9) << "frame " << i;
    panel.drain(50);
}

}  // namespace
}  // namespace vxr

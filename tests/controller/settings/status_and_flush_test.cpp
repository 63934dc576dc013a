// The status line's timing (newest message wins) and when the settings are written.
#include <gtest/gtest.h>

#include "controller/settings/settings_flush.h"
#include "controller/shell.h"
#include "controller/kit/status_line.h"
#include "platform/scene/timers.h"

namespace vxr {

TEST(StatusLine, NewestMessageWinsAndKeepsItsWholeTime) {
    Timers timers;
    StatusLine s(timers);
    s.flash("ONE");
    timers.advance(1.0);
    s.flash("TWO");
    timers.advance(2.0);  // ONE's time is up, but TWO took the line
    EXPECT_TRUE(s.visible());
    EXPECT_EQ(s.text(), "TWO");
    timers.advance(0.6);
    EXPECT_FALSE(s.visible());
}

TEST(StatusLine, HeldTextIsNotHiddenByAnEarlierFlash) {
    Timers timers;
    StatusLine s(timers);
    s.flash("RESCANNED");
    timers.advance(0.5);
    s.hold("NO CLIPS FOUND IN:\n/x");
    timers.advance(10.0);
    EXPECT_TRUE(s.visible());
    EXPECT_EQ(s.text(), "NO CLIPS FOUND IN:\n/x");
}

TEST(SettingsFlush, ABurstOfChangesIsOneWriteAfterTheFirstChange) {
    int writes = 0;
    SettingsFlush f([&] { return ++writes > 0; });
    double t = 0.0, written_at = -1.0;
    for (int frame = 0; frame < 120; ++frame) {  // 2 s at 60 fps
        if (frame < 60 && frame % 2 == 0) f.mark_dirty();  // 30 changes within the first second
        f.process(1.0 / 60.0);
        t += 1.0 / 60.0;
        if (writes == 1 && written_at < 0) written_at = t;
    }
    EXPECT_EQ(writes, 1);
    EXPECT_NEAR(written_at, 1.5, 1.0 / 60.0 + 1e-9);
}

TEST(SettingsFlush, ChangesThatGoOnAreWrittenWhileTheyGoOn) {
    int writes = 0;
    SettingsFlush f([&] { return ++writes > 0; });
    for (int step = 0; step < 10; ++step) {  // a change every 0.5 s for 5 s
        f.mark_dirty();
        f.process(0.5);
    }
    EXPECT_GE(writes, 3);  // not postponed until the changes stop
}

TEST(SettingsFlush, PauseWritesAtOnceOnlyWhenSomethingChanged) {
    int writes = 0;
    SettingsFlush f([&] { return ++writes > 0; });
    EXPECT_FALSE(f.flush_now());
    f.mark_dirty();
    EXPECT_TRUE(f.flush_now());
    f.process(5.0);
    EXPECT_EQ(writes, 1);
}

// A write that fails keeps the changes pending: the next flush tries again, and so does a pause, so the
// values are not lost at the next close.
TEST(SettingsFlush, AFailedWriteStaysPendingUntilOneSucceeds) {
    int attempts = 0;
    bool disk_ok = false;
    SettingsFlush f([&] {
        ++attempts;
        return disk_ok;
    });
    f.mark_dirty();
    f.process(1.6);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(f.dirty());
    f.process(1.0);
    EXPECT_EQ(attempts, 1);  // not every frame: again after another 1.5 s
    f.process(0.6);
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(f.flush_now());
    disk_ok = true;
    EXPECT_TRUE(f.flush_now());
    EXPECT_FALSE(f.dirty());
    EXPECT_EQ(attempts, 4);
}

// The editors draw over the preview with this mapping: the larger ratio when the preview covers.
TEST(OutputToScreen, CoverAndFit) {
    ScreenTransform cover = output_to_screen({2400, 1080}, {1920, 1080}, true);
    EXPECT_FLOAT_EQ(cover.scale, 1.25f);
    EXPECT_FLOAT_EQ(cover.offset.x, 0.0f);
    EXPECT_FLOAT_EQ(cover.offset.y, -135.0f);
    ScreenTransform fit = output_to_screen({2400, 1080}, {1920, 1080}, false);
    EXPECT_FLOAT_EQ(fit.scale, 1.0f);
    EXPECT_FLOAT_EQ(fit.offset.x, 240.0f);
    EXPECT_FLOAT_EQ(fit.apply({1920, 1080}).x, 2160.0f);
}

}  // namespace vxr

// The audio cut: which onsets cut for which band choice, what blocks it, and the refractory time.
#include <gtest/gtest.h>

#include "analysis/sound/global_bus.h"
#include "controller/audio_switch.h"
#include "controller/settings_file.h"
#include "platform/os/log.h"
#include "tests/controller/controller_fakes.h"

namespace vxr {
namespace {

TEST(AudioSwitch, CutsOnTheChosenOnsetsAtMostOnceIn200ms) {
    test::FakeDeck lane;
    SwitchMode mode = SwitchMode::RANDOM;
    bool camera = false, drives = false;
    double now = 10.0;
    AudioSwitch sw(AudioSwitchParts{&lane, nullptr, [&] { return mode; }, [&] { return camera; },
                                    [&] { return drives; }, [&] { return now; }});
    SettingsRecord r;
    r.deck.audio_switch = true;
    auto cuts = [&] { return std::count(lane.calls.begin(), lane.calls.end(), "swap"); };

    struct Case {
        int band_choice;
        int onset;  // -1: a level onset, else the band
        bool cuts;
    };
    const Case cases[] = {
        {0, -1, true},  {0, GlobalBus::BAND_LOW, false}, {1, GlobalBus::BAND_LOW, true}, {1, -1, false},
        {2, GlobalBus::BAND_HIGH, true}, {2, GlobalBus::BAND_LOW, false}, {1, GlobalBus::BAND_MID, false},
        {2, GlobalBus::BAND_MID, false},
    };
    for (const Case& c : cases) {
        r.deck.audio_band = c.band_choice;
        sw.read_settings(r);
        long before = cuts();
        now += 1.0;
        if (c.onset < 0) {
            sw.on_audio_onset();
        } else {
            sw.on_band_onset(c.onset);
        }
        EXPECT_EQ(cuts() - before, c.cuts ? 1 : 0) << c.band_choice << " " << c.onset;
    }

    // 150 ms apart: one cut; the refractory time counts from the last attempt that got through.
    LogCapture cap;
    now += 1.0;
    EXPECT_TRUE(sw.fire());
    EXPECT_TRUE(cap.contains("[AudioSwitch] cut gap=4.000s lvl=0.000"));
    now += 0.15;
    EXPECT_FALSE(sw.fire());
    now += 0.06;
    EXPECT_TRUE(sw.fire());
    // Blocked: MANUAL, a driving sequence, the camera, switching off.
    now += 1.0;
    for (auto block : std::initializer_list<std::function<void(bool)>>{
             [&](bool on) { mode = on ? SwitchMode::MANUAL : SwitchMode::LFO; }, [&](bool on) { drives = on; },
             [&](bool on) { camera = on; }, [&](bool on) { sw.set_enabled(!on); }}) {
        block(true);
        EXPECT_FALSE(sw.fire());
        block(false);
    }
    EXPECT_TRUE(sw.fire());
}

TEST(AudioSwitch, TheFirstCutLogsNoGap) {
    test::FakeDeck lane;
    AudioSwitch sw(AudioSwitchParts{&lane, nullptr, [] { return SwitchMode::SEQUENTIAL; }, {}, {}, [] { return 1.0; }});
    sw.set_enabled(true);
    LogCapture cap;
    EXPECT_TRUE(sw.fire());
    EXPECT_TRUE(cap.contains("[AudioSwitch] cut gap=-- lvl=0.000"));
}

}  // namespace
}  // namespace vxr

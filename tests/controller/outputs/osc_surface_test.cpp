// The OSC address space through the spine: the input table's commands and argument readings as a table,
// the output snapshot in its order with and without the tracker, events at the head of the next bundle,
// and the TRACKING section's "OSC out" row switching the sender.
#include <gtest/gtest.h>

#include <poll.h>

#include "controller/outputs/osc_args.h"
#include "controller/lanes/seq_queue.h"
#include "net/osc/osc_codec.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "tests/controller/tracking/tracking_show_fixture.h"

namespace vxr {
namespace {

using OscShow = test::TrackingShow;
using Args = std::vector<OscArg>;

// These readers never fail on a wrong type. An empty list gives no number, while a string in a
// number's place reads as 0, so callers can tell a missing argument from an unusable one.
TEST(OscArgs, NumbersChoicesAndLanes) {
    EXPECT_EQ(osc_number({}), std::nullopt);
    EXPECT_EQ(osc_number({std::int32_t{3}}), 3.0);
    EXPECT_EQ(osc_number({0.25}), 0.25);
    EXPECT_EQ(osc_number({std::string("x")}), 0.0);
    // A name's position is the index osc_index returns, so the order here decides the wanted
    // values below: BEAT is 1 and LFO is 3.
    const std::array<const char*, 4> names = {"MANUAL", "BEAT", "AUDIO", "LFO"};
    struct Case {
        Args args;
        std::optional<int> want;
    };
    // Names match in whole and without regard to case, so "beats" finds nothing. Numbers are cut
    // toward zero before the range check: 2.9 gives 2 and -0.5 gives 0, which is still valid,
    // while -1.0 and 4 fall outside 0..3 and give no index.
    for (const Case& c : std::vector<Case>{{{std::string("Beat")}, 1},
                                           {{std::string("lfo")}, 3},
                                           {{std::string("beats")}, std::nullopt},
                                           {{2.9}, 2},
                                           {{-0.5}, 0},
                                           {{std::int32_t{4}}, std::nullopt},
                                           {{-1.0}, std::nullopt},
                                           {{}, std::nullopt}}) {
        EXPECT_EQ(osc_index(c.args, names), c.want) << osc_format_message({"/x", c.args});
    }
    // The lane is the second argument, after the value. Only a string that reads as b in either
    // case picks lane b; another letter, a number or a missing argument falls back to lane a.
    EXPECT_EQ(osc_lane({std::int32_t{3}, std::string("B")}), "b");
    EXPECT_EQ(osc_lane({std::int32_t{3}, std::string("c")}), "a");
    EXPECT_EQ(osc_lane({std::int32_t{3}, std::int32_t{1}}), "a");
    EXPECT_EQ(osc_lane({std::int32_t{3}}), "a");
    // A double beyond the int range is held at the largest int, because converting it directly
    // would be undefined behaviour in C++. In range, the fraction is dropped toward zero, so -3.7
    // gives -3 and not -4.
    EXPECT_EQ(osc_int(1e20), 2147483647);
    EXPECT_EQ(osc_int(-3.7), -3);
}

// Every row runs against the same show, so a row's check often rests on what earlier rows left
// behind. Inserting, removing or moving a row can change the outcome of those after it.
TEST_F(OscShow, TheInputTableDrivesTheShow) {
    write_settings("");
    start();
    OscSurface& osc = show->osc();
    Crossfader& xf = show->crossfader();
    struct Case {
        const char* address;
        Args args;
        std::function<bool()> holds;
        std::string flash;  // "" : whatever the status line says
    };
    // The order carries meaning. The mode is set to BEAT first so that the plain fader value after
    // it can prove the override back to MANUAL. The AUDIO set by 2.9 is what the out-of-range 4
    // and the empty list must leave alone, and the 128 BPM is what the wrongly cased address and
    // the /vxr/out/ address must not change.
    const std::vector<Case> cases = {
        {"/vxr/xfade/mode", {std::string("Beat")}, [&] { return xf.mode() == XfadeMode::BEAT; }, "OSC: XFADE BEAT"},
        {"/vxr/xfade", {0.25},
         [&] { return xf.mode() == XfadeMode::MANUAL && xf.value() == 0.25; }, "XFADE: MANUAL (override)"},
        {"/vxr/xfade", {1.7}, [&] { return xf.value() == 1.0; }, ""},
        {"/vxr/xfade", {std::string("half")}, [&] { return xf.value() == 0.0; }, ""},
        {"/vxr/xfade/mode", {2.9}, [&] { return xf.mode() == XfadeMode::AUDIO; }, "OSC: XFADE AUDIO"},
        {"/vxr/xfade/mode", {std::int32_t{4}}, [&] { return xf.mode() == XfadeMode::AUDIO; }, ""},
        {"/vxr/xfade/mode", {}, [&] { return xf.mode() == XfadeMode::AUDIO; }, ""},
        {"/vxr/bpm", {30.0}, [&] { return beat.bpm == 120.0; }, ""},
        {"/vxr/bpm", {400.0}, [&] { return beat.bpm == 300.0; }, "OSC: BPM 400.0"},
        {"/vxr/bpm", {std::int32_t{128}}, [&] { return beat.bpm == 128.0; }, "OSC: BPM 128.0"},
        {"/vxr/mode", {std::string("random")}, [&] { return show->mode() == SwitchMode::RANDOM; }, "OSC: MODE RANDOM"},
        {"/vxr/mode", {std::int32_t{1}}, [&] { return show->mode() == SwitchMode::SEQUENTIAL; }, "OSC: MODE SEQUENTIAL"},
        {"/vxr/seq/slot", {3.0, std::string("B")},
         [&] {
             // A size of exactly 1 shows that none of the earlier rows queued anything. The entry
             // stays pending because no bar passes while the table runs.
             const auto& p = show->seq_queue().pending();
             return p.size() == 1 && p[0].lane == "b" && p[0].op == "slot" && p[0].slot == 3;
         },
         "OSC: SLOT 3 @ BAR"},
        {"/vxr/seq/slot", {std::string("x")},  // slot 0 names no arrangement: refused, no flash
         [&] { return show->seq_queue().pending().size() == 1; }, "OSC: SLOT 3 @ BAR"},
        {"/vxr/seq/auto", {std::int32_t{1}},
         [&] {
             // The newest action is at the back. The message names no lane, so this also checks
             // the fallback to lane a, and the integer 1 reads as on.
             const SeqAction& a = show->seq_queue().pending().back();
             return a.lane == "a" && a.op == "auto" && a.on;
         },
         "OSC: AUTO ON @ BAR"},
        {"/vxr/lane_b/source", {std::string("net")},
         [&] { return show->lane_b().source() == LaneBSource::CLIP; }, "LANE B: NET NEEDS VIDEO LINK ON"},
        {"/vxr/lane_b/source", {std::string("cable")}, [&] { return show->lane_b().source() == LaneBSource::CLIP; }, ""},
        {"/VXR/BPM", {90.0}, [&] { return beat.bpm == 128.0; }, ""},
        {"/vxr/out/bpm", {90.0}, [&] { return beat.bpm == 128.0; }, ""},
    };
    for (const Case& c : cases) {
        const std::string before = status();
        osc.on_osc(c.address, c.args);
        EXPECT_TRUE(c.holds()) << osc_format_message({c.address, c.args});
        // The status line keeps its last text until something replaces it. That is how the refused
        // slot row can expect the flash of the accepted slot 3 before it: an unchanged line means
        // no new flash.
        if (!c.flash.empty()) EXPECT_EQ(status(), c.flash) << osc_format_message({c.address, c.args});
    }
    // A flood of out-of-range slots: nothing queued, one log line a second with the count held back.
    {
        // The refusal log is limited by this clock, which moves only when the test advances it.
        // Without the step, the first line of the flood would still fall in the second opened by
        // the slot 0 refusal and be held back.
        clock.advance_sec(1.1);  // past the line the table's own refusals logged
        LogCapture log;
        const std::size_t queued = show->seq_queue().pending().size();
        // All 2000 messages arrive at one instant of the test clock: the first is logged and 1999
        // are only counted. The message sent after another 1.1 s logs again and reports that
        // count.
        for (int i = 0; i < 2000; ++i) osc.on_osc("/vxr/seq/slot", {std::int32_t{9}});
        clock.advance_sec(1.1);
        osc.on_osc("/vxr/seq/slot", {std::int32_t{9}});
        EXPECT_EQ(show->seq_queue().pending().size(), queued);
        EXPECT_EQ(log.text(), "[osc] /vxr/seq/slot: slot 9 outside 1..6, refused\n"
                              "[osc] /vxr/seq/slot: slot 9 outside 1..6, refused (and 1999 more since the last line)\n");
    }
    // A flood between two bars stops queueing at the cap.
    for (int i = 0; i < 500; ++i) osc.on_osc("/vxr/seq/slot", {std::int32_t{2}});
    // Two actions were already pending, slot 3 and auto, so they count toward the cap together
    // with the accepted slots from the loop.
    EXPECT_EQ(show->seq_queue().pending().size(), OscSurface::SEQ_QUEUE_CAP);
}

// Keeps the addresses in snapshot order, so that a comparison checks the sequence as well as the
// set.
std::vector<std::string> addresses(const OscSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& [a, v] : s) out.push_back(a);
    return out;
}

TEST_F(OscShow, TheSnapshotHoldsTheStateThenTheTrackerThenTheTriggerLanes) {
    write_settings("[tracking]\nenabled = true\ncrowd_spike = true\ncrowd_osc_slots = true\n[triggers]\nnear = \"head_z 0.6 0.4\"\n");
    start();
    // These ten come first in each snapshot, at indices 0 to 9; the index checks further down rely
    // on that.
    const std::vector<std::string> state = {
        "/vxr/out/xfade", "/vxr/out/xfade/mode", "/vxr/out/bpm", "/vxr/out/mode", "/vxr/out/clip",
        "/vxr/out/seq/auto", "/vxr/out/lane_b/arm", "/vxr/out/lane_b/source", "/vxr/out/beat", "/vxr/out/bar"};
    std::vector<std::string> stopped = state;
    stopped.push_back("/vxr/out/trigger/near");
    // Tracking is enabled in the settings, yet its addresses appear only once the tracker reports
    // that it has started. Until then the trigger lane follows the state directly, at index 10.
    EXPECT_EQ(addresses(show->osc().snapshot()), stopped) << "the tracker has not reported its start";

    fake->tracking_started.emit(TRACKING_MODE_CROWD);
    const OscSnapshot s = show->osc().snapshot();
    // 10 state, 8 tracker, 8 crowd, 6 slots x 4, 6 field channels, 1 lane.
    EXPECT_EQ(s.size(), 10u + 8 + 8 + 24 + 6 + 1);
    // The blocks lie end to end: state 0..9, tracker 10..17, crowd 18..25, slots 26..49, field
    // 50..55 and the trigger lane at 56. With four addresses a slot, p1 begins at 26 and p6 ends
    // at 26 + 6 * 4 - 1 = 49.
    const auto a = addresses(s);
    EXPECT_EQ(a[10], "/vxr/out/track/presence");
    EXPECT_EQ(a[18], "/vxr/out/crowd/count");
    EXPECT_EQ(a[26], "/vxr/out/crowd/p1/present");
    EXPECT_EQ(a[49], "/vxr/out/crowd/p6/size");
    EXPECT_EQ(a[50], "/vxr/out/field/occupied_volume");
    EXPECT_EQ(a[55], "/vxr/out/field/presence");
    EXPECT_EQ(a[56], "/vxr/out/trigger/near");
    // Modes and sources go out as lower-case names, not as indices. std::get throws if the variant
    // holds another type, so these lines check the type as well as the text.
    EXPECT_EQ(std::get<std::string>(s[1].second), "manual");
    EXPECT_EQ(std::get<std::string>(s[3].second), "manual");
    EXPECT_EQ(std::get<std::string>(s[7].second), "clip");
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(s[8].second));
    EXPECT_TRUE(std::holds_alternative<double>(s[18].second));

    // The beat clock's beat and bar indices as they come.
    beat.beat.emit(41);
    beat.bar.emit(10);
    const OscSnapshot t = show->osc().snapshot();
    EXPECT_EQ(std::get<std::int64_t>(t[8].second), 41);
    EXPECT_EQ(std::get<std::int64_t>(t[9].second), 10);
}

TEST_F(OscShow, TheOscOutRowSwitchesTheSenderAndSubjectEventsLeadTheNextBundle) {
    UdpSocket listener;
    // Port 0 lets the system pick a free port. The socket has to be open before the settings are
    // written, because they name the port it was given.
    ASSERT_TRUE(listener.open("127.0.0.1", 0));
    write_settings("[osc]\nout_targets = \"127.0.0.1:" + std::to_string(listener.local_port()) +
                   "\"\nout_rate_hz = 60\n[tracking]\nenabled = true\n");
    start();
    // Having targets in the settings does not start the sender; it exists only while the row is
    // switched on.
    EXPECT_EQ(show->osc().output(), nullptr);
    EXPECT_EQ(rows().osc_out_button()->text(), "OSC OUT: OFF");
    EXPECT_EQ(rows().osc_targets_label()->text(),
              "\u2192 127.0.0.1:" + std::to_string(listener.local_port()) + " @ 60 Hz");
    rows().osc_out_button()->pressed.emit();
    EXPECT_EQ(status(), "OSC OUT: ON");
    EXPECT_EQ(rows().osc_out_button()->text(), "OSC OUT: ON");
    ASSERT_NE(show->osc().output(), nullptr);

    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    fake->subject_acquired.emit();
    EXPECT_EQ(status(), "TRACK: SUBJECT LOCKED");
    // At 60 Hz a bundle is due about every 0.017 s, so one frame of 0.05 s is long enough for a
    // send. The event is raised before the frame so that it is waiting when the bundle is built.
    frame(0.05);
    std::vector<OscMessage> got;
    // Delivery through the socket is not instant, so the loop polls up to 50 times for 100 ms,
    // about 5 s at most, and ends once something has been decoded.
    for (int i = 0; i < 50 && got.empty(); ++i) {
        pollfd p{listener.fd(), POLLIN, 100};
        ::poll(&p, 1, 100);
        while (std::optional<UdpDatagram> d = listener.receive()) {
            osc_decode(d->bytes.data(), d->bytes.size(), [&](OscMessage&& m) {
                got.push_back(std::move(m));
                return true;
            });
        }
    }
    ASSERT_FALSE(got.empty());
    // The event comes ahead of the state, whose first address follows at got[1]. The ",i 1" is the
    // OSC type tag for one 32-bit integer, then its value.
    EXPECT_EQ(osc_format_message(got[0]), "/vxr/out/track/acquired ,i 1");
    EXPECT_EQ(got[1].address, "/vxr/out/xfade");

    rows().osc_out_button()->pressed.emit();
    EXPECT_EQ(show->osc().output(), nullptr);
    EXPECT_EQ(status(), "OSC OUT: OFF");
    // Pausing comes before the file is read, so the check sees the switch as it was saved and not
    // just as it stands in memory.
    show->on_pause();
    SettingsRecord r;
    load_settings_file((dir.path() / "settings.cfg").string(), r);
    EXPECT_FALSE(r.osc.out_enabled);
}

}  // namespace
}  // namespace vxr

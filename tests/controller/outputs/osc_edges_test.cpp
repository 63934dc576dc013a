// The edges of the OSC surface and the bar queue behind it: a number that is not finite, the exact 0.5 of
// the on/off commands, a lane argument that is not there, and slot numbers first, last and one past.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/lanes/seq_queue.h"
#include "net/osc/osc_codec.h"
#include "platform/os/log.h"
#include "tests/controller/tracking/tracking_show_fixture.h"

namespace vxr {
namespace {

using OscEdges = test::TrackingShow;
using Args = std::vector<OscArg>;

TEST_F(OscEdges, NumbersThatAreNotFiniteHalfwayValuesAndAMissingLane) {
    write_settings("");
    start();
    OscSurface& osc = show->osc();
    const auto& pending = show->seq_queue().pending();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* address;
        Args args;
        std::function<bool()> holds;
    };
    std::size_t queued = 0;  // the queue's length before each case
    const std::vector<Case> cases = {
        {"/vxr/xfade", {0.75}, [&] { return show->crossfader().value() == 0.75; }},
        {"/vxr/xfade", {nan}, [&] { return show->crossfader().value() == 0.0; }},  // reads as 0
        {"/vxr/xfade", {0.75}, [&] { return show->crossfader().value() == 0.75; }},
        {"/vxr/xfade", {-inf}, [&] { return show->crossfader().value() == 0.0; }},
        {"/vxr/bpm", {inf}, [&] { return beat.bpm == 120.0; }},
        {"/vxr/seq/auto", {0.5}, [&] { return pending.back().on; }},
        {"/vxr/seq/auto", {0.4999}, [&] { return !pending.back().on; }},
        {"/vxr/seq/auto", {nan}, [&] { return !pending.back().on; }},
        {"/vxr/seq/slot", {3.0}, [&] { return pending.back().lane == "a" && pending.back().slot == 3; }},
        {"/vxr/seq/slot", {6.9, std::string("b")}, [&] { return pending.back().lane == "b" && pending.back().slot == 6; }},
        // Slot 0 (not a number) and a slot past any int name no saved arrangement: nothing is queued.
        {"/vxr/seq/slot", {nan, std::string("b")}, [&] { return pending.size() == queued; }},
        {"/vxr/seq/slot", {1e300}, [&] { return pending.size() == queued; }},
    };
    for (const Case& c : cases) {
        queued = pending.size();
        osc.on_osc(c.address, c.args);
        EXPECT_TRUE(c.holds()) << osc_format_message({c.address, c.args});
    }
}

// A slot number builds a file name, so only 1..6 go on to the sequencer; the others stop at the queue.
TEST_F(OscEdges, OnlySlotsOneToSixReachTheSequencer) {
    write_settings("");
    start();
    struct Row {
        int slot;
        bool refused_at_the_queue;
    };
    for (const Row& r : {Row{-1, true}, Row{0, true}, Row{1, false}, Row{6, false}, Row{7, true}, Row{2147483647, true}}) {
        SCOPED_TRACE(r.slot);
        LogCapture logs;
        show->seq_queue().queue({"b", "slot", r.slot, false});
        show->seq_queue().on_beatclock_bar_link(1);
        EXPECT_EQ(logs.contains("slot " + std::to_string(r.slot) + " outside 1..6, skipped"), r.refused_at_the_queue)
            << logs.text();
    }
}

}  // namespace
}  // namespace vxr

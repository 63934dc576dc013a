#pragma once
// TriggerLane: one tracker channel turned into `fired` and `released` events, with hysteresis
// (enter_at above exit_at), one dwell time for both ways, inversion, and optional quantisation to the
// next beat or bar. The beat grid reaches a lane as method calls (on_beat, on_bar) from its owner, which
// forwards the beat clock's events; a lane whose `has_clock` is false fires a quantised commit at once.
// Main thread only; times in milliseconds of one monotonic clock.
//
//   TriggerLane lane;                       // channel "head_z", enter 0.6, exit 0.4, dwell 250 ms
//   lane.fired.connect([] { ... });
//   lane.feed(trigger_channel_read(lane.channel, frame, lane.invert), now_ms);   // each new frame
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/tracking/tracker_frame.h"
#include "platform/scene/signal.h"

namespace vxr {

// The channel names a lane can watch, with the frame index each reads.
struct TriggerChannelEntry {
    const char* name;
    int index;
};
inline constexpr TriggerChannelEntry TRIGGER_CHANNELS[] = {
    {"head_x", IDX_HEAD_X},   {"head_y", IDX_HEAD_Y},     {"head_z", IDX_HEAD_Z},
    {"head_size", IDX_HEAD_SIZE}, {"presence", IDX_PRESENCE}, {"crowded", IDX_CROWDED},
    {"hand_x", IDX_HAND_X},   {"hand_y", IDX_HAND_Y},     {"hand_present", IDX_HAND_PRESENT},
};

// The value a lane on `channel` sees in `frame`: a head channel while presence < 0.5, or a hand channel
// (hand_present aside) while hand presence < 0.5, is gated and reads 0.0, or 1.0 when inverted.
// An unknown channel reads 0.0.
double trigger_channel_read(const std::string& channel, const TrackerFrame& frame, bool invert);

class TriggerLane {
public:
    std::string channel = "head_z";
    double enter_at = 0.6;  // in the channel's value: reaching it (at or below when inverted) enters
    double exit_at = 0.4;   // in the channel's value: falling to it (at or above when inverted) exits
    std::int64_t dwell_ms = 250;
    int quantise = 0;      // 0 none, 1 next beat, 2 next bar
    bool invert = false;
    bool has_clock = false;  // a beat grid calls on_beat/on_bar; set by the owner that forwards them

    Signal<> fired;
    Signal<> released;

    TriggerLane() = default;
    TriggerLane(const TriggerLane&) = delete;
    TriggerLane& operator=(const TriggerLane&) = delete;

    void feed(double value, std::int64_t now_ms);
    void drop();   // reset; `released` when it was live
    void reset();  // back to idle; a pending grid wait does nothing

    void on_beat();
    void on_bar();

    bool is_live() const { return _live; }
    bool is_pending() const { return _pending; }

private:
    void _commit();
    void _fire();
    void _grid(int which);

    bool _live = false;
    std::int64_t _dwell_start = -1;
    std::int64_t _release_start = -1;
    bool _pending = false;
    std::uint64_t _generation = 0;
    std::uint64_t _wait_generation = 0;
};

// One value of the [triggers] settings section: "channel enter exit [dwell_ms quantise invert]",
// separated by runs of blanks.
struct TriggerLaneSpec {
    std::string channel;
    double enter_at = 0.6;  // in the channel's value, as TriggerLane's
    double exit_at = 0.4;   // in the channel's value, as TriggerLane's
    std::int64_t dwell_ms = 250;
    int quantise = 0;  // 0 none, 1 next beat, 2 next bar
    bool invert = false;

    // Empty when fewer than three fields, or a threshold is not a finite number.
    static std::optional<TriggerLaneSpec> parse(const std::string& text);
    std::unique_ptr<TriggerLane> make_lane() const;
};

}  // namespace vxr

#pragma once
// SeqQueue: the sequencer actions that wait for the next bar. The performance strip, OSC and the video link
// queue them; at every bar of the beat clock the bar index is kept, the link's followers get the beat, and
// the whole queue is swapped for an empty one and applied in arrival order, so an action queued while they
// apply waits for the following bar. The clock emits a bar just before the beat of the same moment, so an
// arrangement loaded here is in place before the lanes count that beat. Applying goes through the lanes'
// sequencer. Main thread.
//
//   SeqQueue seq(beat_clock, status);
//   seq.build();                                      // connects the clock's bar
//   seq.queue({"a", "slot", 3, false});               // lands at the next bar
//   link.seq_received -> seq.on_link_seq(lane, op, slot, on, at)
#include <string>
#include <vector>

#include "controller/kit/lanes.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class StatusLine;

// One action, with the fixed keys the link and OSC use.
struct SeqAction {
    std::string lane = "a";  // "a" or "b"; anything else counts as "a"
    std::string op;          // "slot": load arrangement `slot` into the lane; "auto": set its auto-advance
    int slot = 1;            // 1..SEQ_SLOT_COUNT, for "slot"
    bool on = false;         // the auto-advance state, for "auto"
};
// The action as the log shows it: {"lane": "a", "op": "slot", "slot": 3, "on": false}.
std::string describe(const SeqAction& a);

class SeqQueue : public ShowModule {
public:
    static constexpr int SEQ_SLOT_COUNT = 6;

    SeqQueue(BeatClock& clock, StatusLine& status) : _clock(clock), _status(status) {}

    // Filled by the desks that make those concerns.
    void set_sequencer(LaneSequencer& lanes) { _lanes.fill(lanes); }
    void set_link(LinkPort& link) { _link.fill(link); }

    // Connects the beat clock's bar.
    void build() override;

    // `_seq_pending`: appended to by the performance strip and OSC.
    void queue(const SeqAction& a) { _seq_pending.push_back(a); }
    const std::vector<SeqAction>& pending() const { return _seq_pending; }
    // The bar index of the latest bar (the link beat and the OSC output read it).
    int bar_index() const { return _bar_index; }

    void on_beatclock_bar_link(int index);
    // "now" applies at once and says nothing; any other `at` queues for the next bar and
    // shows "LINK SEQ: %s %s @ BAR".
    void on_link_seq(const std::string& lane, const std::string& op, int slot, bool on, const std::string& at);
    void apply_remote_seq(const SeqAction& a);

    // A queued action was applied at a bar (whatever its outcome), for the strip's pending mark.
    Signal<const SeqAction&> applied_at_bar;
    // A feature this build lacks was asked for ("SEQUENCER"); the lanes desk flashes its refusal.
    Signal<const std::string&> refused;

private:
    BeatClock& _clock;
    StatusLine& _status;
    Optional<LaneSequencer> _lanes;  // absent: each action refuses ("SEQUENCER") when it comes due
    Optional<LinkPort> _link;        // absent: no beat goes to the link's followers at the bar
    std::vector<SeqAction> _seq_pending;
    int _bar_index = 0;
    Lifetime _alive;  // last: the clock may outlive this queue
};

}  // namespace vxr

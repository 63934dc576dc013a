/*
 * Holds sequencer actions until the next bar and then applies them through the lanes' sequencer.
 * Link messages enter by `on_link_seq`, which either applies at once or queues, and both ways end
 * in `apply_remote_seq`, where the action is checked. `build` must run first, or no bar arrives
 * and queued actions stay pending.
 */
#include "controller/lanes/seq_queue.h"


#include "analysis/sound/beat_clock.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/os/log.h"

namespace vxr {

std::string describe(const SeqAction& a) {
    return "{\"lane\": \"" + a.lane + "\", \"op\": \"" + a.op + "\", \"slot\": " + std::to_string(a.slot) +
           ", \"on\": " + (a.on ? "true" : "false") + "}";
}

void SeqQueue::build() {
    _clock.bar.connect([this](int index) { on_beatclock_bar_link(index); }, _alive.token());
}

// The index is stored and the link beat sent before the empty-queue return, so both happen on bars
// with nothing to apply.
void SeqQueue::on_beatclock_bar_link(int index) {
    _bar_index = index;
    if (_link.present()) _link->send_beat();
    if (_seq_pending.empty()) return;
    // Taken whole: whatever an action's handlers queue lands in the fresh queue, for the following bar.
    std::vector<SeqAction> due;
    due.swap(_seq_pending);
    for (const SeqAction& a : due) {
        apply_remote_seq(a);
        applied_at_bar.emit(a);
    }
}

void SeqQueue::on_link_seq(const std::string& lane, const std::string& op, int slot, bool on,
                           const std::string& at) {
    SeqAction a{lane, op, slot, on};
    if (at == "now") {
        apply_remote_seq(a);
        return;
    }
    queue(a);
    std::string what = op == "slot" ? std::to_string(slot) : (on ? "ON" : "OFF");
    _status.flash("LINK SEQ: " + upper_utf8(op) + " " + what + " @ BAR");
}

void SeqQueue::apply_remote_seq(const SeqAction& a) {
    // Only the exact text "b" selects lane B, so "B" or an empty string acts on lane A.
    const LaneIndex lane = a.lane == "b" ? LaneIndex::B : LaneIndex::A;
    if (a.op != "slot" && a.op != "auto") {
        log_line("seq", "unknown remote op: %s", describe(a).c_str());
        return;
    }
    if (!_lanes.present()) {
        refused.emit("SEQUENCER");
        return;
    }
    if (a.op == "auto") {
        _lanes->set_lane_auto(lane, a.on);
        return;
    }
    // The slot names a file: only the six there are.
    if (a.slot < 1 || a.slot > SEQ_SLOT_COUNT) {
        log_line("seq", "slot %d outside 1..%d, skipped: %s", a.slot, SEQ_SLOT_COUNT, describe(a).c_str());
        return;
    }
    // Lane B's own file is read once, on first need. Reading it before the slot load keeps that
    // later read from overwriting the loaded arrangement.
    if (lane == LaneIndex::B) _lanes->ensure_lane_b_model();
    _lanes->load_seq_slot_into(lane, a.slot);
}

}  // namespace vxr

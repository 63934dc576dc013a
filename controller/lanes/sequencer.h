#pragma once
// Sequencer: the two sequencer lanes. Each lane is a list of clip slots that steps one slot every so many
// beats while it drives (lane A: auto on, a sequence, SEQUENTIAL mode; lane B: armed, auto on, a sequence,
// showing clips; lane B waits its bar offset after its auto is switched on). Keeps each lane's working
// file ("sequence", "sequence_b" in the data folder, rewritten on every change) and the six saved
// arrangements ("sequences/slot_N"), answers the sequencer strip, feeds the strip's playheads every frame
// and gives each lane's engine its next clip while the lane drives. A lane file that does not read as a
// sequence is kept beside it as "<name>.bad" before the first change replaces it. Main thread.
//
//   Sequencer seq(lane_a, beat_clock, switching, views, library, status, dialogs, data_dir);
//   seq.apply_settings(record);   // beats per slot, lane B's offset
//   seq.load_sequence();          // start-up, right after the settings
//   seq.build();                  // the beat connection and the strip's handlers
//   each frame: seq.frame(dt)     // the playheads
#include <string>
#include <vector>

#include "controller/kit/lanes.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "engine/sequence.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "ui/sequence_strip.h"

namespace vxr {

class BeatClock;
class DeckViews;
class DeckViewSource;
class DialogPort;
class StatusLine;
class SwitchClock;
struct SettingsRecord;

class Sequencer : public ShowModule, public LaneSequencer {
public:
    static constexpr int SEQ_SLOT_COUNT = 6;
    static constexpr std::size_t LABEL_MAX = SequenceStrip::LABEL_MAX;  // code points

    // `library`: which clip ids exist and where their files are; `data_dir` holds the lane files and the
    // folder "sequences".
    Sequencer(DeckEngine& lane_a, BeatClock& beat_clock, SwitchClock& switching, DeckViews& views,
              DeckViewSource& library, StatusLine& status, DialogPort& dialogs, std::string data_dir);
    ~Sequencer() override;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Lane B's deck, once its concern exists: its changes reach the strip (badge, a stopped lane's
    // playhead) and its engine, once made, takes lane B's next-clip provider.
    void set_lane_b_deck(LaneBDeck& deck);
    // The performance strip, once its concern exists.
    void set_perf_strip(PerfStripPort& perf) { _perf.fill(perf); }
    void set_link(LinkPort& link) { _link.fill(link); }
    // Before the library goes: nothing reads it after.
    void teardown() { _library.clear(); }

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // Lane A's working file, then its change handlers; once.
    void load_sequence();
    // The beat connection and the strip's handlers (the strip is made on the grid's first showing).
    void build() override;
    void frame(double delta_sec) override;

    // The nearest of 1, 2, 4, 8, a tie to the smaller.
    static int snap_bps(int beats);

    // LaneSequencer. Lane B handed out is lane B read from its file: an edit can never be lost to a
    // later first read.
    SeqLane& lane(LaneIndex lane) override;
    bool seq_drives() const override;
    bool lane_b_drives() const override;
    void ensure_lane_b_model() override;
    void bind_lane_b_engine(DeckEngine& engine) override;
    void set_lane_auto(LaneIndex lane, bool on) override;
    void load_seq_slot_into(LaneIndex lane, int slot) override;
    void remove_seq_slot(int r, LaneIndex lane) override;

    const SeqLane& lane(LaneIndex lane) const { return lane == LaneIndex::B ? _lane_b : _lane_a; }
    LaneIndex strip_lane() const { return _strip_lane; }
    SeqLane& lane_for_strip() { return lane(_strip_lane); }

    // The cue providers of the two lanes' engines: an index into the engine's clips, -1 for none.
    int seq_next_engine_index() const;
    int lane_b_next_engine_index() const;
    // The strip's playhead to 0 when it shows `lane`.
    void reset_strip_playhead(LaneIndex lane);

    // Stepping.
    void on_seq_beat(int index);
    void advance_sequence_to(int index);
    void advance_lane_b_to(int index);
    void set_lane_a_auto(bool enabled);
    void set_lane_b_auto(bool on);
    void resync_seq_index_to_current();
    void refresh_slot_labels();

    // The strip's requests (on the lane it shows).
    void on_strip_lane_selected(int lane);
    void on_seq_slot_selected(int index);
    void on_seq_reorder_requested(ReorderKind kind, int from, int to);
    void on_seq_clear();
    void on_seq_auto_toggled(bool enabled);
    void on_seq_bps_changed(int beats);
    void on_seq_shuffle();
    void on_seq_save_slot(int slot, const std::string& label);
    void on_seq_load_slot(int slot);
    void on_seq_clear_slot(int slot);

    std::string lane_path(LaneIndex lane) const;
    std::string slot_path(int slot) const;

    Signal<> settings_changed;
    Signal<bool> lane_b_auto_changed;  // for the MODE panel's toggle, which follows without firing

private:
    // A lane file at start-up: its sequence into `seq` when it reads; a file that does not is kept as
    // .bad first. False when such a file could not be kept: then it is never replaced.
    bool _read_lane_file(const std::string& path, Sequence& seq);
    void _save_sequence(LaneIndex lane);
    void _on_sequence_changed();
    void _recue_lane_b();
    int _engine_index_for_clip_id(const DeckEngine& engine, const ClipId& id) const;
    ClipId _current_clip_id(const DeckEngine& engine) const;
    SequenceStrip* _strip() const;
    bool _strip_shows(LaneIndex lane) const;
    void _strip_flash(const std::string& text);
    bool _lane_runs(LaneIndex lane) const;
    double _lane_progress(const SeqLane& lane, double within) const;
    void _connect_strip(SequenceStrip& strip);
    bool _lane_b_clips_armed() const;
    void _on_lane_b_deck_changed();

    DeckEngine& _lane_a_engine;
    BeatClock& _beat;
    SwitchClock& _switching;
    DeckViews& _views;
    Optional<DeckViewSource> _library;  // cleared by teardown(): no clip id is known after it
    StatusLine& _status;
    DialogPort& _dialogs;
    std::string _data_dir;
    // Lane B's deck: absent until its concern exists; lane B then never drives, and a strip tap on lane B
    // says "LANE B NOT ARMED".
    Optional<LaneBDeck> _deck_b;
    // The performance strip: absent until its concern exists; the slot labels go to the clip grid's strip only.
    Optional<PerfStripPort> _perf;
    Optional<LinkPort> _link;  // absent: lane B's AUTO and LOAD act here whatever lane B shows

    SeqLane _lane_a;
    SeqLane _lane_b;
    LaneIndex _strip_lane = LaneIndex::A;
    bool _lane_a_loaded = false;
    bool _lane_b_model_loaded = false;
    bool _lane_a_file_kept = true;  // false: a damaged file could not be kept as .bad, so it stays
    bool _lane_b_file_kept = true;
    bool _connected = false;
    Lifetime _alive;  // last: dialogs answered and beats emitted after this object went do nothing
};

}  // namespace vxr

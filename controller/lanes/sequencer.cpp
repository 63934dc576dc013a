/*
 * Plays two ordered lists of clips, one per lane, by counting beats and telling each lane's engine
 * to jump when a slot's beats are used up. A lane's list, position, beat count and auto flag live
 * in its `SeqLane`, which the beat handler, the strip's handlers and the slot loads all share. The
 * list stores clip ids, and each jump turns an id into an engine index through the library.
 * Changes to a list come back by its `changed` signal, which saves the file and refreshes the
 * grid. Lane A is read by `load_sequence` at start-up and lane B on first need, while `build`
 * connects the beat and the strip.
 */
#include "controller/lanes/sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "analysis/sound/beat_clock.h"
#include "controller/deck/deck_views.h"
#include "controller/kit/dialog_port.h"
#include "controller/settings/settings_file.h"
#include "controller/settings/settings_sections.h"
#include "controller/kit/status_line.h"
#include "controller/lanes/switch_clock.h"
#include "controller/kit/text_case.h"
#include "core/config_file.h"
#include "platform/os/files.h"
#include "platform/os/log.h"
#include "platform/os/text_format.h"
#include "ui/deck_view_source.h"

namespace vxr {

namespace fs = std::filesystem;

namespace {

const char* lane_letter(LaneIndex lane) { return lane == LaneIndex::B ? "B" : "A"; }

std::string trimmed(const std::string& s) {
    const char* ws = " \t\r\n";
    // For "  a b\n" the first kept position is 2 and the last is 4, so three characters are copied
    // and the inner space stays. Text made only of whitespace has no first position and returns
    // empty.
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

Sequencer::Sequencer(DeckEngine& lane_a, BeatClock& beat_clock, SwitchClock& switching, DeckViews& views,
                     DeckViewSource& library, StatusLine& status, DialogPort& dialogs, std::string data_dir)
    : _lane_a_engine(lane_a),
      _beat(beat_clock),
      _switching(switching),
      _views(views),
      _library(library),
      _status(status),
      _dialogs(dialogs),
      _data_dir(std::move(data_dir)) {
    // Lane A's engine is there from the start; lane B's slot stays absent until
    // `bind_lane_b_engine`.
    _lane_a.engine.fill(lane_a);
}

// Expiring the token before the members are destroyed turns away callbacks that might arrive while
// they are being taken down.
Sequencer::~Sequencer() { _alive.expire(); }

int Sequencer::snap_bps(int beats) { return vxr::snap_bps(beats); }

void Sequencer::apply_settings(const SettingsRecord& r) {
    // Saved values pass through the snap, so a hand-edited number cannot bring in an unsupported
    // slot length.
    _lane_a.beats_per_slot = snap_bps(r.seq.lane_a_bps);
    _lane_b.beats_per_slot = snap_bps(r.seq.lane_b_bps);
    // Lane B's offset, armed and auto flags are lane B's deck's to read and write.
}

void Sequencer::collect_settings(SettingsRecord& r) const {
    r.seq.lane_a_bps = _lane_a.beats_per_slot;
    r.seq.lane_b_bps = _lane_b.beats_per_slot;
}

// Asking for lane B loads its file on first use, so a caller cannot edit the empty list before the
// saved one is read. Code that uses `_lane_b` directly skips this step.
SeqLane& Sequencer::lane(LaneIndex l) {
    if (l == LaneIndex::A) return _lane_a;
    ensure_lane_b_model();
    return _lane_b;
}

std::string Sequencer::lane_path(LaneIndex lane) const {
    return _data_dir + (lane == LaneIndex::B ? "/sequence_b" : "/sequence");
}

// The number goes into the path unchecked. The handlers test it against 1..SEQ_SLOT_COUNT first,
// and a new caller has to do the same.
std::string Sequencer::slot_path(int slot) const { return _data_dir + "/sequences/slot_" + std::to_string(slot); }

// ---------------------------------------------------------------------------------------------------------
// The lane files.

bool Sequencer::_read_lane_file(const std::string& path, Sequence& seq) {
    std::error_code ec;
    // The result tells whether the lane file may be overwritten, not whether a sequence was read.
    // With no data folder or no file there is nothing to lose, so the answer is true and the lane
    // stays empty.
    if (_data_dir.empty() || !fs::exists(path, ec)) return true;
    if (std::optional<SequenceRecord> r = read_sequence_file(path)) {
        seq.from_array(r->entries);
        seq.set_label(r->label);
        return true;
    }
    // Not a sequence: the lane starts empty and the first change replaces the file, so it is kept first
    // (a file that did not parse at all was kept by the reader already; the same bytes again add nothing).
    std::string bytes, err;
    if (!fs::is_regular_file(path, ec)) {
        // A folder or the like in the file's place: the reader said so; nothing to keep, nothing replaced.
        return false;
    }
    const bool read = read_file(path, bytes, &err);
    // The file may be replaced only once its bytes are stored under the bad-copy name. If reading
    // or copying fails, false is returned and `_save_sequence` leaves the file alone for the whole
    // run.
    if (read && keep_bad_copy(path, bytes, &err)) {
        log_line("seq", "%s does not read as a sequence; kept as %s", path.c_str(), config_bad_path(path).c_str());
        return true;
    }
    log_line("seq", "%s does not read as a sequence and cannot be kept (%s); it is not replaced", path.c_str(),
             err.empty() ? "unreadable" : err.c_str());
    return false;
}

void Sequencer::_save_sequence(LaneIndex lane) {
    if (_data_dir.empty()) return;
    // These flags come from `_read_lane_file`, so a lane's load has to run before its first save.
    const bool kept = lane == LaneIndex::B ? _lane_b_file_kept : _lane_a_file_kept;
    const std::string path = lane_path(lane);
    if (!kept) {
        log_line("seq", "not saving %s: its damaged content could not be kept", path.c_str());
        return;
    }
    if (!write_sequence_file(path, lane == LaneIndex::B ? _lane_b.sequence : _lane_a.sequence)) {
        log_line("seq", "cannot write %s", path.c_str());
    }
}

void Sequencer::load_sequence() {
    if (_lane_a_loaded) return;
    // Set before the work, so a second call cannot read the file over later edits or connect a
    // second save handler.
    _lane_a_loaded = true;
    _lane_a_file_kept = _read_lane_file(lane_path(LaneIndex::A), _lane_a.sequence);
    // Connected after the file is read, so filling the list from disk does not write it straight
    // back.
    _lane_a.sequence.changed.connect([this] {
        _save_sequence(LaneIndex::A);
        _on_sequence_changed();
        _views.push_grid_decks();
    }, _alive.token());
}

void Sequencer::_on_sequence_changed() {
    // The clip that comes next may have changed, but the cue follows the list only while the list
    // drives lane A.
    if (seq_drives()) _switching.apply_cue_target(true);
}

void Sequencer::ensure_lane_b_model() {
    if (_lane_b_model_loaded) return;
    _lane_b_model_loaded = true;
    _lane_b_file_kept = _read_lane_file(lane_path(LaneIndex::B), _lane_b.sequence);
    // As with lane A, the handler is attached after the read. Lane B's engine is recued only while
    // its list drives, since its prepared next clip could otherwise be out of date.
    _lane_b.sequence.changed.connect([this] {
        _save_sequence(LaneIndex::B);
        _views.push_grid_decks();
        if (lane_b_drives()) _recue_lane_b();
    }, _alive.token());
}

// ---------------------------------------------------------------------------------------------------------
// Start-up and the frame.

void Sequencer::build() {
    // A second connection would count each beat twice and halve the slot length.
    if (_connected) return;
    _connected = true;
    _beat.beat.connect([this](int i) { on_seq_beat(i); }, _alive.token());
    _views.strip_built.connect([this](SequenceStrip& strip) { _connect_strip(strip); }, _alive.token());
    // The signal covers strips built from now on; one that already exists has to be connected
    // here.
    if (SequenceStrip* s = _strip()) _connect_strip(*s);
}

void Sequencer::frame(double) {
    SequenceStrip* s = _strip();
    if (!s || !_views.shown()) return;
    // Phase is the fraction of the bar, so 0.625 in a bar of four is 2.5 beats, and `within` is
    // the 0.5 already gone of the current beat.
    const double bar = _beat.phase * _beat.beats_per_bar;
    const double within = bar - std::floor(bar);
    const LaneIndex shown = _strip_lane;
    const LaneIndex other = shown == LaneIndex::A ? LaneIndex::B : LaneIndex::A;
    // A stopped lane's playhead is left where it is; the code that stops the lane resets it. The
    // ghost gets -1 when the other lane is not running.
    if (_lane_runs(shown)) s->set_playhead(static_cast<float>(_lane_progress(lane(shown), within)));
    s->set_ghost_playhead(_lane_runs(other) ? static_cast<float>(_lane_progress(lane(other), within)) : -1.0f);
}

double Sequencer::_lane_progress(const SeqLane& l, double within) const {
    // Three beats counted and half of the next, with 8 beats per slot, give 3.5 / 8 = 0.4375. A
    // negative count, from lane B's start offset, is held at 0, and the divisor is at least 1.
    return (std::max(0, l.beat_count) + within) / std::max(1, l.beats_per_slot);
}

bool Sequencer::_lane_runs(LaneIndex l) const { return l == LaneIndex::B ? lane_b_drives() : seq_drives(); }

// ---------------------------------------------------------------------------------------------------------
// Who drives.

bool Sequencer::seq_drives() const {
    // Lane A's auto flag alone is not enough: the list must have entries and the mode must be
    // SEQUENTIAL. With the flag left on, changing the mode pauses the list and returning resumes
    // it.
    return _lane_a.auto_advance && !_lane_a.sequence.is_empty() && _switching.mode() == SwitchMode::SEQUENTIAL;
}

bool Sequencer::lane_b_drives() const {
    // The source must be CLIP because the other sources do not play from lane B's clip engine.
    return _deck_b.present() && _deck_b->armed() && _lane_b.auto_advance && !_lane_b.sequence.is_empty() &&
           _deck_b->source() == LaneBSource::CLIP;
}

bool Sequencer::_lane_b_clips_armed() const {
    // Weaker than `lane_b_drives`: a tapped slot may play with auto off, so neither the auto flag
    // nor the source is tested here.
    return _deck_b.present() && _deck_b->armed() && _lane_b.engine.present();
}

// ---------------------------------------------------------------------------------------------------------
// Clips and engines.

int Sequencer::_engine_index_for_clip_id(const DeckEngine& engine, const ClipId& id) const {
    // The id is turned into a path by the library, and the path is looked up in the engine's own
    // list. An unknown id, an empty path or a clip the engine has not scanned gives -1, which
    // callers treat as no jump.
    if (id.empty() || !_library.present()) return -1;
    const ClipData* d = _library->get_clip(id);
    if (!d || d->path.empty()) return -1;
    std::vector<std::string> clips = engine.clips();
    auto it = std::find(clips.begin(), clips.end(), d->path);
    return it == clips.end() ? -1 : static_cast<int>(it - clips.begin());
}

ClipId Sequencer::_current_clip_id(const DeckEngine& engine) const {
    if (!_library.present()) return {};
    std::vector<std::string> clips = engine.clips();
    // The engine may have no current clip, so its index is checked against the list before use. An
    // empty id means nothing known is on air.
    const int i = engine.current_index();
    if (i < 0 || i >= static_cast<int>(clips.size())) return {};
    return _library->id_for_path(clips[static_cast<std::size_t>(i)]);
}

int Sequencer::seq_next_engine_index() const {
    const Sequence& s = _lane_a.sequence;
    if (s.is_empty()) return -1;
    // The position wraps: in a list of four, index 3 is followed by 0. Index -1, no current slot,
    // gives slot 0.
    return _engine_index_for_clip_id(_lane_a_engine, s.get_id((_lane_a.index + 1) % s.size()));
}

int Sequencer::lane_b_next_engine_index() const {
    const Sequence& s = _lane_b.sequence;
    if (s.is_empty() || !_lane_b.engine.present()) return -1;
    return _engine_index_for_clip_id(_lane_b.engine.get(), s.get_id((_lane_b.index + 1) % s.size()));
}

void Sequencer::bind_lane_b_engine(DeckEngine& engine) {
    _lane_b.engine.fill(engine);
    // The engine keeps this provider and may ask after the sequencer is gone. The weak token makes
    // the answer -1 then, instead of reaching through a dead `this`.
    std::weak_ptr<void> alive = _alive.token();
    engine.set_next_index_provider([this, alive] { return alive.expired() ? -1 : lane_b_next_engine_index(); });
    ensure_lane_b_model();
}

void Sequencer::set_lane_b_deck(LaneBDeck& deck) {
    _deck_b.fill(deck);
    deck.changed.connect([this] { _on_lane_b_deck_changed(); }, _alive.token());
}

void Sequencer::_on_lane_b_deck_changed() {
    if (!_deck_b.present()) return;
    Optional<DeckEngine> e = _deck_b->engine();
    // The deck's engine can appear after the deck itself, so it is bound on the first change that
    // reports one; later changes skip this.
    if (e.present() && !_lane_b.engine.present()) bind_lane_b_engine(e.get());
    if (SequenceStrip* s = _strip()) s->set_lane_b_badge(lane_b_badge(_deck_b->source()));
    // Disarming, or picking another source, stops the list without passing through the auto
    // switch, so the playhead is reset here.
    if (!lane_b_drives()) reset_strip_playhead(LaneIndex::B);
}

void Sequencer::_recue_lane_b() {
    if (_lane_b.engine.present()) _lane_b.engine->recue();
}

// ---------------------------------------------------------------------------------------------------------
// Stepping.

void Sequencer::on_seq_beat(int) {
    // A queued slot load applied at this bar is already in place: the bar comes before its beat.
    if (lane_b_drives()) {
        // With 4 beats per slot and a count of 0, the fourth beat advances. An offset of 2 starts
        // the count at -2, so the first advance comes on the sixth. The driving test guarantees a
        // non-empty list, so the modulo is not by zero.
        if (++_lane_b.beat_count >= _lane_b.beats_per_slot) {
            _lane_b.beat_count = 0;
            advance_lane_b_to((_lane_b.index + 1) % _lane_b.sequence.size());
        }
    }
    // Lane A is tested after lane B has stepped, and each lane keeps its own count, so slot
    // lengths may differ.
    if (seq_drives()) {
        if (++_lane_a.beat_count >= _lane_a.beats_per_slot) {
            _lane_a.beat_count = 0;
            advance_sequence_to((_lane_a.index + 1) % _lane_a.sequence.size());
        }
    }
}

void Sequencer::advance_sequence_to(int index) {
    // The position is stored before the jump, because the cue for the following clip is worked out
    // from it.
    _lane_a.index = index;
    if (_strip_shows(LaneIndex::A)) _strip()->set_active(index);
    const int e = _engine_index_for_clip_id(_lane_a_engine, _lane_a.sequence.get_id(index));
    // If the clip cannot be found, the position and the highlight still move on, and the engine
    // keeps playing what it has.
    if (e >= 0) _lane_a_engine.jump(e);
}

void Sequencer::advance_lane_b_to(int index) {
    _lane_b.index = index;
    if (_strip_shows(LaneIndex::B)) _strip()->set_active(index);
    // With no engine bound the list still keeps its place; there is just nothing to play.
    if (!_lane_b.engine.present()) return;
    const int e = _engine_index_for_clip_id(_lane_b.engine.get(), _lane_b.sequence.get_id(index));
    if (e >= 0) _lane_b.engine->jump(e);
}

void Sequencer::set_lane_a_auto(bool enabled) {
    _lane_a.auto_advance = enabled;
    // Clearing the count gives the current slot its full length from here.
    _lane_a.beat_count = 0;
    // Asked after the flag is set, so this is the new state. Turning auto on with an empty list or
    // in another mode is remembered but does not drive.
    const bool drives = seq_drives();
    // Arming with no current slot: the jump to slot 0 cues the following slot itself.
    const bool arming_jump = drives && _lane_a.index < 0;
    _switching.apply_cue_target(!arming_jump);
    if (drives) {
        if (arming_jump) advance_sequence_to(0);
        // Counting starts on a downbeat now.
        _beat.reset_grid();
    } else {
        reset_strip_playhead(LaneIndex::A);
    }
}

void Sequencer::set_lane_b_auto(bool on) {
    // The saved list has to be in before the emptiness test below, or a lane with a saved
    // arrangement would be seeded over.
    ensure_lane_b_model();
    _lane_b.auto_advance = on;
    if (_strip_shows(LaneIndex::B)) _strip()->set_auto(on);
    lane_b_auto_changed.emit(on);
    settings_changed.emit();
    // A negative start makes lane B wait its offset before counting, which shifts its changes
    // against lane A's.
    _lane_b.beat_count = on ? -_lane_b.bar_offset : 0;
    if (on && _lane_b.sequence.is_empty()) {
        if (!_lane_a.sequence.is_empty()) {
            // An empty lane B has nothing to advance through, so it starts with lane A's entries,
            // or failing that with clips from lane A's engine.
            _lane_b.sequence.from_array(_lane_a.sequence.entries());
        } else if (_library.present()) {
            std::vector<ClipId> seed;
            for (const std::string& path : _lane_a_engine.clips()) {
                // The limit counts accepted clips, so a path the library does not know uses up no
                // place: with the second of five unknown, the seed is the first, third, fourth and
                // fifth.
                if (seed.size() == 4) break;
                ClipId id = _library->id_for_path(path);
                if (!id.empty()) seed.push_back(id);
            }
            _lane_b.sequence.from_array(seed);
        }
    }
    if (lane_b_drives()) {
        if (_lane_b.index < 0) {
            // With no current slot the first one is started. Otherwise the clip on air stays and
            // the next one is cued again.
            advance_lane_b_to(0);
        } else {
            _recue_lane_b();
        }
    } else if (!on) {
        reset_strip_playhead(LaneIndex::B);
    }
    log_line("lane_b", "auto %s (%d slots, offset %d)", on ? "ON" : "off", _lane_b.sequence.size(),
             _lane_b.bar_offset);
}

void Sequencer::set_lane_auto(LaneIndex l, bool on) {
    if (l == LaneIndex::B) {
        set_lane_b_auto(on);
        return;
    }
    set_lane_a_auto(on);
    // `set_lane_a_auto` does not touch the strip's switch, while `set_lane_b_auto` sets its own,
    // so only lane A needs it here.
    if (_strip_shows(LaneIndex::A)) _strip()->set_auto(on);
}

void Sequencer::resync_seq_index_to_current() {
    const ClipId on_air = _current_clip_id(_lane_a_engine);
    // After a list is replaced the old position means nothing, so the clip on air is looked up in
    // the new one. With nothing known on air the position is -1 and the next advance plays slot 0.
    _lane_a.index = on_air.empty() ? -1 : _lane_a.sequence.find_id(on_air);
    if (_strip_shows(LaneIndex::A)) _strip()->set_active(_lane_a.index);
    _lane_a.beat_count = 0;
}

void Sequencer::remove_seq_slot(int r, LaneIndex l) {
    SeqLane& L = lane(l);
    if (r < 0 || r >= L.sequence.size()) return;
    const bool was_current = r == L.index;
    // Entries after the removed one move down by one, so a playing slot 3 becomes 2 when slot 1
    // goes. The position is corrected before the removal, so a recue set off by the list's change
    // signal reads the new value.
    if (r < L.index) {
        --L.index;
    } else if (was_current) {
        // Removing playing slot 2 of five leaves position 1, and the next advance goes to 2, where
        // the old slot 3 now stands. Removing slot 0 leaves -1.
        L.index = r - 1;  // the next advance plays the slot that followed the removed one
    }
    L.sequence.remove_at(r);
    L.index = std::clamp(L.index, -1, L.sequence.size() - 1);
    // The clip on air no longer has a slot when its entry was removed, so nothing is highlighted,
    // though the position still marks where to go on.
    if (_strip_shows(l)) _strip()->set_active(was_current ? -1 : L.index);
}

// ---------------------------------------------------------------------------------------------------------
// The saved arrangements.

void Sequencer::refresh_slot_labels() {
    std::vector<std::string> labels;
    std::vector<bool> exists;
    for (int n = 1; n <= SEQ_SLOT_COUNT; ++n) {
        std::error_code ec;
        const bool there = fs::exists(slot_path(n), ec);
        // A file that exists but cannot be read still counts as present and gets an empty label.
        std::optional<SequenceRecord> r = there ? read_sequence_file(slot_path(n)) : std::nullopt;
        exists.push_back(there);
        labels.push_back(r ? r->label : std::string());
    }
    if (SequenceStrip* s = _strip()) s->set_slot_labels(labels);
    // Both strips are fed from the same pass over the files, so they show the same labels.
    if (_perf.present()) _perf->set_slots(labels, exists);
}

void Sequencer::load_seq_slot_into(LaneIndex l, int slot) {
    // The slot names a file: only the six there are (a remote or OSC number may be anything).
    std::error_code ec;
    // The range test stands first, so an outside number is turned down before a path is made from
    // it.
    if (slot < 1 || slot > SEQ_SLOT_COUNT || !fs::exists(slot_path(slot), ec)) {
        _strip_flash(format_text("SLOT %d EMPTY", slot));
        return;
    }
    if (l == LaneIndex::B) ensure_lane_b_model();
    // Read afresh every time: the file may have been replaced since.
    std::optional<SequenceRecord> r = read_sequence_file(slot_path(slot));
    if (!r) {
        _strip_flash(format_text("SLOT %d UNREADABLE", slot));
        return;
    }
    std::vector<ClipId> kept;
    for (const ClipId& id : r->entries) {
        // Ids the library no longer knows are left out, so the lane does not spend beats on slots
        // it cannot play. Eight entries with two unknown load as six and flash "2 DROPPED".
        if (_library.present() && _library->get_clip(id)) kept.push_back(id);
    }
    const int dropped = static_cast<int>(r->entries.size() - kept.size());
    lane(l).sequence.from_array(kept);
    // Loading does not cut lane A's picture: the position moves to wherever the playing clip
    // stands in the new list.
    if (l == LaneIndex::A) resync_seq_index_to_current();
    refresh_slot_labels();
    const std::string suffix = dropped > 0 ? " \u00B7 " + std::to_string(dropped) + " DROPPED" : "";
    _strip_flash(format_text("LOADED SLOT %d", slot) + suffix);
    log_line("seq", "slot %d -> lane %s (%d ids%s)", slot, lane_letter(l), static_cast<int>(kept.size()),
             suffix.c_str());
    if (_perf.present()) _perf->set_active_slot(static_cast<int>(l), slot);
}

// ---------------------------------------------------------------------------------------------------------
// The strip.

SequenceStrip* Sequencer::_strip() const { return _views.strip(); }

bool Sequencer::_strip_shows(LaneIndex l) const { return _strip() && _strip_lane == l; }

void Sequencer::_strip_flash(const std::string& text) {
    if (SequenceStrip* s = _strip()) s->flash(text);
}

void Sequencer::reset_strip_playhead(LaneIndex l) {
    // The playhead belongs to whichever lane the strip shows, so stopping the hidden lane must not
    // move it.
    if (_strip_shows(l)) _strip()->set_playhead(0);
}

void Sequencer::_connect_strip(SequenceStrip& strip) {
    strip.lane_selected.connect([this](int l) { on_strip_lane_selected(l); }, _alive.token());
    strip.slot_selected.connect([this](int i) { on_seq_slot_selected(i); }, _alive.token());
    strip.reorder_requested.connect(
        [this](ReorderKind k, int from, int to) { on_seq_reorder_requested(k, from, to); }, _alive.token());
    strip.clear_pressed.connect([this] { on_seq_clear(); }, _alive.token());
    strip.auto_advance_toggled.connect([this](bool on) { on_seq_auto_toggled(on); }, _alive.token());
    strip.beats_per_slot_changed.connect([this](int b) { on_seq_bps_changed(b); }, _alive.token());
    strip.shuffle_pressed.connect([this] { on_seq_shuffle(); }, _alive.token());
    strip.save_slot_pressed.connect(
        [this](int slot, const std::string& label) { on_seq_save_slot(slot, label); }, _alive.token());
    strip.load_slot_pressed.connect([this](int slot) { on_seq_load_slot(slot); }, _alive.token());
    strip.clear_slot_pressed.connect([this](int slot) { on_seq_clear_slot(slot); }, _alive.token());
    // A new strip may already have a lane selected, so the choice is taken from it before the
    // matching list and values are pushed.
    _strip_lane = strip.current_lane() == 1 ? LaneIndex::B : LaneIndex::A;
    if (_strip_lane == LaneIndex::B) ensure_lane_b_model();
    SeqLane& L = lane_for_strip();
    strip.set_model(&L.sequence);
    strip.set_active(L.index);
    strip.set_beats_per_slot(L.beats_per_slot);
    strip.set_auto(L.auto_advance);
    if (_deck_b.present()) strip.set_lane_b_badge(lane_b_badge(_deck_b->source()));
    refresh_slot_labels();
}

void Sequencer::on_strip_lane_selected(int l) {
    // From here on the strip's edits and buttons act on this lane, through `lane_for_strip` or
    // `_strip_lane`.
    _strip_lane = l == 1 ? LaneIndex::B : LaneIndex::A;
    if (_strip_lane == LaneIndex::B) ensure_lane_b_model();
    SeqLane& L = lane_for_strip();
    if (SequenceStrip* s = _strip()) {
        s->set_model(&L.sequence);
        s->set_active(L.index);
        s->set_beats_per_slot(L.beats_per_slot);
        s->set_auto(L.auto_advance);
        s->set_playhead(0);
    }
    // The grid's armed lane follows the strip, so both point at the same list.
    if (ClipGrid* g = _views.grid()) g->set_armed_lane(static_cast<int>(_strip_lane));
    _views.push_grid_decks();
}

void Sequencer::on_seq_slot_selected(int index) {
    SeqLane& L = lane_for_strip();
    if (index < 0 || index >= L.sequence.size()) return;
    // The position moves even if lane B cannot play the clip below, so the next advance goes on
    // from the tapped slot. The beat count is not restarted, so with auto running the slot gets
    // just the beats that were left.
    L.index = index;
    if (SequenceStrip* s = _strip()) s->set_active(index);
    const ClipId id = L.sequence.get_id(index);
    if (_strip_lane == LaneIndex::A) {
        const int e = _engine_index_for_clip_id(_lane_a_engine, id);
        if (e >= 0) _lane_a_engine.jump(e);
        return;
    }
    // The tests run from the broadest cause to the narrowest, lane, source, then clip, so the
    // flash names the first thing to put right.
    if (!_lane_b_clips_armed()) {
        _strip_flash("LANE B NOT ARMED");
        return;
    }
    if (_deck_b->source() != LaneBSource::CLIP) {
        _strip_flash(std::string("LANE B IS ") + lane_b_source_name(_deck_b->source()) + " \u2014 SET B SRC: CLIPS");
        return;
    }
    const int e = _engine_index_for_clip_id(_lane_b.engine.get(), id);
    // The clip is in the list but not in lane B's engine, whose own scan may be older than the
    // library.
    if (e < 0) {
        _strip_flash("NOT IN DECK B \u2014 RESCAN");
        return;
    }
    _lane_b.engine->jump(e);
}

void Sequencer::on_seq_reorder_requested(ReorderKind kind, int from, int to) {
    if (kind == ReorderKind::REORDER_REMOVE) {
        remove_seq_slot(from, _strip_lane);
        return;
    }
    SeqLane& L = lane_for_strip();
    if (from < 0 || from >= L.sequence.size()) return;
    L.sequence.move(from, to);
    if (L.index < 0) return;
    // The playing entry keeps playing where it now stands.
    const int to_c = std::clamp(to, 0, L.sequence.size() - 1);
    // With c playing at 2 in a, b, c, d, moving a from 0 to 3 gives 1, and 3 <= 1 fails, so c is
    // at 1. With b playing at 1, moving d from 3 to 0 skips the first step and gives 2.
    if (L.index == from) {
        L.index = to_c;
    } else {
        if (from < L.index) --L.index;
        if (to_c <= L.index) ++L.index;
    }
    if (SequenceStrip* s = _strip()) s->set_active(L.index);
}

void Sequencer::on_seq_clear() {
    // The lane is fixed when the button is pressed, since the strip may show the other one by the
    // time the dialog is answered.
    const LaneIndex l = _strip_lane;
    if (lane(l).sequence.is_empty()) return;
    const std::string title = std::string("CLEAR SEQ ") + lane_letter(l);
    const std::string body = format_text("Remove all %d slots? The playing clip keeps going.", lane(l).sequence.size());
    _dialogs.confirm_destructive(title, body, "CLEAR",
                     while_alive(_alive.token(), [this, l] {
                         SeqLane& L = lane(l);
                         L.sequence.clear();
                         // No slot is current in an empty list; the engine is not touched, so its
                         // clip plays on.
                         L.index = -1;
                         L.beat_count = 0;
                         if (_strip_shows(l)) _strip()->set_active(-1);
                     }),
                     "CANCEL", nullptr);
}

void Sequencer::on_seq_auto_toggled(bool enabled) {
    if (_strip_lane == LaneIndex::B) {
        // Lane B playing another device's picture sends its auto there, for that device's lane A.
        const LaneBRemote to = _link.present() ? _link->lane_b_remote() : LaneBRemote{};
        if (!to.empty() && _link->send_remote_auto(to, enabled)) {
            _strip_flash("\u2192 " + to.who + " AUTO " + (enabled ? "ON" : "OFF") + " @ BAR");
            return;
        }
        // Also reached when the remote send fails, so the switch then acts on lane B here.
        set_lane_b_auto(enabled);
        return;
    }
    set_lane_auto(LaneIndex::A, enabled);
}

void Sequencer::on_seq_bps_changed(int beats) {
    SeqLane& L = lane_for_strip();
    // Zero or less becomes 1. Unlike a value read from the settings, this one is not snapped.
    L.beats_per_slot = std::max(1, beats);
    // Without the reset, a count of 6 under a new length of 4 would advance on the very next beat.
    L.beat_count = 0;
    settings_changed.emit();
}

void Sequencer::on_seq_shuffle() {
    SeqLane& L = lane_for_strip();
    if (L.sequence.is_empty()) return;
    // The shuffle returns the id of the entry that was current, and the position is found again
    // from it, so the highlight stays with the playing clip.
    const ClipId keep = L.sequence.shuffle_fisher_yates(L.index);
    if (L.index >= 0) {
        L.index = L.sequence.find_id(keep);
        if (SequenceStrip* s = _strip()) s->set_active(L.index);
    }
    L.beat_count = 0;
    _status.flash("SHUFFLED \u00B7 " + std::to_string(L.sequence.size()));
}

void Sequencer::on_seq_save_slot(int slot, const std::string& label) {
    // The slot names a file: only the six slots there are.
    if (slot < 1 || slot > SEQ_SLOT_COUNT) return;
    // Trimming comes first so blanks do not use up the length, and the cut counts code points
    // rather than bytes, so an accented letter is not split.
    const std::string text = first_code_points(trimmed(label), LABEL_MAX);
    std::error_code ec;
    // An error here is not tested by itself: if the folder is missing, the write below fails and
    // flashes it.
    fs::create_directories(_data_dir + "/sequences", ec);
    if (!write_sequence_file(slot_path(slot), lane_for_strip().sequence.entries(), text)) {
        _strip_flash(format_text("SLOT %d SAVE FAILED", slot));
        return;
    }
    refresh_slot_labels();
    const std::string suffix = text.empty() ? "" : " \u00B7 " + upper_utf8(text);
    _strip_flash(format_text("SAVED SLOT %d", slot) + suffix);
}

void Sequencer::on_seq_load_slot(int slot) {
    // Lane B playing another device's picture asks that device to load it at its next bar.
    if (_strip_lane == LaneIndex::B) {
        const LaneBRemote to = _link.present() ? _link->lane_b_remote() : LaneBRemote{};
        // The range is tested before anything is sent. An outside number, no remote or a failed
        // send falls through to the local load, which flashes an outside number as EMPTY.
        if (!to.empty() && slot >= 1 && slot <= SEQ_SLOT_COUNT && _link->send_remote_slot(to, slot)) {
            _strip_flash(format_text("\u2192 %s SLOT %d @ BAR", to.who.c_str(), slot));
            return;
        }
    }
    load_seq_slot_into(_strip_lane, slot);
}

void Sequencer::on_seq_clear_slot(int slot) {
    std::error_code ec;
    if (slot < 1 || slot > SEQ_SLOT_COUNT || !fs::exists(slot_path(slot), ec)) {
        _strip_flash(format_text("SLOT %d EMPTY", slot));
        return;
    }
    _dialogs.confirm_destructive(format_text("CLEAR SLOT %d", slot),
                     format_text("Delete the saved arrangement in slot %d? The working sequence is untouched.", slot),
                     "DELETE",
                     while_alive(_alive.token(), [this, slot] {
                         std::error_code e;
                         fs::remove(slot_path(slot), e);
                         // Reading the slots again clears the label on both strips.
                         refresh_slot_labels();
                         _strip_flash(format_text("CLEARED SLOT %d", slot));
                     }),
                     "CANCEL", nullptr);
}

}  // namespace vxr

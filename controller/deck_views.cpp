/*
 * Turns gestures on the grid and the strip into edits of lane A's sequence, jumps on its deck and
 * saved files. Edits go to _seq_a, whose changed signal writes the working file and refreshes the
 * grid, so the handlers do not save it themselves. Beside it runs _index_a, the entry taken as
 * playing or -1 for none, which has to be corrected whenever entries shift and is then shown on
 * the strip. load_sequence makes that connection, so it must run before edits can persist; build
 * needs the layer and the source.
 */
#include "controller/deck_views.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "controller/clip_pool.h"
#include "controller/dialog_port.h"
#include "controller/settings_file.h"
#include "controller/show_ports.h"
#include "controller/status_line.h"
#include "platform/os/log.h"
#include "platform/ui/style.h"

namespace vxr {

namespace fs = std::filesystem;

DeckViews::DeckViews(Timers& timers, DeckViewSource& source, const FolderSource& folders, DeckEngine& lane_a,
                     StatusLine& status, DialogPort& dialogs, TouchFlags& flags, HelpHold& help,
                     std::string data_dir)
    : _timers(timers),
      _source(source),
      _folders(folders),
      _lane_a(lane_a),
      _status(status),
      _dialogs(dialogs),
      _flags(flags),
      _help(help),
      _data_dir(std::move(data_dir)) {}

void DeckViews::set_layer(Control& layer, std::shared_ptr<Theme> theme) {
    _layer.fill(layer);
    _theme = std::move(theme);
}

// Goes through the setter for its lower bound: a stored 0 becomes 1.
void DeckViews::apply_settings(const SettingsRecord& r) { set_beats_per_slot(r.seq.lane_a_bps); }

void DeckViews::collect_settings(SettingsRecord& r) const { r.seq.lane_a_bps = _bps_a; }

DeckViews::~DeckViews() {
    // The views hold handlers into this object and read its sequence: they go first.
    teardown();
}

void DeckViews::teardown() {
    if (ClipGrid* g = _grid.get()) {
        if (g->parent()) g->parent()->remove_child(g);
    }
    // The tabs and the strip are children of the grid and go with it, so their references are
    // dropped together with the grid's.
    _grid = nullptr;
    _tabs = nullptr;
    _strip = nullptr;
    _source.clear();
    _folders.clear();
}

std::string DeckViews::slot_path(int slot) const {
    return _data_dir + "/sequences/slot_" + std::to_string(slot);
}

bool DeckViews::shown() const {
    ClipGrid* g = _grid.get();
    return g && g->is_visible();
}

// ---------------------------------------------------------------------------------------------------------
// Lane A's working sequence.

void DeckViews::load_sequence() {
    // A second run would connect the handler twice, and each change would then write the file
    // twice.
    if (_loaded) return;
    _loaded = true;
    if (!_data_dir.empty()) {
        if (std::optional<SequenceRecord> r = read_sequence_file(sequence_path())) {
            _seq_a.from_array(r->entries);
            _seq_a.set_label(r->label);
        }
    }
    // Connected after the restore, so filling the sequence from its file does not write it
    // straight back. It is connected without a data directory too, as the grid's marks still have
    // to follow the sequence.
    _seq_a.changed.connect([this] { _on_sequence_changed(); });
}

void DeckViews::_on_sequence_changed() {
    // A failed write is only logged: the sequence in memory stays in use, and the next change
    // writes the whole of it again.
    if (!_data_dir.empty() && !write_sequence_file(sequence_path(), _seq_a)) {
        log_line("seq", "cannot write %s", sequence_path().c_str());
    }
    push_grid_decks();
}

// ---------------------------------------------------------------------------------------------------------
// The views.

void DeckViews::build() {
    if (_grid || !_layer.present() || !_source.present()) return;
    std::shared_ptr<Font> font = _theme ? _theme->font(15, Theme::LABEL_SPACING) : nullptr;

    auto* grid = _layer->make<ClipGrid>(&_timers);
    // toggle reads the visibility to choose between showing and hiding, so a grid left visible
    // here would be hidden by the very first toggle.
    grid->hide();
    if (_theme) grid->set_theme(_theme);
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->setup(&_source.get(), font);
    _grid = grid;

    if (_folders.present()) {
        auto* tabs = new FolderTabBar(&_folders.get());
        grid->mount_header_center(tabs);  // the grid owns it from here
        tabs->setup(font);
        tabs->set_active(grid->current_folder());
        // The plain pointer to the grid holds because the grid owns the tab bar that keeps this
        // handler.
        tabs->folder_selected.connect([grid](const std::string& id) { grid->set_folder(id); });
        _tabs = tabs;
    }
    grid->empty_action.connect([this](const std::string& a) { on_empty_action(a); });

    auto* strip = grid->make<SequenceStrip>();
    // Both vertical anchors sit on the grid's bottom edge and the top offset is minus STRIP_H,
    // which gives a full-width band of that height. The bottom inset below is the same height, so
    // the clips end where the strip begins.
    strip->set_anchors(0, 1, 1, 1);
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(&_seq_a, &_source.get(), font);
    grid->set_bottom_inset(SequenceStrip::STRIP_H);
    _strip = strip;

    _help.add(grid, "CLIP GRID", "area");
    _help.add(strip, "SEQUENCER", "area");
    for (const auto& [button, name] : strip->help_buttons()) _help.add(button, "SEQUENCER/" + name, "row");
    // The flag is read through the pointer at each press, so help can be switched on and off
    // without setting the gates again. The flags must outlive the views.
    auto gate = [flags = &_flags] { return flags->help_swallow; };
    grid->press_gate = gate;
    strip->press_gate = gate;

    grid->clip_activated.connect([this](const ClipId& id) { on_grid_clip_activated(id); });
    // These gestures are wired only if the pool is known by now; one set after the build gets none
    // of them. The tap above is different, since its handler looks for the pool each time. The
    // handlers keep a plain pointer, so the pool must outlive the views.
    if (_pool.present()) {
        ClipPool* pool = &_pool.get();
        grid->clip_park_toggled.connect([pool](const ClipId& id) { pool->on_grid_park_toggled(id); });
        grid->clip_reorder_requested.connect([pool](const ClipId& m, const ClipId& t) { pool->on_grid_reorder(m, t); });
        grid->clip_remove_requested.connect([pool](const ClipId& id) { pool->on_grid_remove_requested(id); });
        grid->clip_grab_started.connect([pool](const ClipId& id, std::shared_ptr<Texture> tex, Vec2 at) {
            pool->on_grid_grab_started(id, std::move(tex), at);
        });
        grid->clip_grab_moved.connect([pool](Vec2 at) { pool->on_grid_grab_moved(at); });
        grid->clip_grab_ended.connect([pool](Vec2 at) { pool->on_grid_grab_ended(at); });
        grid->deck_filter_changed.connect([pool](int mode) { pool->on_grid_deck_filter(mode); });
    }
    strip->slot_selected.connect([this](int i) { on_slot_selected(i); });
    strip->reorder_requested.connect([this](ReorderKind k, int from, int to) { on_reorder_requested(k, from, to); });
    strip->auto_advance_toggled.connect([this](bool on) { on_auto_toggled(on); });
    strip->shuffle_pressed.connect([this] { on_shuffle(); });
    strip->beats_per_slot_changed.connect([this](int b) { on_bps_changed(b); });
    strip->clear_pressed.connect([this] { on_clear(); });
    strip->save_slot_pressed.connect([this](int slot, const std::string& label) { on_save_slot(slot, label); });
    strip->load_slot_pressed.connect([this](int slot) { on_load_slot(slot); });
    strip->clear_slot_pressed.connect([this](int slot) { on_clear_slot(slot); });
    // Lane B has not been built yet: the strip stays on lane A.

    strip->set_beats_per_slot(_bps_a);
    // These values live in this object and can change before there is a strip, so a new strip is
    // brought up to date here.
    strip->set_auto(_auto_a);
    strip->set_active(_index_a);
    refresh_slot_labels();
    grid->set_armed_lane(strip->current_lane());
    push_grid_decks();
}

void DeckViews::toggle() {
    // Builds on the first call and returns early on later ones. Without a layer or a source there
    // is still no grid afterwards, hence the check.
    build();
    ClipGrid* grid = _grid.get();
    if (!grid) return;
    if (grid->is_visible()) {
        grid->hide();
        return;
    }
    panels_close_requested.emit();
    // Moves the grid behind all its siblings in the child order, including those added since it
    // was built. The grid is counted itself, so among 5 children its new place is 4.
    if (Node* parent = grid->parent()) parent->move_child(grid, parent->child_count() - 1);
    grid->show();
    grid->on_shown();
    // Lane A may have gone on to another clip while the grid was hidden, so the highlights are
    // worked out again.
    push_grid_decks();
}

bool DeckViews::handle_back() {
    ClipGrid* grid = _grid.get();
    // False lets the Back key go on to the next step of its chain; a hidden grid must not use it
    // up.
    if (!grid || !grid->is_visible()) return false;
    return grid->handle_back();
}

void DeckViews::push_grid_decks() {
    ClipGrid* grid = _grid.get();
    if (!grid) return;
    if (_pool.present()) return _pool->push_grid_decks();
    // Without a pool there is no lane B to show: its membership list stays empty, and so does the
    // id for deck 1 below.
    grid->set_membership(_seq_a.to_array(), {});
    ClipId a;
    if (_source.present()) {
        std::vector<std::string> clips = _lane_a.clips();
        int i = _lane_a.current_index();
        // The deck knows clips by path and the grid by id, so the path is translated. An index
        // outside the list leaves the id empty, and no clip is highlighted.
        if (i >= 0 && i < static_cast<int>(clips.size())) a = _source->id_for_path(clips[static_cast<std::size_t>(i)]);
    }
    grid->set_deck_active(0, a);
    grid->set_deck_active(1, ClipId());
}

void DeckViews::refresh_slot_labels() {
    SequenceStrip* strip = _strip.get();
    if (!strip) return;
    std::vector<std::string> labels;
    for (int slot = 1; slot <= SLOT_COUNT; ++slot) {
        std::optional<SequenceRecord> r = read_sequence_file(slot_path(slot));
        // A slot without a readable file still adds an empty label, because position carries the
        // slot: labels[0] is slot 1, labels[5] is slot 6.
        labels.push_back(r ? r->label : std::string());
    }
    strip->set_slot_labels(labels);
}

// ---------------------------------------------------------------------------------------------------------
// The grid's and the strip's requests, all on lane A.

int DeckViews::_deck_index_of(const ClipId& id) const {
    // Goes from the library's id to a path and looks that up in lane A's list. The result is -1
    // when there is no source, the id is unknown, the clip has no path or lane A does not hold it.
    if (!_source.present()) return -1;
    const ClipData* d = _source->get_clip(id);
    if (!d || d->path.empty()) return -1;
    std::vector<std::string> clips = _lane_a.clips();
    auto it = std::find(clips.begin(), clips.end(), d->path);
    return it == clips.end() ? -1 : static_cast<int>(it - clips.begin());
}

void DeckViews::_play_on_lane_a(const ClipId& id) {
    int i = _deck_index_of(id);
    // A clip that lane A does not hold is ignored, and the one on air plays on.
    if (i >= 0) _lane_a.jump(i);
}

void DeckViews::_grid_flash(const std::string& msg) {
    if (SequenceStrip* s = _strip.get()) s->flash(msg);
}

void DeckViews::_set_active(int index) {
    if (SequenceStrip* s = _strip.get()) s->set_active(index);
}

void DeckViews::on_grid_clip_activated(const ClipId& id) {
    if (_pool.present()) return _pool->on_grid_clip_activated(id);
    _play_on_lane_a(id);
}

void DeckViews::on_slot_selected(int index) {
    // The strip's index is checked before it is stored, so _index_a never points past the sequence
    // from here.
    if (index < 0 || index >= _seq_a.size()) return;
    _index_a = index;
    _set_active(index);
    _play_on_lane_a(_seq_a.get_id(index));
}

void DeckViews::on_reorder_requested(ReorderKind kind, int from, int to) {
    // A removal arrives as a kind of reorder; only `from` counts then, and `to` is ignored.
    if (kind == ReorderKind::REORDER_REMOVE) {
        remove_seq_slot(from);
        return;
    }
    if (from < 0 || from >= _seq_a.size()) return;
    _seq_a.move(from, to);
    if (_index_a < 0) return;
    // The playing entry keeps playing where it now stands.
    int to_c = std::clamp(to, 0, _seq_a.size() - 1);
    if (_index_a == from) {
        _index_a = to_c;
    } else {
        // Two steps, as taking the entry out and putting it back each shift the playing one. With
        // 3 playing, a move from 1 to 5 gives 2 and stays there; a move from 5 to 1 skips the
        // first step and gives 4; a move from 1 to 3 gives 2.
        if (from < _index_a) --_index_a;
        if (to_c <= _index_a) ++_index_a;
    }
    _set_active(_index_a);
}

void DeckViews::remove_seq_slot(int r) {
    if (r < 0 || r >= _seq_a.size()) return;
    bool was_playing = r == _index_a;
    // Worked out against the old positions, before the entry goes. With 4 playing, removing 1
    // gives 3; removing 4 itself also gives 3, and removing 6 changes nothing.
    if (r < _index_a) --_index_a;
    else if (was_playing) _index_a = r - 1;  // the next advance plays the entry that followed
    _seq_a.remove_at(r);
    _index_a = std::clamp(_index_a, -1, _seq_a.size() - 1);
    // When the playing entry was removed, the strip marks none, although _index_a keeps the place
    // before the gap for the next advance.
    _set_active(was_playing ? -1 : _index_a);
}

void DeckViews::insert_seq_slot(int k, const ClipId& id) {
    // k may equal the size, which appends. With 2 playing, an insertion at 2 pushes the playing
    // entry to 3, while one at 3 leaves it at 2.
    k = std::clamp(k, 0, _seq_a.size());
    // The playing entry moves one on with the insertion, and the index with it.
    if (_index_a >= 0 && k <= _index_a) ++_index_a;
    _seq_a.insert(k, id);
    _set_active(_index_a);
}

void DeckViews::on_clear() {
    if (_seq_a.is_empty()) return;
    char body[96];
    std::snprintf(body, sizeof body, "Remove all %d slots? The playing clip keeps going.", _seq_a.size());
    std::weak_ptr<void> alive = _alive.token();
    _dialogs.confirm("CLEAR SEQ A", body, "CLEAR",
                        [this, alive] {
                            if (alive.expired()) return;
                            _seq_a.clear();
                            // Only the sequence and its index are reset; lane A is not told, which
                            // is how the playing clip keeps going as the dialog promises.
                            _index_a = -1;
                            _set_active(-1);
                            _beat_count_a = 0;
                        },
                        "CANCEL", nullptr);
}

void DeckViews::on_shuffle() {
    if (_seq_a.is_empty()) return;
    // The shuffle hands back the id to follow, and the index is looked up again by that id. With
    // nothing playing the index stays at -1.
    ClipId keep = _seq_a.shuffle_fisher_yates(_index_a);
    if (_index_a >= 0) {
        _index_a = _seq_a.find_id(keep);
        _set_active(_index_a);
    }
    _beat_count_a = 0;
    _status.flash("SHUFFLED \u00B7 " + std::to_string(_seq_a.size()));
}

void DeckViews::on_save_slot(int slot, const std::string& label) {
    // The slot names a file: only the six slots there are.
    if (slot < 1 || slot > SLOT_COUNT) return;
    char msg[64];
    std::error_code ec;
    // An error here is not looked at, since without the folder the write below fails and reports
    // it.
    fs::create_directories(_data_dir + "/sequences", ec);
    if (!write_sequence_file(slot_path(slot), _seq_a.entries(), label)) {
        std::snprintf(msg, sizeof msg, "SLOT %d SAVE FAILED", slot);
        _grid_flash(msg);
        return;
    }
    refresh_slot_labels();
    std::snprintf(msg, sizeof msg, "SAVED SLOT %d", slot);
    _grid_flash(label.empty() ? std::string(msg) : std::string(msg) + " \u00B7 " + label);
}

void DeckViews::on_load_slot(int slot) {
    if (slot < 1 || slot > SLOT_COUNT) return;
    char msg[64];
    std::error_code ec;
    // A missing file and one that does not read get different messages, so existence is tested
    // before reading.
    if (!fs::exists(slot_path(slot), ec)) {
        std::snprintf(msg, sizeof msg, "SLOT %d EMPTY", slot);
        _grid_flash(msg);
        return;
    }
    // Read afresh every time: the file may have been replaced since.
    std::optional<SequenceRecord> r = read_sequence_file(slot_path(slot));
    if (!r) {
        std::snprintf(msg, sizeof msg, "SLOT %d UNREADABLE", slot);
        _grid_flash(msg);
        return;
    }
    std::vector<ClipId> kept;
    for (const ClipId& id : r->entries) {
        // Only ids the library still knows are kept. From 8 saved entries with 2 unknown, 6 are
        // loaded and the flash adds "2 DROPPED". Without a source none passes.
        if (_source.present() && _source->get_clip(id)) kept.push_back(id);
    }
    int dropped = static_cast<int>(r->entries.size() - kept.size());
    _seq_a.from_array(kept);
    // Lane A's playing entry is wherever the clip on air now stands.
    ClipId on_air;
    if (_source.present()) {
        std::vector<std::string> clips = _lane_a.clips();
        int i = _lane_a.current_index();
        if (i >= 0 && i < static_cast<int>(clips.size())) on_air = _source->id_for_path(clips[static_cast<std::size_t>(i)]);
    }
    // Looked up after from_array, as the old index means nothing in the new arrangement. Loading
    // does not jump, so the clip on air stays and only its place changes; with no known clip on
    // air the index is -1.
    _index_a = on_air.empty() ? -1 : _seq_a.find_id(on_air);
    _beat_count_a = 0;
    _set_active(_index_a);
    refresh_slot_labels();
    std::snprintf(msg, sizeof msg, "LOADED SLOT %d", slot);
    std::string text = msg;
    if (dropped > 0) text += " \u00B7 " + std::to_string(dropped) + " DROPPED";
    _grid_flash(text);
    std::string extra = dropped > 0 ? ", " + std::to_string(dropped) + " dropped" : "";
    log_line("seq", "slot %d -> lane A (%d ids%s)", slot, static_cast<int>(kept.size()), extra.c_str());
}

void DeckViews::on_clear_slot(int slot) {
    if (slot < 1 || slot > SLOT_COUNT) return;
    char msg[128];
    std::error_code ec;
    // Tested before the dialog, so an empty slot gets a message instead of a question.
    if (!fs::exists(slot_path(slot), ec)) {
        std::snprintf(msg, sizeof msg, "SLOT %d EMPTY", slot);
        _grid_flash(msg);
        return;
    }
    char title[32];
    std::snprintf(title, sizeof title, "CLEAR SLOT %d", slot);
    std::snprintf(msg, sizeof msg, "Delete the saved arrangement in slot %d? The working sequence is untouched.", slot);
    std::weak_ptr<void> alive = _alive.token();
    _dialogs.confirm(title, msg, "DELETE",
                        [this, alive, slot] {
                            if (alive.expired()) return;
                            std::error_code e;
                            fs::remove(slot_path(slot), e);
                            // The labels are read from the files again, so a deleted slot comes
                            // back with an empty one.
                            refresh_slot_labels();
                            char done[32];
                            std::snprintf(done, sizeof done, "CLEARED SLOT %d", slot);
                            _grid_flash(done);
                        },
                        "CANCEL", nullptr);
}

void DeckViews::on_bps_changed(int beats) {
    // At least one beat per slot, the same bound as in set_beats_per_slot.
    _bps_a = std::max(1, beats);
    _beat_count_a = 0;
    settings_changed.emit();
}

void DeckViews::on_auto_toggled(bool on) {
    _auto_a = on;
    _beat_count_a = 0;
    // Lane A steps by itself only in the sequential mode, which comes with clip switching: until then the
    // flag is kept and shown, and deck A is left alone.
    SequenceStrip* strip = _strip.get();
    // The flag is stored before this check, so it also holds without a strip and is shown once one
    // is built.
    if (!strip) return;
    strip->set_auto(on);
    if (!on) strip->set_playhead(0);
}

void DeckViews::on_empty_action(const std::string& action) {
    if (action == "demo") {
        demo_clips_requested.emit();
        return;
    }
    // Importing a pack and the more-clips page come with the import screens.
    _grid_flash("NOT BUILT YET");
}

}  // namespace vxr

/*
 * Keeps deck A's clip list, the clip library, the sequences of both lanes and the playlist file in
 * step when the user parks, reorders, removes or drags clips in the grid. A gesture arrives as a
 * clip id, is turned into a path through the source, and is checked before anything changes.
 * Changes go to deck A's engine first, because the save methods read the order and the live set
 * back from it. In the live set, empty means that every clip is live. The file is read once and
 * re-applied from memory, and removal finishes later, in a rescan callback.
 */
#include "controller/deck/clip_pool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <system_error>

#include "controller/deck/deck_views.h"
#include "controller/kit/dialog_port.h"
#include "controller/deck/playlist_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "core/storage.h"
#include "platform/os/log.h"
#include "platform/os/text_format.h"
#include "platform/scene/timers.h"
#include "ui/clip_drag_picture.h"
#include "ui/clip_grid.h"
#include "ui/folder_tab_bar.h"
#include "ui/sequence_strip.h"

namespace vxr {
namespace {

// Gives the first match, or -1, which callers use both as "not in the list" and as "no current
// clip".
int index_in(const std::vector<std::string>& list, const std::string& s) {
    auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

std::optional<std::vector<std::string>> reorder_before(const std::vector<std::string>& list, const std::string& moved,
                                                       const std::string& target) {
    if (moved == target || index_in(list, moved) < 0 || index_in(list, target) < 0) return std::nullopt;
    std::vector<std::string> out = list;
    out.erase(out.begin() + index_in(out, moved));
    // The target is looked up again after the erase, since its index may have dropped by one.
    // Moving A before D in A B C D leaves B C D, finds D at 2 and gives B C A D. Moving D before B
    // finds B still at 1 and gives A D B C.
    out.insert(out.begin() + index_in(out, target), moved);
    return out;
}

// Works on the listed clips alone and returns them in list order. nullopt means the toggle would
// leave no clip live, while an empty list means all are live, so callers must keep the two apart.
// With clips a, b, c and an empty set, toggling b gives a, c; toggling b again makes all three
// live and gives the empty list.
std::optional<std::vector<std::string>> toggle_live(const std::vector<std::string>& clips,
                                                    const std::vector<std::string>& live_set,
                                                    const std::string& path) {
    std::vector<std::string> live;
    for (const std::string& c : clips) {
        bool on = live_set.empty() || index_in(live_set, c) >= 0;
        if (c == path) on = !on;
        if (on) live.push_back(c);
    }
    if (live.empty()) return std::nullopt;
    // A full set is stored as the empty one, so "all live" has a single form and a clip added
    // later is live as well.
    if (live.size() == clips.size()) live.clear();
    return live;
}

ClipPool::ClipPool(Timers& timers, DeckViewSource& source, DeckEngine& lane_a, Storage& storage, StatusLine& status,
                   DialogPort& dialogs, DeckViews& views, LaneSequencer& lanes, std::string data_dir)
    : _timers(timers),
      _source(source),
      _lane_a(lane_a),
      _storage(storage),
      _status(status),
      _dialogs(dialogs),
      _views(views),
      _lanes(lanes),
      _playlist_path(data_dir.empty() ? std::string() : data_dir + "/" + PLAYLIST_FILE_NAME) {}

ClipPool::~ClipPool() {
    teardown();
    if (ClipDragPicture* d = _drag.get()) {
        // The picture was made as a child of the grid's layer, so it would stay there after the
        // pool is gone unless it is taken out.
        if (d->parent()) d->parent()->remove_child(d);
    }
}

void ClipPool::build() {
    // _c_ready is the connection's handle and 0 means not connected; the test keeps a second call
    // from connecting twice.
    if (!_source.present() || _c_ready) return;
    _c_ready = _source->library_ready.connect([this] { on_library_ready(); });
}

void ClipPool::teardown() {
    if (_source.present() && _c_ready) _source->library_ready.disconnect(_c_ready);
    _c_ready = 0;
    // With the source cleared, _path_of answers "" and the gestures that need a path stop there.
    // Callbacks that arrive later test the source for the same reason.
    _source.clear();
}

ClipDragPicture* ClipPool::drag_picture() const { return _drag.get(); }

// ---------------------------------------------------------------------------------------------------------
// The lanes as this branch of the show has them.

int ClipPool::_strip_lane() const {
    SequenceStrip* s = _views.strip();
    // With no strip on view, gestures go to lane A.
    return s ? s->current_lane() : 0;
}

Sequence* ClipPool::_sequence(LaneIndex lane) const {
    return &_lanes.lane(lane).sequence;
}

void ClipPool::_remove_slot(int r, LaneIndex lane) {
    _lanes.remove_seq_slot(r, lane);
}

void ClipPool::_insert_slot(int k, const ClipId& id, LaneIndex lane) {
    SeqLane& l = _lanes.lane(lane);
    // k may equal the size, which puts the entry after the last slot.
    k = std::clamp(k, 0, l.sequence.size());
    // An entry inserted at or before the playing slot moves it one on: the index keeps naming it.
    if (l.index >= 0 && k <= l.index) ++l.index;
    l.sequence.insert(k, id);
}

Optional<DeckEngine> ClipPool::_deck_b() const {
    // Absent until lane B is set, and absent too if lane B has no engine; callers test the result
    // before using it.
    return _lane_b.present() ? _lane_b->engine() : Optional<DeckEngine>();
}

std::string ClipPool::_path_of(const ClipId& id) const {
    if (!_source.present()) return "";
    const ClipData* d = _source->get_clip(id);
    // "" stands for an unknown clip or a missing source, and callers treat it as a reason to stop.
    return d ? d->path : std::string();
}

std::string ClipPool::_name_of(const ClipId& id) const {
    const ClipData* d = _source.present() ? _source->get_clip(id) : nullptr;
    return d ? upper_utf8(d->display_name) : id;
}

void ClipPool::_grid_flash(const std::string& text) {
    if (SequenceStrip* s = _views.strip()) s->flash(text);
}

// ---------------------------------------------------------------------------------------------------------
// Deck state as the grid shows it.

std::string ClipPool::current_clip_id(const Optional<DeckEngine>& engine) const {
    if (!engine.present() || !_source.present()) return "";
    std::vector<std::string> clips = engine->clips();
    int i = engine->current_index();
    // The index can lie outside the list, for instance at -1 when remove_clip_file did not find
    // the clip on air; the answer is then "", no clip.
    if (i < 0 || i >= static_cast<int>(clips.size())) return "";
    return _source->id_for_path(clips[static_cast<std::size_t>(i)]);
}

int ClipPool::engine_index_for_clip_id(const ClipId& id, const Optional<DeckEngine>& engine) const {
    std::string path = _path_of(id);
    if (path.empty()) return -1;
    // An absent engine means deck A. A caller asking about deck B must therefore check that it is
    // present first, or it gets an index into the wrong deck's list.
    DeckEngine& e = engine.present() ? engine.get() : _lane_a;
    return index_in(e.clips(), path);
}

void ClipPool::jump_to_clip_id(const ClipId& id) {
    int i = engine_index_for_clip_id(id);
    if (i >= 0) _lane_a.jump(i);
}

void ClipPool::push_grid_decks() {
    ClipGrid* grid = _views.grid();
    if (!grid) return;
    // Membership comes from the sequences and the highlights from the engines. An absent deck B
    // sends "", so no clip is named as its active one.
    grid->set_membership(_sequence(LaneIndex::A)->to_array(), _sequence(LaneIndex::B)->to_array());
    grid->set_deck_active(0, current_clip_id(Optional<DeckEngine>(_lane_a)));
    grid->set_deck_active(1, current_clip_id(_deck_b()));
}

// ---------------------------------------------------------------------------------------------------------
// The grid's gestures.

void ClipPool::on_grid_clip_activated(const ClipId& id) {
    // A tap acts on the lane the strip shows. Lane A jumps at once, while lane B first has to be
    // armed, be playing clips and have this clip in its own list. Each refusal also pushes the
    // decks again, to undo the highlight the grid has already moved.
    if (_strip_lane() == 0) {
        jump_to_clip_id(id);
        return;
    }
    Optional<DeckEngine> b = _deck_b();
    if (!b.present() || !_lane_b->armed()) {
        _grid_flash("LANE B NOT ARMED");
        push_grid_decks();  // the grid moved lane B's highlight on the tap
        return;
    }
    if (_lane_b->source() != LaneBSource::CLIP) {
        _grid_flash(format_text("LANE B IS %s \u2014 SET B SRC: CLIPS", lane_b_source_name(_lane_b->source())));
        push_grid_decks();
        return;
    }
    // Deck B keeps its own list, so the clip's index is looked up there and not taken from deck A.
    int i = engine_index_for_clip_id(id, b);
    if (i < 0) {
        _grid_flash("NOT IN DECK B \u2014 RESCAN");
        push_grid_decks();
        return;
    }
    b->jump(i);
}

void ClipPool::on_grid_park_toggled(const ClipId& id) {
    std::string path = _path_of(id);
    std::vector<std::string> clips = _lane_a.clips();
    if (path.empty() || index_in(clips, path) < 0) return;
    std::optional<std::vector<std::string>> live = toggle_live(clips, _lane_a.live_set(), path);
    if (!live) {
        _grid_flash("AT LEAST ONE CLIP MUST STAY LIVE");
        return;
    }
    // Worked out before the absent clips are added, and an empty set counts as live because it
    // parks nothing.
    bool parked = !live->empty() && index_in(*live, path) < 0;
    // An empty set must stay empty: adding an absent clip to it would park every clip in the
    // folder. With a, b, d listed and a, b, c live, toggling b leaves a, and c is added back to
    // give a, c.
    if (!live->empty())  // live clips that are away stay in the set: they come back with their clip
        for (const std::string& p : _lane_a.live_set())
            if (index_in(clips, p) < 0) live->push_back(p);
    // The engine changes first; the library refresh and the save that follow work from its new
    // set.
    _lane_a.set_live(*live);
    if (_source.present()) _source->refresh_live();
    save_playlist_live();
    // A parked clip never comes next.
    int i = index_in(clips, path);
    if (parked && i >= 0 && _lane_a.cued_index() == i) _lane_a.recue();
    _grid_flash(format_text("%s \u2014 %s", parked ? "PARKED" : "LIVE", _name_of(id).c_str()));
}

void ClipPool::on_grid_reorder(const ClipId& moved_id, const ClipId& target_id) {
    // A drop inside the grid also ends the drag that was previewing in the strip. This runs before
    // the early returns, so a refused move leaves neither picture nor preview behind.
    _end_drag();
    std::string moved = _path_of(moved_id), target = _path_of(target_id);
    if (moved.empty() || target.empty()) return;
    std::optional<std::vector<std::string>> order = reorder_before(_lane_a.clips(), moved, target);
    if (!order) return;
    _lane_a.set_order(*order);
    // The neighbours have changed, so the next clip is chosen again from the new order.
    _lane_a.recue();
    if (_source.present()) _source->rebuild_library();
    save_playlist_order();
    _grid_flash("MOVED \u2014 " + _name_of(moved_id));
}

// Returns the text to flash, or "" when the clip may go. It is asked before the dialog opens and
// again on confirmation, so it must change nothing.
std::string ClipPool::_remove_refusal(const ClipId& id) const {
    if (id == current_clip_id(Optional<DeckEngine>(_lane_a))) return "CAN'T REMOVE THE PLAYING CLIP";
    Optional<DeckEngine> b = _deck_b();
    if (b.present() && id == current_clip_id(b)) return "CAN'T REMOVE \u2014 PLAYING ON DECK B";
    std::vector<std::string> clips = _lane_a.clips();
    if (clips.size() <= 1) return "AT LEAST ONE CLIP MUST REMAIN";
    // An empty set makes every clip live, so the count test above is enough. Otherwise another
    // listed clip has to be live: with a, b, c and only a live, removing a is refused.
    if (!_lane_a.live_set().empty()) {
        std::string path = _path_of(id);
        bool other_live = std::any_of(clips.begin(), clips.end(),
                                      [&](const std::string& c) { return c != path && _lane_a.is_live(c); });
        if (!other_live) return "AT LEAST ONE CLIP MUST STAY LIVE";
    }
    return "";
}

void ClipPool::on_grid_remove_requested(const ClipId& id) {
    std::string path = _path_of(id);
    if (path.empty()) return;
    if (std::string no = _remove_refusal(id); !no.empty()) {
        _grid_flash(no);
        return;
    }
    _dialogs.confirm_destructive("REMOVE CLIP", "Delete " + _name_of(id) + " from the device? The file is gone for good.",
                     "REMOVE",
                     while_alive(_alive.token(), [this, id, path] {
                         // The decks moved on while the dialog was open: the clip may be playing now.
                         if (std::string no = _remove_refusal(id); !no.empty()) {
                             _grid_flash(no);
                             return;
                         }
                         remove_clip_file(id, path);
                     }),
                     "CANCEL", nullptr);
}

void ClipPool::remove_clip_file(const ClipId& id, const std::string& path) {
    if (!_source.present()) return;
    // Thumbnail path, name and order are copied now, because the clip's library entry may be gone
    // by the time the rescan answers.
    const ClipData* d = _source->get_clip(id);
    const std::string thumb = d ? d->thumb_cache_path : std::string();
    const std::string name = _name_of(id);
    std::vector<std::string> order = _lane_a.clips();
    order.erase(std::remove(order.begin(), order.end(), path), order.end());
    // The playing clip is remembered by path, since its index can shift. If slot 3 plays and slot
    // 1 is removed, the clip is found again at 2.
    std::string on_air;
    {
        std::vector<std::string> clips = _lane_a.clips();
        int i = _lane_a.current_index();
        if (i >= 0 && i < static_cast<int>(clips.size())) on_air = clips[static_cast<std::size_t>(i)];
    }

    // The file goes first: if that fails, the order, the sequences and the playlist are all still
    // as they were.
    if (!_storage.delete_clip(path)) {
        _grid_flash("REMOVE FAILED \u2014 " + name);
        return;
    }
    log_line("pool", "removed %s", path.c_str());

    // The folder is listed off the frame; the pool follows, and says so, once the new list is in place.
    _lane_a.rescan(while_alive(_alive.token(), [this, id, order, on_air, thumb, name] {
        // The source may have been cleared by teardown while the folder was being listed.
        if (!_source.present()) return;
        _lane_a.set_order(order);
        std::vector<std::string> clips = _lane_a.clips();
        // If nothing was on air the path is "" and is not found, which sets the index to -1.
        _lane_a.set_current_index(index_in(clips, on_air));
        if (!_lane_a.live_set().empty()) {
            std::vector<std::string> live;
            for (const std::string& c : clips)
                if (_lane_a.is_live(c)) live.push_back(c);
            // Removing the only parked clip leaves all the others live, and that is stored as the
            // empty set. With a, b, c and a, b live, removing c gives a full set of two, so it is
            // cleared.
            _lane_a.set_live(live.size() == clips.size() ? std::vector<std::string>{} : live);
        }

        // Comes before the loop, which walks lane B's sequence as well as lane A's.
        _lanes.ensure_lane_b_model();
        for (LaneIndex lane : {LaneIndex::A, LaneIndex::B}) {
            Sequence* seq = _sequence(lane);
            // From the last slot to the first, so every index still names the slot it named.
            for (int r = seq->size() - 1; r >= 0; --r)
                if (seq->get_id(r) == id) _remove_slot(r, lane);
        }

        // Recued only after the order and both sequences have lost the clip, so that the choice is
        // made from the new state.
        _lane_a.recue();
        if (Optional<DeckEngine> b = _deck_b(); b.present()) {
            b->rescan(while_alive(_alive.token(), [this, b] {
                // Deck B has its own list and scans for itself; its next clip is chosen again only
                // while lane B drives.
                if (_lanes.lane_b_drives()) b->recue();
            }));
        }

        if (!thumb.empty()) {
            std::error_code ec;
            // A thumbnail that cannot be deleted is ignored, as the clip itself is already gone.
            std::filesystem::remove(thumb, ec);
        }
        _source->rebuild_library();
        save_playlist_order();
        save_playlist_live();
        _grid_flash("REMOVED \u2014 " + name);
    }));
}

// ---------------------------------------------------------------------------------------------------------
// A clip dragged from the grid into the strip.

void ClipPool::on_grid_grab_started(const ClipId& id, std::shared_ptr<Texture> tex, Vec2 position) {
    // The moves and the end of the grab carry only a position, so the id is kept here until
    // _end_drag clears it.
    _grab_id = id;
    ClipDragPicture* pic = _drag.get();
    if (!pic) {
        ClipGrid* grid = _views.grid();
        Control* layer = grid ? grid->parent_control() : nullptr;
        // With no grid or no parent layer the drag goes on without a picture, and the strip still
        // previews the drop. Once made, the picture is reused for later drags.
        if (layer) {
            pic = layer->make<ClipDragPicture>();
            _drag = pic;
        }
    }
    if (pic) pic->begin(std::move(tex), position);
    if (SequenceStrip* s = _views.strip()) s->external_drop_preview(position);
}

void ClipPool::on_grid_grab_moved(Vec2 position) {
    if (ClipDragPicture* pic = _drag.get()) pic->move_to(position);
    if (SequenceStrip* s = _views.strip()) s->external_drop_preview(position);
}

void ClipPool::_end_drag() {
    if (ClipDragPicture* pic = _drag.get()) pic->end();
    if (SequenceStrip* s = _views.strip()) s->external_drop_cancel();
    _grab_id.clear();
}

void ClipPool::on_grid_grab_ended(Vec2 position) {
    SequenceStrip* strip = _views.strip();
    // Committed before _end_drag, which cancels the strip's preview. Without a strip, k is -1 and
    // the clip is queued at the end.
    int k = strip ? strip->external_drop_commit(position) : -1;
    // Copied because _end_drag empties _grab_id.
    ClipId id = _grab_id;
    _end_drag();
    if (id.empty()) return;
    LaneIndex lane = _strip_lane() == 1 ? LaneIndex::B : LaneIndex::A;
    const char* letter = lane == LaneIndex::B ? "B" : "A";
    Sequence* seq = _sequence(lane);
    // A slot number of 0 or more inserts through _insert_slot, which keeps the playing index on
    // its entry. Appending needs no such care, as it moves no existing slot.
    if (k >= 0) {
        _insert_slot(k, id, lane);
        _status.flash(format_text("INSERTED %s \u2014 %s", letter, _name_of(id).c_str()));
    } else {
        seq->append(id);
        _status.flash(format_text("QUEUED %s \u2014 %s", letter, _name_of(id).c_str()));
    }
}

void ClipPool::on_grid_deck_filter(int mode) {
    static constexpr const char* NAMES[3] = {"DECK: ALL", "DECK: A ONLY", "DECK: B ONLY"};
    // The clamp keeps the index inside the three names: a mode of 5 shows "DECK: B ONLY".
    _grid_flash(NAMES[std::clamp(mode, 0, 2)]);
}

// ---------------------------------------------------------------------------------------------------------
// playlist.cfg.

void ClipPool::save_playlist_order() {
    if (_playlist_path.empty()) return;
    std::vector<std::string> names;
    for (const std::string& c : _lane_a.clips()) names.push_back(_storage.rel(c));
    // On failure the kept reading is left alone, so it does not claim an order the file lacks.
    if (!write_playlist_order(_playlist_path, names)) {
        log_line("pool", "cannot write %s", _playlist_path.c_str());
        return;
    }
    // The file now holds this order (a damaged file was replaced): the kept reading follows it.
    if (_saved_read) {
        // _saved is empty when the file gave no reading, so it is created before one half is
        // filled in. Before the first read nothing is kept, since _apply_playlist will read the
        // file anyway.
        if (!_saved) _saved.emplace();
        _saved->order = std::move(names);
    }
}

void ClipPool::save_playlist_live() {
    if (_playlist_path.empty()) return;
    std::vector<std::string> names;
    const std::vector<std::string> set = _lane_a.live_set();
    // An empty set writes an empty list, which _apply_playlist takes as no restriction. Otherwise
    // the listed live clips come first, in deck order, followed by the absent ones.
    if (!set.empty()) {
        const std::vector<std::string> clips = _lane_a.clips();
        for (const std::string& c : clips)
            if (_lane_a.is_live(c)) names.push_back(bare_file_name(c));
        for (const std::string& p : set)  // live clips that are away keep their place in the file
            if (index_in(clips, p) < 0) names.push_back(bare_file_name(p));
    }
    if (!write_playlist_live(_playlist_path, names)) {
        log_line("pool", "cannot write %s", _playlist_path.c_str());
        return;
    }
    if (_saved_read) {
        if (!_saved) _saved.emplace();
        _saved->live = std::move(names);
    }
}

std::string ClipPool::_resolve_name(const std::string& name) const {
    const std::string dir = _lane_a.clips_dir();
    std::string path = _storage.resolve(dir, name);
    // A name the last scan does not know matches no clip; as a path it is only ever compared.
    return path.empty() ? dir + "/" + name : path;
}

void ClipPool::load_playlist_order() {
    _apply_playlist();
    const std::vector<std::string> clips = _lane_a.clips();
    const int i = _lane_a.current_index();
    // The saved order may have moved the current clip, so the readout is sent after it is applied,
    // and not at all when no clip is current.
    if (i >= 0 && i < static_cast<int>(clips.size()))
        readout_due.emit(bare_file_name(clips[static_cast<std::size_t>(i)]), i, static_cast<int>(clips.size()));
}

void ClipPool::_apply_playlist() {
    if (_playlist_path.empty()) return;
    // Read once; this pool is the file's only writer and keeps its reading in step with every write, so
    // the rescans that follow re-apply it without touching the disk in the frame.
    if (!_saved_read) {
        _saved = read_playlist_file(_playlist_path);
        _saved_read = true;
    }
    const std::optional<PlaylistNames>& names = _saved;
    if (!names) return;
    // An empty saved order or live list leaves the deck's own as it is.
    if (!names->order.empty()) {
        std::vector<std::string> order;
        for (const std::string& n : names->order) order.push_back(_resolve_name(n));
        _lane_a.set_order(order);
    }
    if (!names->live.empty()) {
        std::vector<std::string> live;
        for (const std::string& n : names->live) live.push_back(_resolve_name(n));
        // Names of clips that are gone stay in the set (they come back with their clip); a set that names
        // none of this folder's clips would park them all, so it counts as no set at all.
        const std::vector<std::string> clips = _lane_a.clips();
        // The set holds views into the strings of clips, so clips must outlive it and stay
        // unchanged while it is in use.
        const std::unordered_set<std::string_view> listed(clips.begin(), clips.end());
        bool any = std::any_of(live.begin(), live.end(), [&](const std::string& p) { return listed.count(p) > 0; });
        // With x and y saved as live and only a and b in the folder, nothing matches and the empty
        // set is passed, so a and b are both live.
        _lane_a.set_live(any ? live : std::vector<std::string>{});
    }
}

void ClipPool::on_library_ready() {
    if (FolderTabBar* tabs = _views.tabs()) tabs->refresh();
    // The tabs refresh each time the library is ready, but the thumbnails are requested for the
    // first one only.
    if (_thumbs_asked) return;
    _thumbs_asked = true;
    _timers.after(THUMBS_DELAY_SEC, [this] {
        // Teardown may have cleared the source during the delay, so it is tested again here.
        if (_source.present()) _source->request_all_thumbnails();
    }, _alive.token());
}

}  // namespace vxr

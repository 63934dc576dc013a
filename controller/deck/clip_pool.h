#pragma once
// ClipPool: deck A's pool of clips as the clip grid curates and plays it. Answers the grid's gestures
// (a tap plays on the strip's lane, curate taps park and unpark, a drop on another cell reorders the pool,
// a curate long press deletes the clip file after a confirmation, a long press dragged onto the strip
// inserts or queues the clip in the strip lane's sequence), pushes both lanes' membership and both decks'
// current clips to the grid, keeps playlist.cfg (controller/deck/playlist_file.h; read once, its reading
// kept in step with this pool's writes) and applies it after every scan that may bring a saved order, and
// asks for every thumbnail once the library is first ready.
// Refusals go to the strip's flash line, drops to the status line. Main thread.
//
//   ClipPool pool(timers, source, lane_a, storage, status, dialogs, views, data_dir);
//   views.set_pool(pool);        // the grid's signals come here once the grid is built
//   pool.build();                // start-up, before the library is bound to lane A
//   lane_a.clips_ready -> pool.load_playlist_order()   // before the first clip plays
//
// Lane B and the sequencer come with their own concerns (controller/kit/lanes.h) and are filled in when made.
#include <optional>
#include <string>
#include <vector>

#include "controller/deck/playlist_file.h"
#include "controller/kit/lanes.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/texture.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "platform/ui/control.h"
#include "ui/deck_view_source.h"

namespace vxr {

class ClipDragPicture;
class DeckViews;
class DialogPort;
class Sequence;
class StatusLine;
class Storage;
class Timers;

// `list` with `moved` taken out and put back just before `target`, in either direction; nothing when
// either is not in the list or they are the same.
std::optional<std::vector<std::string>> reorder_before(const std::vector<std::string>& list, const std::string& moved,
                                                       const std::string& target);
// The live set after `path` flips between live and parked: the live clips of `clips` in list order, or
// empty when that is every clip; nothing when no clip would be left live. `live_set` empty: all live.
std::optional<std::vector<std::string>> toggle_live(const std::vector<std::string>& clips,
                                                    const std::vector<std::string>& live_set,
                                                    const std::string& path);

class ClipPool : public ShowModule {
public:
    static constexpr double THUMBS_DELAY_SEC = 2.0;  // after the library's first ready

    ClipPool(Timers& timers, DeckViewSource& source, DeckEngine& lane_a, Storage& storage, StatusLine& status,
             DialogPort& dialogs, DeckViews& views, LaneSequencer& lanes, std::string data_dir);
    ~ClipPool() override;
    ClipPool(const ClipPool&) = delete;
    ClipPool& operator=(const ClipPool&) = delete;

    // Lane B's deck, once its concern exists.
    void set_lane_b(LaneBDeck& lane_b) { _lane_b.fill(lane_b); }
    // Connects to the library's ready signal.
    void build() override;
    // Forgets the library's reading before it goes.
    void teardown();

    std::string playlist_path() const { return _playlist_path; }

    // The grid's signals.
    void on_grid_clip_activated(const ClipId& id);
    void on_grid_park_toggled(const ClipId& id);
    void on_grid_reorder(const ClipId& moved_id, const ClipId& target_id);
    void on_grid_remove_requested(const ClipId& id);
    void on_grid_grab_started(const ClipId& id, std::shared_ptr<Texture> tex, Vec2 position);
    void on_grid_grab_moved(Vec2 position);
    void on_grid_grab_ended(Vec2 position);
    void on_grid_deck_filter(int mode);
    // After the confirmation.
    void remove_clip_file(const ClipId& id, const std::string& path);

    // Both lanes' sequences and both decks' current clips to the grid.
    void push_grid_decks();
    // `_current_clip_id`: "" without an engine or a current clip.
    std::string current_clip_id(const Optional<DeckEngine>& engine) const;
    // `_engine_index_for_clip_id`: the clip's index in the engine's list (deck A's when absent), -1 when
    // the id is unknown or the clip is not listed.
    int engine_index_for_clip_id(const ClipId& id, const Optional<DeckEngine>& engine = {}) const;
    // Deck A jumps to the clip when it lists it.
    void jump_to_clip_id(const ClipId& id);

    // playlist.cfg.
    void save_playlist_order();
    void save_playlist_live();
    // Also after a rescan (imports, downloads): the order changes the clip's place in the list, and the
    // list its length, so the deck's clip readout is due again (`readout_due`) while a clip is on air.
    void load_playlist_order();
    void on_library_ready();

    const ClipId& grabbed_id() const { return _grab_id; }
    ClipDragPicture* drag_picture() const;

    Signal<std::string, int, int> readout_due;  // deck A's clip file name, its index, the list's length

private:
    void _apply_playlist();
    int _strip_lane() const;
    // A lane's sequence: the sequencer's, or (without one) lane A's of the deck views; null for lane B then.
    Sequence* _sequence(LaneIndex lane) const;
    void _remove_slot(int r, LaneIndex lane);
    void _insert_slot(int k, const ClipId& id, LaneIndex lane);
    Optional<DeckEngine> _deck_b() const;
    std::string _path_of(const ClipId& id) const;
    std::string _name_of(const ClipId& id) const;  // display name upper-cased, or the id
    std::string _remove_refusal(const ClipId& id) const;
    void _end_drag();
    void _grid_flash(const std::string& text);
    std::string _resolve_name(const std::string& name) const;

    Timers& _timers;
    Optional<DeckViewSource> _source;  // cleared by teardown(): then every handler does nothing
    DeckEngine& _lane_a;
    Storage& _storage;
    StatusLine& _status;
    DialogPort& _dialogs;
    DeckViews& _views;
    std::string _playlist_path;
    // Absent until lane B's concern exists: strip-lane-B taps say "LANE B NOT ARMED", deck B is never
    // highlighted and never refuses a removal.
    Optional<LaneBDeck> _lane_b;
    LaneSequencer& _lanes;  // both lanes' sequences
    // playlist.cfg as last read or written by this pool (nothing: no usable file); read on the first apply.
    std::optional<PlaylistNames> _saved;
    bool _saved_read = false;
    ConnectionId _c_ready = 0;
    bool _thumbs_asked = false;
    ClipId _grab_id;
    Ref<ClipDragPicture> _drag;
    Lifetime _alive;  // last: timers and dialogs answered after this object went do nothing
};

}  // namespace vxr

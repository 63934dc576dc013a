#pragma once
// DeckViews: the clip grid with its folder tabs and the sequencer strip along its bottom, and lane A's
// working sequence behind the strip. Builds the views on first use (hidden on the chrome layer), shows and
// hides them, keeps the grid's lane marks and deck highlights in step with the lanes, and answers the
// views' signals: the grid's gestures go to the clip pool (controller/clip_pool.h), the strip edits lane
// A's sequence (saved to its working file on every change) and the six saved arrangements. Lane B and the
// performance strip come with their concerns; until then their requests change nothing. Main thread.
//
//   DeckViews views(timers, source, folders, lane_a, status, dialogs, flags, help, data_dir);
//   views.set_pool(pool);
//   views.load_sequence();           // start-up, before lane A's first scan
//   views.toggle();                  // the LIB panel's "Clip Grid…" row
//   Back chain: views.handle_back()  // true while the grid was shown
#include <memory>
#include <string>
#include <vector>

#include "controller/help_hold.h"
#include "controller/panel_kit.h"
#include "controller/show_module.h"
#include "engine/sequence.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "ui/clip_grid.h"
#include "ui/folder_tab_bar.h"
#include "ui/sequence_strip.h"

namespace vxr {

class ClipPool;
class Control;
class DeckEngine;
class DialogPort;
class Font;
class StatusLine;
class Theme;
class Timers;

class DeckViews : public ShowModule {
public:
    static constexpr int SLOT_COUNT = SequenceStrip::SLOT_COUNT;

    // `source`, `folders`: the library, thumbnails and deck A as the views read them, and the folder tabs'
    // list. `data_dir` holds "sequence" and the folder "sequences".
    DeckViews(Timers& timers, DeckViewSource& source, const FolderSource& folders, DeckEngine& lane_a,
              StatusLine& status, DialogPort& dialogs, TouchFlags& flags, HelpHold& help, std::string data_dir);
    ~DeckViews();
    DeckViews(const DeckViews&) = delete;
    DeckViews& operator=(const DeckViews&) = delete;
    // The chrome layer the views are made on, once start-up has made it.
    void set_layer(Control& layer, std::shared_ptr<Theme> theme);
    // What answers the grid's gestures and pushes the decks to it; before the views are built.
    void set_pool(ClipPool& pool) { _pool.fill(pool); }
    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    bool back() override { return handle_back(); }

    // `_load_sequence`: lane A's working file into its sequence when it reads, then every change is saved
    // back and refreshes the grid's lane marks.
    void load_sequence();
    // `_build_sequencer`; nothing without a layer or when built.
    void build();
    // `_toggle_clip_grid`.
    void toggle();
    // The Back key's overlay step: the grid's own handle_back while it is shown.
    bool handle_back();
    // Frees the views and forgets the source, for an owner whose library goes before this object.
    void teardown();
    // `_push_grid_decks`.
    void push_grid_decks();
    // `_refresh_slot_labels`.
    void refresh_slot_labels();

    Sequence& lane_a_sequence() { return _seq_a; }
    int lane_a_index() const { return _index_a; }
    int beats_per_slot() const { return _bps_a; }
    void set_beats_per_slot(int beats) { _bps_a = beats < 1 ? 1 : beats; }
    bool auto_advance() const { return _auto_a; }
    ClipGrid* grid() const { return _grid.get(); }
    FolderTabBar* tabs() const { return _tabs.get(); }
    SequenceStrip* strip() const { return _strip.get(); }
    bool shown() const;

    std::string sequence_path() const { return _data_dir + "/sequence"; }
    std::string slot_path(int slot) const;

    // The views' signals, for the controller's own callers and tests.
    void on_grid_clip_activated(const ClipId& id);
    void on_slot_selected(int index);
    void on_reorder_requested(ReorderKind kind, int from, int to);
    void on_clear();
    void on_shuffle();
    void on_save_slot(int slot, const std::string& label);
    void on_load_slot(int slot);
    void on_clear_slot(int slot);
    void on_bps_changed(int beats);
    void on_auto_toggled(bool on);
    void on_empty_action(const std::string& action);
    // `_remove_seq_slot` on lane A.
    void remove_seq_slot(int r);
    // A clip dropped into lane A's sequence at k (clamped); the playing slot keeps its entry.
    void insert_seq_slot(int k, const ClipId& id);

    Signal<> panels_close_requested;  // as the grid opens
    Signal<> demo_clips_requested;    // the empty grid's demo button
    Signal<> settings_changed;

private:
    int _deck_index_of(const ClipId& id) const;
    void _play_on_lane_a(const ClipId& id);
    void _grid_flash(const std::string& msg);
    void _set_active(int index);
    void _on_sequence_changed();

    Timers& _timers;
    Optional<DeckViewSource> _source;        // cleared by teardown(): then the views are not built again
    Optional<const FolderSource> _folders;   // cleared by teardown()
    DeckEngine& _lane_a;
    StatusLine& _status;
    DialogPort& _dialogs;
    TouchFlags& _flags;
    HelpHold& _help;
    std::string _data_dir;
    Optional<Control> _layer;  // absent before the chrome layer exists: nothing is built
    // Absent (an owner with views only): a tap plays on lane A, the grid's other gestures change nothing
    // and the grid shows lane A's sequence and deck A's clip only.
    Optional<ClipPool> _pool;
    std::shared_ptr<Theme> _theme;
    Sequence _seq_a;
    int _index_a = -1;
    int _beat_count_a = 0;
    int _bps_a = 4;
    bool _auto_a = false;
    bool _loaded = false;
    Ref<ClipGrid> _grid;
    Ref<FolderTabBar> _tabs;
    Ref<SequenceStrip> _strip;
    Lifetime _alive;  // last: dialogs answered after this object went do nothing
};

}  // namespace vxr

#pragma once
// DeckViews: the clip grid with its folder tabs and the sequencer strip along its bottom. Builds the
// views on first use (hidden on the chrome layer), shows and hides them, keeps the grid's lane marks and
// deck highlights in step with the lanes, and hands the grid's gestures to the clip pool
// (controller/deck/clip_pool.h). The strip
// shows and edits the lanes' sequences: the sequencer connects to it when it is made (`strip_built`).
// Main thread.
//
//   DeckViews views(timers, source, folders, lane_a, status, dialogs, flags, help);
//   views.set_lanes(sequencer);      // the lanes desk's constructor
//   views.set_pool(pool);
//   views.toggle();                  // the LIB panel's "Clip Grid…" row
//   Back chain: views.handle_back()  // true while the grid was shown
#include <memory>
#include <string>
#include <vector>

#include "controller/chrome/help_hold.h"
#include "controller/kit/lanes.h"
#include "controller/kit/panel_kit.h"
#include "controller/kit/show_module.h"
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
    // list.
    DeckViews(Timers& timers, DeckViewSource& source, const FolderSource& folders, DeckEngine& lane_a,
              StatusLine& status, DialogPort& dialogs, TouchFlags& flags, HelpHold& help);
    ~DeckViews();
    DeckViews(const DeckViews&) = delete;
    DeckViews& operator=(const DeckViews&) = delete;
    // The chrome layer the views are made on, once start-up has made it.
    void set_layer(Control& layer, std::shared_ptr<Theme> theme);
    // What answers the grid's gestures and pushes the decks to it; before the views are built.
    void set_pool(ClipPool& pool) { _pool.fill(pool); }
    // The lanes whose sequences the strip shows and the grid marks; made after this object.
    void set_lanes(LaneSequencer& lanes) { _lanes.fill(lanes); }
    bool back() override { return handle_back(); }

    // Nothing without a layer or when built.
    void build();
    void toggle();
    // The Back key's overlay step: the grid's own handle_back while it is shown.
    bool handle_back();
    // Frees the views and forgets the source, for an owner whose library goes before this object.
    void teardown();
    // Both lanes' membership and each deck's clip on air.
    void push_grid_decks();

    ClipGrid* grid() const { return _grid.get(); }
    FolderTabBar* tabs() const { return _tabs.get(); }
    SequenceStrip* strip() const { return _strip.get(); }
    bool shown() const;

    // The grid's signals, for the controller's own callers and tests.
    void on_grid_clip_activated(const ClipId& id);
    void on_empty_action(const std::string& action);

    Signal<> panels_close_requested;            // as the grid opens
    Signal<> demo_clips_requested;              // the empty grid's demo button
    Signal<> pack_import_requested;             // its pack button
    Signal<> more_clips_requested;              // its more-clips button
    Signal<SequenceStrip&> strip_built;         // once, when the strip has been made

private:
    int _deck_index_of(const ClipId& id) const;
    void _play_on_lane_a(const ClipId& id);
    void _grid_flash(const std::string& msg);

    Timers& _timers;
    Optional<DeckViewSource> _source;        // cleared by teardown(): then the views are not built again
    Optional<const FolderSource> _folders;   // cleared by teardown()
    DeckEngine& _lane_a;
    StatusLine& _status;
    DialogPort& _dialogs;
    TouchFlags& _flags;
    HelpHold& _help;
    Optional<LaneSequencer> _lanes;  // absent until the lanes desk sets it: the strip shows no sequence, no lane marks
    Optional<Control> _layer;  // absent before the chrome layer exists: nothing is built
    // Absent (an owner with views only): a tap plays on lane A, the grid's other gestures change nothing
    // and the grid shows lane A's sequence and deck A's clip only.
    Optional<ClipPool> _pool;
    std::shared_ptr<Theme> _theme;
    Ref<ClipGrid> _grid;
    Ref<FolderTabBar> _tabs;
    Ref<SequenceStrip> _strip;
    Lifetime _alive;  // last: dialogs answered after this object went do nothing
};

}  // namespace vxr

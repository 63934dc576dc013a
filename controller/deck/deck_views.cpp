/*
 * Builds the clip grid with its tabs and strip on first use and feeds it from the lanes. toggle()
 * calls build() and then shows or hides the result; teardown() removes it and clears the source,
 * after which build() does nothing. Gestures go to the clip pool when there is one; without it a
 * tap is resolved here to a clip index on lane A. push_grid_decks() refreshes the marks after a
 * build and as the grid is shown.
 */
#include "controller/deck/deck_views.h"

#include <algorithm>
#include <cstdio>

#include "controller/deck/clip_pool.h"
#include "controller/kit/dialog_port.h"
#include "controller/kit/show_ports.h"
#include "controller/kit/status_line.h"
#include "platform/os/log.h"
#include "platform/ui/style.h"

namespace vxr {


DeckViews::DeckViews(Timers& timers, DeckViewSource& source, const FolderSource& folders, DeckEngine& lane_a,
                     StatusLine& status, DialogPort& dialogs, TouchFlags& flags, HelpHold& help)
    : _timers(timers),
      _source(source),
      _folders(folders),
      _lane_a(lane_a),
      _status(status),
      _dialogs(dialogs),
      _flags(flags),
      _help(help) {}

void DeckViews::set_layer(Control& layer, std::shared_ptr<Theme> theme) {
    _layer.fill(layer);
    _theme = std::move(theme);
}

DeckViews::~DeckViews() {
    // The views hold handlers into this object and read its sequence: they go first.
    teardown();
}

void DeckViews::teardown() {
    // The grid leaves its parent before the source is cleared, because the grid and the strip were
    // set up with pointers to that source. A second call finds the references null and changes
    // nothing more.
    if (ClipGrid* g = _grid.get()) {
        if (g->parent()) g->parent()->remove_child(g);
    }
    _grid = nullptr;
    _tabs = nullptr;
    _strip = nullptr;
    _source.clear();
    _folders.clear();
}

bool DeckViews::shown() const {
    ClipGrid* g = _grid.get();
    return g && g->is_visible();
}

// ---------------------------------------------------------------------------------------------------------
// The views.

void DeckViews::build() {
    // The lanes and the pool have to be set before this point: the strip takes lane A's sequence
    // here, and the pool's gesture handlers are connected here, once per build.
    if (_grid || !_layer.present() || !_source.present()) return;
    std::shared_ptr<Font> font = _theme ? _theme->font(15, Theme::LABEL_SPACING) : nullptr;

    auto* grid = _layer->make<ClipGrid>(&_timers);
    grid->hide();
    if (_theme) grid->set_theme(_theme);
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->setup(&_source.get(), font);
    _grid = grid;

    if (_folders.present()) {
        auto* tabs = new FolderTabBar(&_folders.get());
        grid->mount_header_center(tabs);  // the grid owns it from here
        tabs->setup(font);
        // Marked before folder_selected is connected, so this first mark cannot come back as a
        // set_folder() call.
        tabs->set_active(grid->current_folder());
        tabs->folder_selected.connect([grid](const std::string& id) { grid->set_folder(id); });
        _tabs = tabs;
    }
    grid->empty_action.connect([this](const std::string& a) { on_empty_action(a); });

    auto* strip = grid->make<SequenceStrip>();
    strip->set_anchors(0, 1, 1, 1);
    // Anchored to the bottom edge, the strip reaches up by STRIP_H; the grid's bottom inset below
    // is the same height, which keeps that band free for it.
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(_lanes.present() ? &_lanes->lane(LaneIndex::A).sequence : nullptr, &_source.get(), font);
    grid->set_bottom_inset(SequenceStrip::STRIP_H);
    _strip = strip;

    _help.add(grid, "CLIP GRID", "area");
    _help.add(strip, "SEQUENCER", "area");
    for (const auto& [button, name] : strip->help_buttons()) _help.add(button, "SEQUENCER/" + name, "row");
    // The gate copies a pointer to the flags, so each press reads help_swallow as it is then; the
    // flags must outlive the views.
    auto gate = [flags = &_flags] { return flags->help_swallow; };
    grid->press_gate = gate;
    strip->press_gate = gate;

    grid->clip_activated.connect([this](const ClipId& id) { on_grid_clip_activated(id); });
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
    // The lanes' sequencer answers the strip.
    strip_built.emit(*strip);
    // Read after strip_built, so a lane that its handlers have chosen is the one marked.
    grid->set_armed_lane(strip->current_lane());
    push_grid_decks();
}

void DeckViews::toggle() {
    build();
    ClipGrid* grid = _grid.get();
    if (!grid) return;
    if (grid->is_visible()) {
        grid->hide();
        return;
    }
    panels_close_requested.emit();
    // The grid moves to the last place among its siblings: with 5 children that is index 4.
    if (Node* parent = grid->parent()) parent->move_child(grid, parent->child_count() - 1);
    grid->show();
    grid->on_shown();
    push_grid_decks();
}

bool DeckViews::handle_back() {
    ClipGrid* grid = _grid.get();
    // A hidden or unbuilt grid answers false and leaves the key unused.
    if (!grid || !grid->is_visible()) return false;
    return grid->handle_back();
}

void DeckViews::push_grid_decks() {
    ClipGrid* grid = _grid.get();
    if (!grid) return;
    if (_pool.present()) return _pool->push_grid_decks();
    if (_lanes.present()) {
        grid->set_membership(_lanes->lane(LaneIndex::A).sequence.to_array(),
                             _lanes->lane(LaneIndex::B).sequence.to_array());
    } else {
        grid->set_membership({}, {});
    }
    auto on_air = [this](const DeckEngine& e) {
        ClipId id;
        if (!_source.present()) return id;
        std::vector<std::string> clips = e.clips();
        int i = e.current_index();
        // The index is checked against the list just read: with 3 clips only 0 to 2 give an id,
        // while -1 or 3 leaves it empty.
        if (i >= 0 && i < static_cast<int>(clips.size())) id = _source->id_for_path(clips[static_cast<std::size_t>(i)]);
        return id;
    };
    grid->set_deck_active(0, on_air(_lane_a));
    ClipId b;
    // Without lanes, or without an engine on lane B, b stays empty and deck 1 is given an empty
    // id.
    if (_lanes.present() && _lanes->lane(LaneIndex::B).engine.present()) b = on_air(_lanes->lane(LaneIndex::B).engine.get());
    grid->set_deck_active(1, b);
}

// ---------------------------------------------------------------------------------------------------------
// The grid's requests: lane A plays.

int DeckViews::_deck_index_of(const ClipId& id) const {
    if (!_source.present()) return -1;
    const ClipData* d = _source->get_clip(id);
    if (!d || d->path.empty()) return -1;
    std::vector<std::string> clips = _lane_a.clips();
    // Paths must match exactly. With lane A holding a, b and c, the path of c gives 2; a clip the
    // library knows but lane A does not hold gives -1, and _play_on_lane_a() then does not jump.
    auto it = std::find(clips.begin(), clips.end(), d->path);
    return it == clips.end() ? -1 : static_cast<int>(it - clips.begin());
}

void DeckViews::_play_on_lane_a(const ClipId& id) {
    int i = _deck_index_of(id);
    if (i >= 0) _lane_a.jump(i);
}

void DeckViews::_grid_flash(const std::string& msg) {
    if (SequenceStrip* s = _strip.get()) s->flash(msg);
}

void DeckViews::on_grid_clip_activated(const ClipId& id) {
    if (_pool.present()) return _pool->on_grid_clip_activated(id);
    _play_on_lane_a(id);
}

void DeckViews::on_empty_action(const std::string& action) {
    // These names have to match what the grid emits; an unknown one is only logged.
    if (action == "demo") {
        demo_clips_requested.emit();
        return;
    }
    if (action == "pack") {
        pack_import_requested.emit();
        return;
    }
    if (action == "more") {
        more_clips_requested.emit();
        return;
    }
    log_line("grid", "unknown empty-grid action: %s", action.c_str());
}

}  // namespace vxr

/*
 * Drives on-screen editing of a warp. The target is either a global quad warp or one region of a
 * compositor, and the handlers reach it through the shared _surface pointer and the _rebuild
 * callback. Bar, pad and typed-number handlers move control points or, in content mode, the
 * region's offset, scale, rotation and pivot, then bring buttons, panels and drawing back in step.
 * Opening the editor takes snapshots of the target, and closing with revert puts them back. Until
 * _built is set, choosing a target only stores it and activation does nothing.
 */
#include "mapping/warp_editor.h"

#include <algorithm>
#include <cmath>

#include "engine/quad_warp.h"
#include "engine/warp_surface.h"
#include "mapping/number_entry.h"
#include "mapping/warp_editor_detail.h"
#include "platform/os/log.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_editor_chrome.h"

namespace vxr {

using namespace warp_editor_detail;


WarpEditor::WarpEditor(std::string slot_file_path) : Control("warp_editor"), _slot_path(std::move(slot_file_path)) {
    set_anchors_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    Control::set_visible(false);
    // Content gestures may start only while the editor is open, in content mode and aimed at a
    // region, since a global target has no content to move.
    _gestures.can_begin = [this] { return _active && _content_mode && _comp; };
}

// Falls through in order: the host's provider, this control's own size once both sides exceed 1,
// the UI root's size, then 1920x1080. The size test keeps a control that has not been laid out
// from giving a degenerate output.
Vec2 WarpEditor::output_size() const {
    if (output_size_provider) return output_size_provider();
    const Vec2 s = size();
    if (s.x > 1 && s.y > 1) return s;
    UiRoot* root = const_cast<WarpEditor*>(this)->ui_root();
    return root ? root->size() : Vec2{1920, 1080};
}

Transform2D WarpEditor::xform() const { return xform_provider ? xform_provider() : Transform2D{}; }

// xform() maps output to screen, so its inverse turns a pointer position into the output pixels
// that control points use.
Vec2 WarpEditor::_to_output(Vec2 screen) const { return inverse(xform()).apply(screen); }

// Row 0 holds the selected non-corner point and rows 1 to 4 hold corners 0 to 3; axis 0 is x and 1
// is y. Out-of-range arguments give null.
TextField* WarpEditor::corner_field(int row, int axis) const {
    if (row < 0 || row > 4 || axis < 0 || axis > 1) return nullptr;
    return _corner_fields[static_cast<std::size_t>(row)][static_cast<std::size_t>(axis)];
}

// Keys run offset x and y, scale x and y, rotation, pivot x and y, the same order that
// _refresh_panels writes and _submit_content reads.
TextField* WarpEditor::content_field(int key) const {
    return key >= 0 && key < 7 ? _content_fields[static_cast<std::size_t>(key)] : nullptr;
}


// Keeps the address of q and captures it in the rebuild callback, so q must outlive its use here.
// The empty _bounds makes a reset use the output size, and the null _comp turns off the content
// paths.
void WarpEditor::target_global(QuadWarp& q) {
    _global = &q;
    _surface = &q.surface;
    _rebuild = [&q] { q.rebuild(); };
    _slots = true;
    _bounds = {};
    _comp = nullptr;
    _region = -1;
    _retarget();
}

void WarpEditor::target_region(RegionCompositor& comp, int index) {
    WarpSurface* s = comp.get_warp(index);
    if (!s) return;  // the host opens only existing regions
    _surface = s;
    // The callback captures the compositor by reference and the region by index, so both must stay
    // valid while this region is the target.
    _rebuild = [&comp, index] { comp.rebuild_region(index); };
    _slots = false;
    _bounds = comp.warp_domain(index);
    _comp = &comp;
    _region = index;
    _retarget();
}

// Both target setters fill in the target fields first, then call this. Input is dropped so that a
// drag or held key begun on the old target cannot carry on into the new one, and fresh snapshots
// make a later revert apply to the new target.
void WarpEditor::_retarget() {
    if (!_built) return;
    _content_mode = false;
    _drop_input();
    _snap_warp = _surface ? _surface->capture_state() : WarpState{};
    _snap_content = _comp ? _comp->capture_content_state(_region) : ContentState{};
    _clamp_selection();
    _sync_buttons();
    _layout();
    _refresh_panels();
    queue_redraw();
}

// Opening takes the snapshots again, so a revert goes back to the state at opening and not to the
// state when the target was chosen. _layout comes before _refresh_panels, which fits the corner
// panel to its rows again.
void WarpEditor::set_active(bool on) {
    if (!_built) return;
    if (on) {
        _active = true;
        set_mouse_filter(MouseFilter::STOP);
        Control::set_visible(true);
        for (Control* c : {static_cast<Control*>(_bar), static_cast<Control*>(_hint), _pad}) c->show();
        _chrome->set_active(true);
        _snap_warp = _surface ? _surface->capture_state() : WarpState{};
        _snap_content = _comp ? _comp->capture_content_state(_region) : ContentState{};
        _clamp_selection();
        _sync_buttons();
        _layout();
        _refresh_panels();
        queue_redraw();
        return;
    }
    _active = false;
    set_mouse_filter(MouseFilter::IGNORE);
    for (Control* c : {static_cast<Control*>(_bar), static_cast<Control*>(_hint), _pad}) c->hide();
    _chrome->set_active(false);
    _drop_input();
    _content_mode = false;
    _corner_panel->hide();
    _content_panel->hide();
    Control::set_visible(false);
    if (_grid) {
        _grid = false;
        toggle_look(bar_button(Bar::GRID), false);
        // A region's checker is the region editor's state too: it stays on.
        if (!_comp) grid_toggled.emit(false);
    }
}

// Clears drags, panning, gestures and the held pad direction together; leaving the hold in place
// would let process() go on nudging.
void WarpEditor::_drop_input() {
    _grabs.clear();
    _grab_offsets.clear();
    _pan = false;
    _pan_pointer = -1;
    _gestures.reset();
    _release_hold();
}

void WarpEditor::_close(bool revert) {
    if (revert) {
        // A snapshot with no corners and zero cols counts as none taken and is not restored. After
        // a restore the mesh is rebuilt and the selection clamped, because the restored grid may
        // have fewer points than the current one.
        if (_surface && (!_snap_warp.corners.empty() || _snap_warp.cols)) {
            _surface->restore_state(_snap_warp);
            _changed();
            _clamp_selection();
            _sync_buttons();
            state_changed.emit();
        }
        if (_comp && !_snap_content.empty()) _comp->restore_content_state(_region, _snap_content);
    }
    set_active(false);
    closed.emit();
}

// Back works in two stages: it first hides an open number panel, and with none open it closes the
// editor and keeps the edits.
void WarpEditor::handle_back() {
    if (_corner_panel->is_visible() || _content_panel->is_visible()) {
        _corner_panel->hide();
        _content_panel->hide();
        return;
    }
    _close(false);
}

// Sets the flag and the button without emitting grid_toggled, so a host can pass in its own state
// without getting a signal back; _on_grid is the path that emits.
void WarpEditor::show_grid(bool on) {
    _grid = on;
    toggle_look(bar_button(Bar::GRID), on);
}

void WarpEditor::_changed() {
    if (_rebuild) _rebuild();
}

void WarpEditor::_clamp_selection() {
    const int n = _surface ? _surface->point_count() : 1;
    // The inner max keeps the upper bound at 0 or more, as std::clamp requires, even when the
    // surface has no points.
    _selected = std::clamp(_selected, 0, std::max(0, n - 1));
}

// Accepts any index: with 12 points, 20 selects 11 and -3 selects 0.
void WarpEditor::select_point(int idx) {
    _selected = idx;
    _clamp_selection();
    _sync_buttons();
    _refresh_panels();
    queue_redraw();
}

// Corners run around the edge while points are stored row by row. On a 4-column, 3-row edit grid,
// corners 0 to 3 are indices 0, 3, 11 and 8.
int WarpEditor::_corner_index(int corner) const {
    const int cols = _surface ? _surface->edit_cols() : 2, rows = _surface ? _surface->edit_rows() : 2;
    switch (corner) {
        case 0: return 0;
        case 1: return cols - 1;
        case 2: return rows * cols - 1;
        case 3: return (rows - 1) * cols;
        default: return 0;
    }
}

std::string WarpEditor::point_name(int idx) const {
    if (!_surface) return "";
    const int corner = _surface->corner_of_index(idx);
    if (corner >= 0 && corner < 4) return CORNER_NAMES[static_cast<std::size_t>(corner)];
    const int cols = _surface->edit_cols();
    // Rows and columns are shown counting from 1: with 4 columns, index 5 is row 5 / 4 + 1 = 2 and
    // column 5 % 4 + 1 = 2, giving R2C2.
    return fmt_ii("R%dC%d", idx / cols + 1, idx % cols + 1);
}

// Derives the buttons' visibility, text and highlight from the current state, so handlers change
// state first and call this afterwards.
void WarpEditor::_sync_buttons() {
    if (!_built) return;
    const bool region = _comp != nullptr;
    for (Bar b : {Bar::SLOT, Bar::SAVE, Bar::LOAD, Bar::CAM}) bar_button(b)->set_visible(_slots);
    bar_button(Bar::CONTENT)->set_visible(region);
    toggle_look(bar_button(Bar::CONTENT), _content_mode);
    bar_button(Bar::FIT)->set_visible(_content_mode);
    // The region test comes first and guards the null _comp of a global target. Any fit other than
    // FULL_FRAME, MANUAL included, is labelled BOUNDS.
    const bool frame = region && _comp->get_content_fit(_region) == ContentFit::FULL_FRAME;
    bar_button(Bar::FIT)->set_text(frame ? "FRAME" : "BOUNDS");
    toggle_look(bar_button(Bar::FIT), frame);
    bar_button(Bar::MODE)->set_visible(!_content_mode);
    bar_button(Bar::DENSITY)->set_visible(!_content_mode);
    const bool mesh = _surface && _surface->mesh_mode();
    bar_button(Bar::MODE)->set_text(mesh ? "MESH" : "QUAD");
    toggle_look(bar_button(Bar::MODE), mesh);
    if (_surface) bar_button(Bar::DENSITY)->set_text(fmt_ii("%dx%d", _surface->grid_cols(), _surface->grid_rows()));
    bar_button(Bar::DENSITY)->set_state_text(ButtonState::NORMAL, mesh ? J6Palette::TEXT : J6Palette::LABEL);
    bar_button(Bar::SLOT)->set_text(fmt_i("SLOT %d", _slot));
    bar_button(Bar::SLOT)->set_state_text(ButtonState::NORMAL, GREEN);
    toggle_look(bar_button(Bar::GRID), _grid);
    Button* step = pad_button(Pad::STEP);
    step->set_text(fmt_i("STEP %d PX", _fine ? 1 : 10));
    toggle_look(step, _fine);
    Button* centre = pad_button(Pad::CENTRE);
    centre->set_text(_content_mode ? PAD_TARGET_NAMES[static_cast<std::size_t>(_pad_target)] : point_name(_selected));
    centre->set_state_text(ButtonState::NORMAL, GREEN);
}

// The pad is centred vertically on its chosen side, and the content panel goes to the opposite
// side so the two do not share an edge.
void WarpEditor::_layout() {
    if (!_built) return;
    const float pw = 3 * PAD_BTN, ph = 3 * PAD_BTN + STRIP_H;
    if (_pad_left) {
        _pad->set_anchors(0, 0.5f, 0, 0.5f);
        _pad->set_offsets(16, -ph / 2, 16 + pw, ph / 2);
    } else {
        _pad->set_anchors(1, 0.5f, 1, 0.5f);
        _pad->set_offsets(-16 - pw, -ph / 2, -16, ph / 2);
    }
    const Vec2 cs = _corner_panel->minimum_size();
    _corner_panel->set_anchors(0.5f, 0, 0.5f, 0);
    _corner_panel->set_offsets(-cs.x / 2, 84, cs.x / 2, 84 + cs.y);
    const Vec2 ks = _content_panel->minimum_size();
    if (_pad_left) {
        _content_panel->set_anchors(1, 0, 1, 0);
        _content_panel->set_offsets(-16 - ks.x, 84, -16, 84 + ks.y);
    } else {
        _content_panel->set_anchors(0, 0, 0, 0);
        _content_panel->set_offsets(16, 84, 16 + ks.x, 84 + ks.y);
    }
    queue_layout();
}

// Fills only visible panels, so a panel must be shown before this is called. It overwrites the
// field text, which also discards typed values that were refused.
void WarpEditor::_refresh_panels() {
    if (!_built || !_surface) return;
    if (_corner_panel->is_visible()) {
        const bool interior = _surface->corner_of_index(_selected) < 0;
        // Row 0 is for points that have no corner row of their own; a selected corner already
        // appears in rows 1 to 4.
        _corner_rows[0]->set_visible(interior);
        if (interior) {
            _corner_name0->set_text(point_name(_selected));
            const Vec2 p = _surface->control_point(_selected);
            _corner_fields[0][0]->set_text(fmt("%.0f", p.x));
            _corner_fields[0][1]->set_text(fmt("%.0f", p.y));
        }
        for (int c = 0; c < 4; ++c) {
            const Vec2 p = _surface->control_point(_corner_index(c));
            _corner_fields[static_cast<std::size_t>(c + 1)][0]->set_text(fmt("%.0f", p.x));
            _corner_fields[static_cast<std::size_t>(c + 1)][1]->set_text(fmt("%.0f", p.y));
        }
        // Showing or hiding row 0 can change the panel's minimum size, so its offsets are worked
        // out again here.
        const Vec2 cs = _corner_panel->minimum_size();
        _corner_panel->set_offsets(-cs.x / 2, 84, cs.x / 2, 84 + cs.y);
    }
    if (_content_panel->is_visible() && _comp) {
        const Rect2 d = _comp->warp_domain(_region);
        const Vec2 o = _comp->get_content_offset(_region), s = _comp->get_content_scale(_region);
        const Vec2 pv = _comp->get_content_pivot(_region);
        // Offsets are stored as fractions of the region's domain and shown in pixels: 0.25 on a
        // domain 400 wide reads 100.0. Scale and pivot are shown as percentages.
        const double values[7] = {o.x * d.w,  o.y * d.h,  s.x * 100.0, s.y * 100.0,
                                  _comp->get_content_rotation(_region) / DEG, pv.x * 100.0, pv.y * 100.0};
        for (std::size_t k = 0; k < 7; ++k) _content_fields[k]->set_text(fmt("%.1f", values[k]));
    }
}

void WarpEditor::_set_hint(const std::string& text) {
    if (_hint) _hint->set_text(text);
}

// ---------------------------------------------------------------------------------------------------------
// The bar.

void WarpEditor::_on_slot() {
    // Slots count from 1, and the modulo takes the last slot back to 1.
    _slot = _slot % SLOT_COUNT + 1;
    bar_button(Bar::SLOT)->set_text(fmt_i("SLOT %d", _slot));
    slot_changed.emit(_slot);
}

void WarpEditor::_on_save() {
    _set_hint(fmt_i(save_slot(_slot) ? "SAVED TO SLOT %d" : "COULD NOT SAVE SLOT %d", _slot));
}

void WarpEditor::_on_load() {
    if (load_slot(_slot)) return _set_hint(fmt_i("LOADED SLOT %d", _slot));
    // _last_load, set by load_slot, tells a refused slot from the other failures, which the bool
    // result cannot do.
    _set_hint(fmt_i(_last_load == WarpSlotFile::Load::REFUSED ? "SLOT %d HAS UNUSABLE VALUES — KEPT AS WARP.CFG.BAD"
                                                               : "SLOT %d IS EMPTY",
                    _slot));
}

bool WarpEditor::save_slot(int slot) {
    if (!_surface) return false;
    return WarpSlotFile(_slot_path).save(slot, *_surface, output_size());
}

bool WarpEditor::load_slot(int slot) {
    if (!_surface) return false;
    _last_load = WarpSlotFile(_slot_path).load(slot, *_surface, output_size());
    if (_last_load != WarpSlotFile::Load::LOADED) return false;
    // A loaded warp may have another grid size, so the mesh is rebuilt and the selection clamped
    // before buttons and panels read from the surface.
    _changed();
    _clamp_selection();
    _sync_buttons();
    _refresh_panels();
    state_changed.emit();
    queue_redraw();
    return true;
}

// In content mode only the region's content transform is reset and the warp stays as it is;
// otherwise the warp itself is reset.
void WarpEditor::_on_reset() {
    if (!_surface) return;
    if (_content_mode && _comp) {
        _comp->reset_transform(_region);
        _refresh_panels();
        queue_redraw();
        _set_hint("CONTENT RESET (SURFACE UNTOUCHED)");
        return;
    }
    // A region target resets within the domain stored by target_region; a global target has empty
    // bounds and takes the whole output.
    if (_bounds.w > 0 && _bounds.h > 0)
        _surface->reset_all_in(_bounds);
    else
        _surface->reset_all(output_size());
    _changed();
    _clamp_selection();
    _refresh_panels();
    queue_redraw();
    state_changed.emit();
    _set_hint("WARP RESET");
}

void WarpEditor::_on_content() {
    if (!_comp) return;
    // Read before the mode flips, so that an open panel is replaced by the one for the new mode
    // and a closed one stays closed.
    const bool panel_open = _corner_panel->is_visible() || _content_panel->is_visible();
    _content_mode = !_content_mode;
    _drop_input();
    _corner_panel->set_visible(panel_open && !_content_mode);
    _content_panel->set_visible(panel_open && _content_mode);
    _sync_buttons();
    _layout();
    _refresh_panels();
    queue_redraw();
    state_changed.emit();
    _set_hint(_content_mode ? "EDIT CONTENT \u00B7 DRAG MOVES THE PICTURE \u00B7 WHEEL ZOOMS \u00B7 PAD + NUM"
                            : "EDIT SURFACE \u00B7 DRAG THE HANDLES TO WARP");
}

void WarpEditor::_on_fit() {
    if (!_comp) return;
    const ContentFit now = _comp->get_content_fit(_region);
    // The two entries of FIT_CYCLE alternate, and a fit outside the cycle goes to MANUAL.
    ContentFit next = ContentFit::MANUAL;
    if (now == FIT_CYCLE[0]) next = FIT_CYCLE[1];
    else if (now == FIT_CYCLE[1]) next = FIT_CYCLE[0];
    _comp->set_content_fit(_region, static_cast<int>(next));
    _sync_buttons();
    _refresh_panels();
    queue_redraw();
    state_changed.emit();
    _set_hint(next == ContentFit::FULL_FRAME ? "FIT: FRAME \u2014 THIS REGION IS A WINDOW ONTO THE WHOLE OUTPUT"
                                             : "FIT: BOUNDS \u2014 THE SOURCE FILLS THIS REGION");
}

void WarpEditor::_on_mode() {
    if (!_surface) return;
    // The corner has to be read before the mode changes, because an index means another point on
    // another grid: corner 2 is index 11 on a 4x3 edit grid but 3 on a 2x2 one. A selected
    // non-corner point falls back to index 0.
    const int corner = _surface->corner_of_index(_selected);
    _surface->set_mesh_mode(!_surface->mesh_mode());
    _changed();
    _selected = corner >= 0 ? _corner_index(corner) : 0;
    _clamp_selection();
    _sync_buttons();
    _layout();
    _refresh_panels();
    queue_redraw();
    state_changed.emit();
    _set_hint(_surface->mesh_mode()
                  ? fmt_ii("MESH %dx%d \u2014 DRAG ANY POINT", _surface->grid_cols(), _surface->grid_rows())
                  : std::string("QUAD \u2014 4 CORNERS"));
}

void WarpEditor::_on_density() {
    if (!_surface) return;
    const int corner = _surface->corner_of_index(_selected);
    // Rows follow the column count, so a 4x3 grid steps to 5x5 if the maximum allows. Past
    // MAX_GRID it wraps to MIN_GRID.
    int n = _surface->grid_cols() + 1;
    if (n > QuadWarp::MAX_GRID) n = QuadWarp::MIN_GRID;
    _surface->set_grid_size(n, n);
    // Density applies to the mesh, so changing it from quad mode switches mesh mode on.
    if (!_surface->mesh_mode()) _surface->set_mesh_mode(true);
    _changed();
    _selected = corner >= 0 ? _corner_index(corner) : 0;
    _clamp_selection();
    _sync_buttons();
    _refresh_panels();
    queue_redraw();
    state_changed.emit();
    _set_hint(fmt_ii("MESH %dx%d", _surface->grid_cols(), _surface->grid_rows()));
}

// Only the panel of the current mode can stay open, so the other is hidden before this one
// toggles.
void WarpEditor::_on_num() {
    Control* mine = _content_mode ? static_cast<Control*>(_content_panel) : _corner_panel;
    Control* other = _content_mode ? static_cast<Control*>(_corner_panel) : _content_panel;
    other->hide();
    mine->set_visible(!mine->is_visible());
    if (mine->is_visible()) {
        // The refresh comes after the panel is shown, as hidden panels are skipped, and before
        // _layout, because it may change which rows count towards the panel's size.
        _refresh_panels();
        _layout();
    }
}

void WarpEditor::_on_grid() {
    _grid = !_grid;
    toggle_look(bar_button(Bar::GRID), _grid);
    grid_toggled.emit(_grid);
    if (_comp)
        _set_hint(_grid ? "CHECKER ON THE MASKS \u2014 SQUARE CELLS ON THE OBJECT = WARP IS RIGHT" : "CHECKER OFF");
    else
        _set_hint(_grid ? "TEST GRID ON THE OUTPUT \u2014 CHECK THE WALL" : "TEST GRID OFF");
}

// ---------------------------------------------------------------------------------------------------------
// The pad.

void WarpEditor::_on_side() {
    _pad_left = !_pad_left;
    _layout();
    _set_hint(std::string("NUDGE PAD: ") + (_pad_left ? "LEFT" : "RIGHT"));
}

// In content mode the centre button cycles what the arrows act on; otherwise it steps through the
// points and wraps from the last to the first.
void WarpEditor::_on_centre() {
    if (_content_mode) {
        _pad_target = static_cast<PadTarget>((static_cast<int>(_pad_target) + 1) % 3);
        _sync_buttons();
        switch (_pad_target) {
            case PadTarget::MOVE:
                _set_hint(fmt_i("PAD MOVES CONTENT \u00B7 %d PX PER STEP", _fine ? 1 : 10));
                break;
            case PadTarget::SCALE: _set_hint("PAD SCALES CONTENT \u00B7 \u25C4\u25BA X \u00B7 \u25B2\u25BC Y"); break;
            case PadTarget::ROT:
                _set_hint(fmt("PAD ROTATES CONTENT \u00B7 \u25BA\u25B2 CW \u00B7 \u25C4\u25BC CCW \u00B7 %.1f\u00B0",
                              _fine ? ROT_FINE : ROT_COARSE));
                break;
        }
        return;
    }
    const int n = _surface ? _surface->point_count() : 1;
    // The max avoids a modulo by zero on a surface with no points.
    select_point((_selected + 1) % std::max(1, n));
    _set_hint("POINT " + point_name(_selected) + " SELECTED");
}

void WarpEditor::_on_step() {
    _fine = !_fine;
    _sync_buttons();
}

// Nudges once at once, then waits REPEAT_DELAY before process() starts repeating, so a short tap
// moves a single step.
void WarpEditor::_hold(Vec2 dir) {
    _held = dir;
    _nudge();
    _repeat = REPEAT_DELAY;
}

void WarpEditor::_release_hold() {
    _held = {};
    _repeat = 0;
}

void WarpEditor::process(double delta_sec) {
    if (!_active || (_held.x == 0 && _held.y == 0)) return;
    _repeat -= delta_sec;
    // Adding the interval instead of resetting it carries leftover time over, so the repeat rate
    // does not depend on the frame rate; a long frame makes several nudges.
    while (_repeat <= 0 && (_held.x != 0 || _held.y != 0)) {
        _nudge();
        _repeat += REPEAT_SEC;
    }
}

// Applies one step in the held direction, to the content in content mode and otherwise to the
// selected control point.
void WarpEditor::_nudge() {
    if (!_surface) return;
    const float s = _fine ? NUDGE_FINE : NUDGE_COARSE;
    if (_content_mode && _comp) {
        const Rect2 d = _comp->warp_domain(_region);
        switch (_pad_target) {
            case PadTarget::MOVE: _move_content(_held * s); break;
            case PadTarget::SCALE: {
                if (d.w <= 0 || d.h <= 0) break;
                const Vec2 sc = _comp->get_content_scale(_region);
                // The step is taken relative to the domain and multiplies the scale: a step of 10
                // to the right on a domain 400 wide gives 1 + 10 / 400 = 1.025 times the x scale.
                // Y is subtracted, so the upward direction, which is negative, enlarges.
                _comp->set_content_scale(_region, {sc.x * (1 + _held.x * s / d.w), sc.y * (1 - _held.y * s / d.h)});
                break;
            }
            case PadTarget::ROT: {
                const double step = (_fine ? ROT_FINE : ROT_COARSE) * DEG;
                // Right and up add to the angle, left and down subtract from it, as y is negative
                // upwards.
                _comp->set_content_rotation(
                    _region, static_cast<float>(_comp->get_content_rotation(_region) + (_held.x - _held.y) * step));
                break;
            }
        }
        _refresh_panels();
        queue_redraw();
        return;
    }
    _surface->set_control_point(_selected, _surface->control_point(_selected) + _held * s);
    _changed();
    _refresh_panels();
    queue_redraw();
}

void WarpEditor::_move_content(Vec2 d) {
    if (!_comp) return;
    const Rect2 dom = _comp->warp_domain(_region);
    // The offset is a fraction of the domain, so an empty domain would mean dividing by zero. On a
    // domain 400 wide, a move of 10 pixels adds 0.025.
    if (dom.w <= 0 || dom.h <= 0) return;
    const Vec2 o = _comp->get_content_offset(_region);
    _comp->set_content_offset(_region, {o.x + d.x / dom.w, o.y + d.y / dom.h});
    _refresh_panels();
    queue_redraw();
}

// ---------------------------------------------------------------------------------------------------------
// Number panels. Text that is no number counts as 0; a number that is not finite, or a position far
// beyond the output, is refused so it never reaches the mesh.

void WarpEditor::_submit_corner_row(int row) {
    if (!_surface) return;
    const std::optional<double> x = parse_panel_number(_corner_fields[static_cast<std::size_t>(row)][0]->text());
    const std::optional<double> y = parse_panel_number(_corner_fields[static_cast<std::size_t>(row)][1]->text());
    const Vec2 out = output_size();
    if (!x || !y || !usable_position(*x, out.x) || !usable_position(*y, out.y)) {
        log_line("warp", "typed point refused: \"%s\", \"%s\"",
                 _corner_fields[static_cast<std::size_t>(row)][0]->text().c_str(),
                 _corner_fields[static_cast<std::size_t>(row)][1]->text().c_str());
        _set_hint("NOT A USABLE POSITION");
        _refresh_panels();
        return;
    }
    // Row 0 edits the current selection; rows 1 to 4 map to corners 0 to 3, so row 3 on a 4x3 edit
    // grid edits index 11. The edited point then becomes the selection.
    const int idx = row == 0 ? _selected : _corner_index(row - 1);
    _surface->set_control_point(idx, {static_cast<float>(*x), static_cast<float>(*y)});
    _selected = idx;
    _changed();
    _sync_buttons();
    _refresh_panels();
    queue_redraw();
}

void WarpEditor::_submit_content() {
    if (!_comp) return;
    double v[7];
    // All seven values are parsed and checked against the 1e6 limit before the first setter runs,
    // so one bad field leaves the whole transform unchanged.
    for (std::size_t k = 0; k < 7; ++k) {
        const std::optional<double> n = parse_panel_number(_content_fields[k]->text());
        if (!n || std::fabs(*n) > 1e6) {
            log_line("warp", "typed content value refused: %s = \"%s\"", CONTENT_KEYS[k], _content_fields[k]->text().c_str());
            _set_hint("NOT A USABLE NUMBER");
            _refresh_panels();
            return;
        }
        v[k] = *n;
    }
    const Rect2 d = _comp->warp_domain(_region);
    // Turns the panel's units back into stored ones, the reverse of _refresh_panels: 100 pixels on
    // a domain 400 wide becomes 0.25. With an empty domain the offset is left alone while the
    // other values still apply.
    if (d.w > 0 && d.h > 0)
        _comp->set_content_offset(_region, {static_cast<float>(v[0] / d.w), static_cast<float>(v[1] / d.h)});
    // Percentages become factors, so a typed 120 is stored as 1.2.
    _comp->set_content_scale(_region, {static_cast<float>(v[2] / 100.0), static_cast<float>(v[3] / 100.0)});
    _comp->set_content_rotation(_region, static_cast<float>(v[4] * DEG));
    _comp->set_content_pivot(_region, {static_cast<float>(v[5] / 100.0), static_cast<float>(v[6] / 100.0)});
    _refresh_panels();
    queue_redraw();
}


}  // namespace vxr

// The region editor's full-screen modes with their snapshot, the nudge pad, tools, DELETE and CLEAR,
// GUIDES and CHECKER, the controls' layout, and opening, closing and the Back key.
#include <algorithm>
#include <cmath>

#include "engine/region_compositor.h"
#include "mapping/mask_geometry.h"
#include "mapping/region_editor.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_dialog.h"
#include "ui/j6_editor_chrome.h"
#include "ui/j6_palette.h"

namespace vxr {
namespace {

// Builds the editor's controls once and then shows, hides and restyles them as the mode changes.
// Browsing shows the bar; ADD, EDIT and XFORM pass through _enter_fullscreen, which records every
// mask's shape, and _leave_fullscreen either puts that record back or keeps the edits. _mode,
// _drawing and _edit hold the current state, and _renew_looks paints it on the buttons. set_active
// resets this state on opening and closing alike. A held arrow nudges once from _arrow_down and is
// then repeated by process until _arrow_up clears the direction.
const char* const ADD_HINT = "TAP TO PLACE A POINT \u2014 HOLD AND SLIDE TO AIM IT \u00B7 TAP THE FIRST POINT TO CLOSE";
const char* const EDIT_HINT = "DRAG POINTS \u00B7 PAD MOVES THE MARKED POINT \u00B7 ADD PT / DEL PT AT LEFT";

}  // namespace

// Must run before the other methods, which use the buttons built here without testing them for
// null. Each call connects to the compositor and builds a full set of controls, so it is meant to
// be called once.
void RegionEditor::setup(RegionCompositor* compositor, std::vector<std::string> fx_names, std::string clips_folder,
                         std::string save_path, std::string sets_dir) {
    comp = compositor;
    effect_names = std::move(fx_names);
    clips_dir = std::move(clips_folder);
    _save_path = std::move(save_path);
    _sets_dir = std::move(sets_dir);
    set_mouse_filter(MouseFilter::IGNORE);
    if (comp) comp->decoder_limit_hit.connect([this](int limit) { _on_decoder_limit(limit); });
    _build_controls();
    hide();
}

// The button is recorded under a name that is separate from its text, so button() still finds it
// after the caption changes: the one named DECK starts out reading LOCAL.
Button* RegionEditor::_make_button(Control* parent, const std::string& text, const std::string& name) {
    auto* b = parent->make<Button>(text);
    b->set_font_size(20);
    b->set_clip_contents(true);
    b->set_focus_mode(FocusMode::NONE);
    _named.emplace_back(name, b);
    return b;
}

// The two chrome buttons are not made by _make_button, so they are looked up separately. An
// unknown name gives null, as does a known one before the controls are built.
Button* RegionEditor::button(const std::string& name) const {
    for (const auto& [n, b] : _named)
        if (n == name) return b;
    if (_chrome && name == "ESC") return _chrome->esc_button();
    if (_chrome && name == "DONE_PILL") return _chrome->done_button();
    return nullptr;
}

void RegionEditor::_build_controls() {
    _hint = make<Label>("");
    _hint->set_font_size(18);
    _hint->set_align(HAlign::CENTER, VAlign::CENTER);
    _hint->set_mouse_filter(MouseFilter::IGNORE);

    struct Entry {
        const char* text;
        std::function<void()> fn;
        bool gap_after;
    };
    const Entry bar[] = {
        {"ADD", [this] { _on_add(); }, false},         {"EDIT", [this] { _on_edit(); }, false},
        {"XFORM", [this] { _on_xform(); }, false},     {"WARP", [this] { _on_warp(); }, true},
        {"VIDEO", [this] { _on_video(); }, false},     {"NEXT", [this] { _on_next(); }, false},
        {"FX", [this] { _on_fx(); }, false},           {"DECK", [this] { _on_deck(); }, true},
        {"FIT", [this] { _on_fit(); }, false},         {"SETS", [this] { _on_sets(); }, true},
        {"DELETE", [this] { _on_delete(); }, false},   {"CLEAR", [this] { _on_clear(); }, true},
        {"DONE", [this] { _done(); }, false},
    };
    // _bar and _bar_gaps_after grow in step, and _layout_children reads both with the same index.
    for (const Entry& e : bar) {
        Button* b = _make_button(this, e.text, e.text);
        b->pressed.connect(e.fn);
        _bar.push_back(b);
        _bar_gaps_after.push_back(e.gap_after);
    }
    button("DECK")->set_text("LOCAL");
    button("FX")->set_text("FX: \u2014");

    _b_add_pt = _make_button(this, "ADD PT", "ADD PT");
    _b_add_pt->pressed.connect([this] { _set_tool("addpt"); });
    _b_del_pt = _make_button(this, "DEL PT", "DEL PT");
    _b_del_pt->pressed.connect([this] { _set_tool("delpt"); });
    _b_guides = _make_button(this, "GUIDES: ON", "GUIDES");
    _b_guides->pressed.connect([this] { _on_guides(); });
    _b_checker = _make_button(this, "CHECKER: OFF", "CHECKER");
    _b_checker->pressed.connect([this] { _on_checker(); });

    _pad = make<Control>("NudgePad");
    _pad->set_mouse_filter(MouseFilter::IGNORE);
    struct Arrow {
        const char* text;
        Vec2 dir;
        int col, row;
    };
    // y grows downwards, so the up arrow has the direction (0, -1). The arrows form a cross in a
    // grid of 3 by 3 cells; POINT takes the middle cell and FLIP the top left corner.
    const Arrow arrows[] = {{"\u25B2", {0, -1}, 1, 0}, {"\u25C4", {-1, 0}, 0, 1}, {"\u25BA", {1, 0}, 2, 1},
                            {"\u25BC", {0, 1}, 1, 2}};
    for (const Arrow& a : arrows) {
        Button* b = _make_button(_pad, a.text, a.text);
        b->set_rect({a.col * PAD_BTN, a.row * PAD_BTN, PAD_BTN, PAD_BTN});
        const Vec2 dir = a.dir;
        // Arrows listen to press and release separately, unlike the other buttons, because process
        // repeats the nudge for as long as one is held.
        b->button_down.connect([this, dir] { _arrow_down(dir); });
        b->button_up.connect([this] { _arrow_up(); });
    }
    Button* flip = _make_button(_pad, "\u25C4\u25BA", "FLIP");
    flip->set_rect({0, 0, PAD_BTN, PAD_BTN});
    flip->pressed.connect([this] { _flip_pad(); });
    _b_point = _make_button(_pad, "\u2014", "POINT");
    _b_point->set_rect({PAD_BTN, PAD_BTN, PAD_BTN, PAD_BTN});
    _b_point->set_state_text(ButtonState::NORMAL, J6Palette::GREEN);
    _b_point->pressed.connect([this] { _next_point(); });
    _b_step = _make_button(_pad, "STEP 10 PX", "STEP");
    // Lies below the three rows of the grid and spans its full width, which is why the pad is
    // STRIP_H taller than it is wide.
    _b_step->set_rect({0, 3 * PAD_BTN, 3 * PAD_BTN, STRIP_H});
    _b_step->pressed.connect([this] { _toggle_fine(); });

    _picker = make<PanelContainer>();
    _picker_scroll = _picker->make<ScrollArea>();
    _picker_scroll->set_horizontal(false);
    _picker_scroll->set_vertical(true);
    _picker_scroll->set_custom_minimum_size({620, 500});
    _picker_rows = _picker_scroll->make<VBox>(0);
    _picker->hide();

    _sets = make<PanelContainer>();
    auto* col = _sets->make<VBox>(6);
    auto* title = col->make<Label>("MASK SETS \u2014 SAVE THIS MAPPING, OR BRING ONE BACK");
    title->set_font_size(18);
    // Set n gets its caption at index n - 1, the order _renew_sets_rows expects, and that method
    // fills in the text. The number in the button names keeps the six SAVE and LOAD buttons apart
    // for button().
    for (int n = 1; n <= 6; ++n) {
        auto* row = col->make<HBox>(6);
        auto* cap = row->make<Label>("");
        cap->set_font_size(20);
        cap->set_custom_minimum_size({300, 56});
        cap->set_align(HAlign::LEFT, VAlign::CENTER);
        _set_labels.push_back(cap);
        Button* save = _make_button(row, "SAVE", "SAVE " + std::to_string(n));
        save->set_custom_minimum_size({150, 56});
        save->pressed.connect([this, n] { _on_set_save(n); });
        Button* load = _make_button(row, "LOAD", "LOAD " + std::to_string(n));
        load->set_custom_minimum_size({150, 56});
        load->pressed.connect([this, n] { _on_set_load(n); });
    }
    _sets->hide();

    _chrome = make<J6EditorChrome>();
    _chrome->setup(nullptr, {}, true);
    // The two ways out of full screen differ only in the argument: ESC puts the recorded shapes
    // back, DONE keeps the edits.
    _chrome->esc_pressed.connect([this] { _leave_fullscreen(true); });
    _chrome->done_pressed.connect([this] { _leave_fullscreen(false); });

    _show_browse_controls(false);
    _b_add_pt->hide();
    _b_del_pt->hide();
    _pad->hide();
}

void RegionEditor::_layout_children() {
    Control::_layout_children();
    // Until the editor has been given a real size the window size stands in, so the bar is not
    // squeezed into nothing.
    Vec2 area = size();
    if ((area.x <= 1 || area.y <= 1) && ui_root()) area = ui_root()->window_size();
    // The bar: equal buttons with fixed gaps of 10 px after the groups.
    const float gap = 10.0f;
    int gaps = 0;
    // The gap after the last button is not counted, as nothing follows it. This bar has 13 buttons
    // and 4 gaps, so a width of 1340 gives (1340 - 40) / 13 = 100 for each button.
    for (std::size_t i = 0; i + 1 < _bar.size(); ++i) gaps += _bar_gaps_after[i] ? 1 : 0;
    const float bw = _bar.empty() ? 0 : (area.x - gaps * gap) / static_cast<float>(_bar.size());
    const float by = area.y - BOTTOM_INSET - STRIP_H;
    float x = 0;
    for (std::size_t i = 0; i < _bar.size(); ++i) {
        fit_child(_bar[i], {x, by, bw, STRIP_H});
        x += bw + (_bar_gaps_after[i] ? gap : 0);
    }
    if (_hint) fit_child(_hint, {0, HINT_MARGIN, area.x, 40});
    // The two point buttons are centred on the height as one block. GUIDES ends half a strip above
    // them, and CHECKER sits directly on top of GUIDES.
    const float stack_top = (area.y - 2 * STRIP_H) / 2;
    fit_child(_b_add_pt, {0, stack_top, 220, STRIP_H});
    fit_child(_b_del_pt, {0, stack_top + STRIP_H, 220, STRIP_H});
    fit_child(_b_guides, {0, stack_top - 1.5f * STRIP_H, 220, STRIP_H});
    fit_child(_b_checker, {0, stack_top - 2.5f * STRIP_H, 220, STRIP_H});
    const Vec2 pad{3 * PAD_BTN, 3 * PAD_BTN + STRIP_H};
    // On the left the pad stands clear of the 220 px button column by 16 px; on the right it ends
    // 16 px before the edge, so a pad 300 wide in an area of 1920 starts at 1604.
    const float px = _pad_left ? 220 + 16 : area.x - 16 - pad.x;
    fit_child(_pad, {px, (area.y - pad.y) / 2, pad.x, pad.y});
    // The panels take their minimum size, so code that changes their rows has to queue a layout to
    // get them centred again.
    for (PanelContainer* p : {_picker, _sets}) {
        if (!p) continue;
        const Vec2 m = p->minimum_size();
        fit_child(p, {(area.x - m.x) / 2, (area.y - m.y) / 2, m.x, m.y});
    }
}

void RegionEditor::_show_browse_controls(bool on) {
    for (Button* b : _bar) b->set_visible(on);
    if (_hint) _hint->set_visible(on);
}

// Marks a button as on by giving all its states the same green look, so the mark does not vanish
// under a finger. Off returns it to the theme's look, and a null button is ignored.
void RegionEditor::_radio(Button* b, bool on) {
    if (!b) return;
    if (on) {
        ButtonLook look;
        for (int s = 0; s < BUTTON_STATES; ++s) {
            look.box[s] = StyleBox::flat(J6Palette::BLACK, J6Palette::GREEN, 2, 6);
            look.text[s] = J6Palette::GREEN;
        }
        b->set_look(look);
    } else if (Theme* t = theme()) {
        b->set_look(t->button);
    }
}

// Works out every mark and caption from the current state, so it can be called at any time after
// setup and as often as needed. It does not run by itself: a change to _mode, _fine or the like
// shows only after a call. The FX caption has its own method.
void RegionEditor::_renew_looks() {
    _radio(button("ADD"), _drawing);
    _radio(button("EDIT"), _edit);
    _radio(button("XFORM"), _mode == "transform");
    _radio(_b_add_pt, _mode == "addpt");
    _radio(_b_del_pt, _mode == "delpt");
    _radio(_b_guides, projector_guides);
    _radio(_b_checker, comp && comp->checker());
    _radio(button("DECK"), comp && comp->follow_deck_all());
    _radio(_b_step, _fine);
    _b_guides->set_text(projector_guides ? "GUIDES: ON" : "GUIDES: OFF");
    _b_checker->set_text(comp && comp->checker() ? "CHECKER: ON" : "CHECKER: OFF");
    button("DECK")->set_text(comp && comp->follow_deck_all() ? "DECK" : "LOCAL");
    _b_step->set_text(_fine ? "STEP 1 PX" : "STEP 10 PX");
}

// ---------------------------------------------------------------------------------------------------------
// Opening, closing, Back, DONE.

void RegionEditor::set_active(bool on) {
    active = on;
    set_visible(on);
    // Only an open editor takes presses; a closed one lets them through to what lies beneath.
    set_mouse_filter(on ? MouseFilter::STOP : MouseFilter::IGNORE);
    _show_browse_controls(on);
    _b_guides->set_visible(on);
    _b_checker->set_visible(on);
    // Full screen is ended here without _leave_fullscreen, so no snapshot is put back and the
    // edits stand.
    _chrome->set_active(false);
    _fullscreen = false;
    _edit = false;
    _b_add_pt->hide();
    _b_del_pt->hide();
    _pad->hide();
    // Ends a nudge whose arrow is still held; otherwise process would go on moving the point.
    _arrow_up();
    _gest.reset();
    _finger = -1;
    _mode = "reshape";
    _stripes_dirty = true;
    _renew_looks();
    _renew_fx_label();
    state_changed.emit();
    if (on) {
        _set_hint(BROWSE_HINT);
        queue_layout();
    } else {
        // Closing also drops the unfinished outline, the running drag and the cursor. _selected is
        // left as it is.
        _drawing = false;
        _draft.clear();
        _op.clear();
        _drag_vert = -1;
        cursor_on = false;
        _picker->hide();
        _sets->hide();
    }
}

// Back peels off one layer at a time: first the picker, then full screen with its edits kept, and
// last the editor itself, which saves on the way out.
void RegionEditor::handle_back() {
    if (!active) return;
    if (_picker->is_visible()) return _picker->hide();
    if (_fullscreen) return _leave_fullscreen(false);
    _done();
}

void RegionEditor::_done() {
    // Saves while the editor is still open. closed comes last, so its listeners find the editor
    // already inactive.
    _save();
    set_active(false);
    closed.emit();
}

// ---------------------------------------------------------------------------------------------------------
// Full screen.

void RegionEditor::_enter_fullscreen() {
    // Another tool may be started while full screen is on. Returning here keeps the first
    // snapshot, so ESC goes back to the state before the whole visit and not just before the last
    // tool.
    if (_fullscreen) return;
    _fullscreen = true;
    _snap.clear();
    if (comp) {
        for (int i = 0; i < comp->region_count(); ++i) {
            // The values are matched to SnapEntry's fields by position, so the order must be the
            // same in both. Effects, clips and warps are not recorded.
            _snap.push_back({comp->get_points(i), comp->get_content_offset(i), comp->get_content_scale(i),
                             comp->get_content_rotation(i), comp->get_content_pivot(i), comp->get_geo_scale(i),
                             comp->get_geo_rot(i)});
        }
    }
    for (Button* b : _bar) b->hide();
    _picker->hide();
    _sets->hide();
    _b_add_pt->hide();
    _b_del_pt->hide();
    _pad->hide();
    // Shown only if an outline is already being drawn. _on_add and _on_edit therefore show the
    // hint themselves after this call.
    _hint->set_visible(_drawing);
    _chrome->set_active(true);
    state_changed.emit();
    deck_chrome.emit(false);
}

void RegionEditor::_leave_fullscreen(bool revert) {
    if (!_fullscreen) return;
    // Comes first because it may clear _selected, and _sync_selection at the end must see the
    // final value.
    if (revert) _restore_snapshot();
    _fullscreen = false;
    _drawing = false;
    _draft.clear();
    _op.clear();
    _drag_vert = -1;
    _edit = false;
    _mode = "reshape";
    _b_add_pt->hide();
    _b_del_pt->hide();
    _pad->hide();
    _arrow_up();
    _show_browse_controls(true);
    _set_hint(BROWSE_HINT);
    _chrome->set_active(false);
    _stripes_dirty = true;
    _renew_looks();
    _sync_selection();
}

// Masks are matched by index, and ones added since the snapshot are taken off the end: with 3
// recorded and 5 present, mask 4 goes first and then mask 3.
void RegionEditor::_restore_snapshot() {
    if (!comp) return;
    while (comp->region_count() > static_cast<int>(_snap.size())) comp->remove_region(comp->region_count() - 1);
    const int n = std::min(static_cast<int>(_snap.size()), comp->region_count());
    for (int i = 0; i < n; ++i) {
        const SnapEntry& e = _snap[static_cast<std::size_t>(i)];
        comp->set_points(i, e.points);
        comp->set_content_offset(i, e.offset);
        comp->set_content_scale(i, e.scale);
        comp->set_content_rotation(i, e.rotation);
        comp->set_content_pivot(i, e.pivot);
        comp->restore_geo(i, e.geo_scale, e.geo_rot);
    }
    // The selected mask may have been one of those just removed.
    if (_selected >= comp->region_count()) _selected = -1;
    _stripes_dirty = true;
}

void RegionEditor::_on_add() {
    // Entered before anything is drawn, so the snapshot does not contain the new mask and ESC can
    // remove it.
    _enter_fullscreen();
    _hint->show();
    _drawing = true;
    _draft.clear();
    _selected = -1;
    _sync_selection();
    _picker->hide();
    _renew_looks();
    _set_hint(ADD_HINT);
}

// A lone mask is selected without a tap, since there is no choice to make. With none or several
// the hint asks for one, and the caller must stop when this returns false.
bool RegionEditor::_need_selection(const std::string& label) {
    if (_selected < 0 && comp && comp->region_count() == 1) {
        _selected = 0;
        _sync_selection();
    }
    if (_selected >= 0) return true;
    _set_hint("TAP A MASK FIRST, THEN " + label);
    return false;
}

void RegionEditor::_on_edit() {
    if (!_need_selection("EDIT")) return;
    _edit = true;
    _mode = "reshape";
    // Hides the point buttons and the pad, so they can only be shown after this call.
    _enter_fullscreen();
    _b_add_pt->show();
    _b_del_pt->show();
    _pad->show();
    // -1 means that no point is marked. The pad needs one to move, so the first is taken.
    _select_vert(_sel_vert < 0 ? 0 : _sel_vert);
    queue_layout();
    _hint->show();
    _set_hint(EDIT_HINT);
    _renew_looks();
    state_changed.emit();
}

void RegionEditor::_on_xform() {
    if (!_need_selection("XFORM")) return;
    _set_tool("transform");
}

void RegionEditor::_set_tool(const std::string& m) {
    // Choosing the tool that is already on switches it off: a second ADD PT goes from "addpt" back
    // to "reshape".
    _mode = _mode == m ? "reshape" : m;
    // Only "transform" can be chosen from the bar. The two point tools have buttons that _on_edit
    // shows once full screen is on.
    if (_mode == "transform") _enter_fullscreen();
    // A gesture begun under the previous tool must not carry on under the new one.
    _op.clear();
    _renew_looks();
    state_changed.emit();
    if (_mode == "delpt") _set_hint("TAP A VERTEX TO DELETE IT (MIN 3 POINTS)");
    else if (_mode == "addpt") _set_hint("TAP AN EDGE TO ADD A POINT THERE");
    else if (_mode == "transform") _set_hint("DRAG INSIDE=MOVE \u00B7 CORNER=SCALE \u00B7 TOP HANDLE=ROTATE");
    else _set_hint("DRAG A VERTEX HANDLE \u00B7 WHEEL ZOOM, CTRL-DRAG PAN \u00B7 2\u00D7TAP FIT");
}

// ---------------------------------------------------------------------------------------------------------
// DELETE, CLEAR, GUIDES, CHECKER.

void RegionEditor::_on_delete() {
    if (_selected < 0) return _set_hint("TAP A MASK FIRST, THEN DELETE");
    _dialog_open = true;
    J6Dialog* d = J6Dialog::confirm(this, "DELETE MASK", "REMOVE THE SELECTED MASK?", "DELETE", [this] {
        // The answer comes later than the tap, so the selection is tested against the masks that
        // exist by then.
        if (!comp || _selected < 0 || _selected >= comp->region_count()) return;
        comp->remove_region(_selected);
        // The old index would now stand for another mask, or for none.
        _selected = -1;
        _sync_selection();
        _stripes_dirty = true;
    }, J6Dialog::J6_RED);
    d->confirmed.connect([this] { _dialog_open = false; });
    d->cancelled.connect([this] { _dialog_open = false; });
}

void RegionEditor::_on_clear() {
    if (!comp || comp->region_count() == 0) return;
    _dialog_open = true;
    J6Dialog* d = J6Dialog::confirm(
        this, "CLEAR ALL MASKS", "REMOVE ALL " + std::to_string(comp->region_count()) + " MASKS?", "CLEAR",
        [this] {
            // Empties the compositor only; the regions file keeps its masks until the next _save.
            comp->clear();
            _selected = -1;
            _drawing = false;
            _draft.clear();
            _picker->hide();
            _sync_selection();
            _stripes_dirty = true;
        },
        J6Dialog::J6_RED);
    d->confirmed.connect([this] { _dialog_open = false; });
    d->cancelled.connect([this] { _dialog_open = false; });
}

void RegionEditor::_on_guides() {
    projector_guides = !projector_guides;
    _renew_looks();
    _set_hint(projector_guides ? "PROJECTOR SHOWS THE OUTLINES AND YOUR FINGER"
                               : "PROJECTOR SHOWS THE PICTURE ONLY \u2014 GUIDES STAY ON THE PHONE");
    // Stored at once and on its own, so the setting does not wait for DONE.
    _save_guides();
}

void RegionEditor::_on_checker() {
    if (!comp) return;
    // The state is kept by the compositor; unlike the guides setting, it is not written to the
    // file here.
    comp->set_checker(!comp->checker());
    _renew_looks();
    _set_hint(comp->checker() ? "CHECKER ON EVERY MASK \u2014 SQUARE CELLS ON THE OBJECT = WARP IS RIGHT"
                              : "CHECKER OFF \u2014 MASKS SHOW THEIR CLIPS");
}

// ---------------------------------------------------------------------------------------------------------
// The nudge pad.

void RegionEditor::_nudge() {
    if (!comp || _selected < 0 || _selected >= comp->region_count()) return;
    // This is a copy, and v below refers into it, so the move takes effect only when the whole
    // outline is handed back through set_points.
    std::vector<Vec2> pts = comp->get_points(_selected);
    if (_sel_vert < 0 || _sel_vert >= static_cast<int>(pts.size())) return;
    const float step = _fine ? NUDGE_FINE : NUDGE_COARSE;
    Vec2& v = pts[static_cast<std::size_t>(_sel_vert)];
    // The direction is one unit long, so the step is its length in output pixels: up by 10 takes
    // (100, 50) to (100, 40).
    v = v + _nudge_dir * step;
    comp->set_points(_selected, pts);
    cursor_out = v;
    _stripes_dirty = true;
}

// Moves the point at once and then waits REPEAT_DELAY before process takes over, so a short tap
// makes a single step.
void RegionEditor::_arrow_down(Vec2 dir) {
    cursor_on = true;
    _nudge_dir = dir;
    _nudge();
    _repeat_wait = REPEAT_DELAY;
}

// Also called when full screen or the editor closes, often with no arrow held. The test then
// leaves the cursor alone.
void RegionEditor::_arrow_up() {
    if (_nudge_dir.x != 0 || _nudge_dir.y != 0) cursor_on = false;
    _nudge_dir = {};
}

void RegionEditor::process(double delta_sec) {
    // A zero direction means that no arrow is held.
    if (_nudge_dir.x == 0 && _nudge_dir.y == 0) return;
    _repeat_wait -= delta_sec;
    // Makes up for long frames and carries the rest over. If REPEAT_SEC were 0.05, a wait of 0.02
    // and a frame of 0.13 would give -0.11, so three nudges and 0.04 left to wait. REPEAT_SEC must
    // be above zero, or the loop would not end.
    while (_repeat_wait <= 0) {
        _nudge();
        _repeat_wait += REPEAT_SEC;
    }
}

void RegionEditor::_next_point() {
    if (!comp || _selected < 0) return;
    const int n = static_cast<int>(comp->get_points(_selected).size());
    // An outline without points would make the remainder below divide by zero.
    if (n == 0) return;
    // Wraps from the last point to the first, and an unmarked -1 also leads to point 0.
    _select_vert((_sel_vert + 1) % n);
    _set_hint("POINT " + std::to_string(_sel_vert + 1) + " OF " + std::to_string(n) + " SELECTED");
}

void RegionEditor::_flip_pad() {
    _pad_left = !_pad_left;
    // _pad_left is read only during layout, so the pad does not move until one has run.
    queue_layout();
    _set_hint(std::string("NUDGE PAD: ") + (_pad_left ? "LEFT" : "RIGHT"));
}

// _nudge reads _fine at every step, so the change also applies to an arrow that is being held.
void RegionEditor::_toggle_fine() {
    _fine = !_fine;
    _renew_looks();
}

}  // namespace vxr

/*
 * Turns touches and mouse events into edits of the compositor's masks and draws the phone overlay.
 * input() feeds the gesture recogniser, which zooms and pans the selected mask's content, while
 * _pointer() follows one finger through press_at(), drag_to() and release_at(). A press that
 * starts an edit names it in _op, the drag acts on that name and the release clears it, so an
 * empty _op means no drag is under way. Edits are made in output px, with _xform() converting from
 * and to interface px. Finished edits mark the hatch dirty, and hatch() rebuilds it when next
 * asked.
 */
#include "mapping/region_editor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/region_compositor.h"
#include "mapping/mask_geometry.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_dialog.h"
#include "ui/j6_editor_chrome.h"

namespace vxr {
namespace {

// The same values as in MaskGuides, so the phone and the projected guides agree on colour.
constexpr Color GREEN{0.0f, 1.0f, 0.255f, 1.0f};
constexpr Color YELLOW{1.0f, 0.867f, 0.0f, 1.0f};
constexpr Color RED{1.0f, 0.267f, 0.133f, 1.0f};

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

RegionEditor::RegionEditor() : Control("RegionEditor") {
    set_anchors_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    // A two-finger gesture changes the selected mask's content, so it needs a selection and stays
    // out while a draft, a panel or a dialog is up.
    _gest.can_begin = [this] {
        return active && _selected >= 0 && !_drawing && !(_picker && _picker->is_visible()) &&
               !(_sets && _sets->is_visible()) && !_dialog_open;
    };
}

RegionEditor::~RegionEditor() = default;

OutputXform RegionEditor::_xform() const { return xform_provider ? xform_provider() : OutputXform{}; }

// Keeps a touch target the same size under the finger whatever the preview scale: 60 screen px at
// scale 0.5 reach 120 output px. A scale of zero or less leaves the radius as it is, avoiding the
// division.
float RegionEditor::_radius_out(float screen_r) const {
    const float s = _xform().scale;
    return s > 0 ? screen_r / s : screen_r;
}

Vec2 RegionEditor::_out_size() const {
    if (output_size_provider) return output_size_provider();
    return size();
}

std::int64_t RegionEditor::_now_ms() const {
    using namespace std::chrono;
    // The steady clock never runs backwards, so a change of the system time cannot upset the tap
    // intervals.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RegionEditor::_set_hint(const std::string& text) {
    _hint_text = text;
    if (_hint) _hint->set_text(text);
}

// A draft outranks the tools: while one is being drawn the answer is DRAWING, whatever _mode and
// _edit hold.
std::string RegionEditor::nav_state() const {
    if (!active) return "";
    if (_drawing) return "DRAWING";
    if (_edit || _mode != "reshape") return "EDITING";
    return "";
}

GuideState RegionEditor::guide_state() const {
    GuideState s;
    s.open = active;
    s.guides_on = projector_guides;
    // Without a compositor the state has no masks and keeps GuideState's default output size.
    if (comp) {
        for (int i = 0; i < comp->region_count(); ++i) s.masks.push_back(comp->get_points(i));
        s.output_size = comp->output_size();
    }
    s.selected = _selected;
    s.tool = _mode;
    s.edit = _edit;
    s.marked_vertex = _sel_vert;
    s.drawing = _drawing;
    s.draft = _draft;
    s.cursor_on = cursor_on;
    s.cursor = cursor_out;
    s.close_radius = _radius_out(CLOSE_RADIUS);
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Input. The early pass sees every event first: the two-finger recogniser (and its desktop stand-in, the
// wheel and Ctrl-drag); the area's own pointer events come after the controls over it.

bool RegionEditor::input(const InputEvent& ev) {
    if (!active) return false;
    // Events arrive in window px; dividing by the interface scale gives the units the editor works
    // in, so x = 200 at scale 2 becomes 100.
    const float k = ui_root() ? ui_root()->ui_scale() : 1.0f;
    if (ev.is_mouse()) {
        if (_gest.desktop(ev)) {
            _gest.pan_delta = _gest.pan_delta * (1.0f / k);  // window px to interface px
            if (_gest.zoom_ratio != 1.0f || _gest.pan_delta.x != 0 || _gest.pan_delta.y != 0) _gesture_step();
            return true;
        }
        return false;
    }
    if (!ev.is_touch()) return false;
    const Vec2 pos{ev.position.x / k, ev.position.y / k};
    if (ev.type == InputType::TOUCH_DOWN || ev.type == InputType::TOUCH_UP) {
        if (_gest.touch(ev.finger, ev.type == InputType::TOUCH_DOWN, pos)) {
            // The one-finger edit under way ends here; its release will be swallowed.
            _op.clear();
            _drag_vert = -1;
            // _pointer() drops events while the recogniser eats them, so the release never gets to
            // clear _finger. Left set, it would make every later press look like a second finger.
            _finger = -1;
            cursor_on = false;
            if (_bar_hidden_for_drag && !_fullscreen) _show_browse_controls(true);
            _bar_hidden_for_drag = false;
        }
        return false;
    }
    if (_gest.active) {
        if (_gest.drag(ev.finger, pos)) _gesture_step();
        return true;
    }
    return false;
}

bool RegionEditor::_pointer(const PointerEvent& ev) {
    if (!active) return false;
    // An open panel takes the whole stroke: the press hides it, and returning true keeps that
    // press from also editing the mask beneath.
    if (_sets && _sets->is_visible()) {
        if (ev.phase == PointerPhase::DOWN) _sets->hide();  // the panel takes its own presses
        return true;
    }
    if (_picker && _picker->is_visible()) {
        if (ev.phase == PointerPhase::DOWN) _picker->hide();
        return true;
    }
    if (_gest.eats_input()) return true;
    if (!ev.touch && ev.button != MouseButton::LEFT && ev.phase != PointerPhase::MOVE) return false;
    switch (ev.phase) {
        case PointerPhase::DOWN:
            if (_finger >= 0) return true;  // one finger edits; a second one is the recogniser's
            _finger = ev.pointer;
            press_at(ev.position);
            return true;
        case PointerPhase::MOVE:
            // Moves and releases of any pointer other than the one that pressed are consumed
            // without effect.
            if (ev.pointer != _finger) return true;
            drag_to(ev.position);
            return true;
        case PointerPhase::UP:
            if (ev.pointer != _finger) return true;
            _finger = -1;
            release_at(ev.position);
            return true;
    }
    return true;
}

void RegionEditor::press_at(Vec2 screen) {
    if (!active || !comp) return;
    _press_screen = screen;
    _press_ms = _now_ms();
    const Vec2 p = _to_out(screen);
    cursor_out = p;
    cursor_on = true;
    if (_drawing) {
        // Closing is tested before the point limit, so a draft that is already full can still be
        // finished. The closing tap adds no point of its own; the first point completes the ring.
        if (_draft.size() >= 3 && dist(p, _draft.front()) <= _radius_out(CLOSE_RADIUS)) {
            _selected = comp->add_region(_draft);
            _drawing = false;
            _draft.clear();
            _stripes_dirty = true;
            _sync_selection();
            _leave_fullscreen(false);
            _set_hint("MASK ADDED \u00B7 EDIT / XFORM TO SHAPE IT");
            return;
        }
        if (static_cast<int>(_draft.size()) >= MAX_POINTS) {
            _set_hint("A MASK HOLDS AT MOST " + std::to_string(MAX_POINTS) + " POINTS \u2014 TAP THE FIRST POINT TO CLOSE");
            return;
        }
        // The point is placed on the press, and drag_to() then moves this last point until the
        // finger lifts.
        _draft.push_back(p);
        _op = "draft";
        return;
    }
    // The tool has first claim on the press, because vertices and handles can be grabbed from
    // outside the mask's outline. When it declines, the press becomes a selection.
    if (_selected >= 0 && _selected < comp->region_count() && _tool_press(p)) return;
    _selected = comp->region_at(p);
    _sync_selection();
}

bool RegionEditor::_tool_press(Vec2 p) {
    const std::vector<Vec2> pts = comp->get_points(_selected);
    const float grab = _radius_out(GRAB_RADIUS);
    auto grabbed = [&]() {
        for (int k = 0; k < static_cast<int>(pts.size()); ++k)
            if (dist(pts[static_cast<std::size_t>(k)], p) <= grab) return k;
        return -1;
    };
    if (_mode == "reshape") {
        const int k = grabbed();
        if (k < 0) return false;
        _op = "vert";
        _drag_vert = k;
        _select_vert(k);
        // Outside the full-screen modes the browse controls are hidden for the drag. The flag
        // makes release_at(), or a gesture that takes over, bring them back.
        if (!_fullscreen) {
            _bar_hidden_for_drag = true;
            _show_browse_controls(false);
        }
        return true;
    }
    if (_mode == "delpt") {
        const int k = grabbed();
        if (k < 0) return false;
        if (comp->delete_point(_selected, k)) {
            _set_hint("POINT DELETED");
            _stripes_dirty = true;
            // Points after the deleted one move down by one, so a mark on index 4 becomes 3 when
            // index 2 goes. A mark on the deleted point keeps its index and _select_vert() clamps
            // it to the new last point.
            _select_vert(_sel_vert > k ? _sel_vert - 1 : _sel_vert);
        } else {
            _set_hint("A MASK NEEDS AT LEAST 3 POINTS");
        }
        return true;
    }
    if (_mode == "addpt") {
        if (pts.size() < 2) return false;
        if (static_cast<int>(pts.size()) >= MAX_POINTS) {
            _set_hint("A MASK HOLDS AT MOST " + std::to_string(MAX_POINTS) + " POINTS");
            return true;
        }
        // Finds the edge nearest to the press. The modulo includes the edge from the last point
        // back to the first.
        int best = 0;
        float best_d = INFINITY;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            const Vec2 a = pts[k], b = pts[(k + 1) % pts.size()];
            const Vec2 e = b - a;
            const float len2 = e.x * e.x + e.y * e.y;
            // t is where the press falls along the edge, clamped to its ends: for an edge from
            // (0,0) to (10,0) and a press at (4,3), t is 0.4 and the distance 3. Two coincident
            // points give a zero length, and t = 0 avoids the division.
            float t = len2 > 0 ? ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = dist(a + e * t, p);
            if (d < best_d) {
                best_d = d;
                best = static_cast<int>(k);
            }
        }
        std::vector<Vec2> next = pts;
        // The new point goes right after the edge's start, which keeps the outline's order. For
        // the closing edge that is the end of the list.
        next.insert(next.begin() + best + 1, p);
        comp->set_points(_selected, next);
        _select_vert(best + 1);
        _set_hint("POINT ADDED");
        _stripes_dirty = true;
        return true;
    }
    if (_mode == "transform") return _transform_press(p);
    return false;
}

bool RegionEditor::_transform_press(Vec2 p) {
    const Rect2 b = comp->region_bounds(_selected);
    // Reach of the handles: 26 + 24 = 50 screen px, converted to output px.
    const float r = _radius_out(HANDLE_RADIUS + 24);
    // Must match the handle _draw() paints: centred above the box by ROT_OFFSET, which is in
    // output px and so shrinks with the preview.
    const Vec2 rot{b.x + b.w * 0.5f, b.y - ROT_OFFSET};
    if (dist(p, rot) <= r) {
        _op = "t_rotate";
        _pivot = comp->region_centroid(_selected);
        _last_angle = std::atan2(p.y - _pivot.y, p.x - _pivot.x);
        return true;
    }
    const Vec2 corners[4] = {{b.x, b.y}, {b.right(), b.y}, {b.right(), b.bottom()}, {b.x, b.bottom()}};
    for (Vec2 c : corners) {
        if (dist(p, c) <= r) {
            _op = "t_scale";
            _pivot = comp->region_centroid(_selected);
            // The floor of 4 output px keeps the divisor in drag_to() above zero when the press
            // lands on the centroid.
            _last_dist = std::max(4.0f, dist(p, _pivot));
            return true;
        }
    }
    const bool inside = p.x >= b.x && p.x <= b.right() && p.y >= b.y && p.y <= b.bottom();
    // Anywhere in the bounding box moves the mask, so a thin or hollow shape can be taken without
    // hitting its filled part.
    if (inside || comp->region_at(p) == _selected) {
        _op = "t_move";
        _last = p;
        return true;
    }
    return false;
}

void RegionEditor::drag_to(Vec2 screen) {
    if (!active || !comp || _op.empty()) return;
    const Vec2 p = _to_out(screen);
    cursor_out = p;
    if (_op == "draft") {
        if (!_draft.empty()) _draft.back() = p;
        return;
    }
    // The compositor's regions may have changed since the press, so the selection is checked again
    // on each move.
    if (_selected < 0 || _selected >= comp->region_count()) return;
    if (_op == "vert") {
        std::vector<Vec2> pts = comp->get_points(_selected);
        if (_drag_vert >= 0 && _drag_vert < static_cast<int>(pts.size())) {
            pts[static_cast<std::size_t>(_drag_vert)] = p;
            comp->set_points(_selected, pts);
        }
    } else if (_op == "t_move") {
        // The transforms are applied step by step, each relative to the previous event, so the
        // reference value must be renewed every time or earlier movement would be applied again.
        comp->translate_region(_selected, p - _last);
        _last = p;
    } else if (_op == "t_scale") {
        const float d = std::max(4.0f, dist(p, _pivot));
        // Distances of 100, 150 and 300 from the pivot give factors 1.5 and 2, together 3. The
        // pivot stays the centroid taken at the press.
        comp->scale_region(_selected, d / _last_dist, _pivot);
        _last_dist = d;
    } else if (_op == "t_rotate") {
        const float a = std::atan2(p.y - _pivot.y, p.x - _pivot.x);
        comp->rotate_region(_selected, a - _last_angle, _pivot);
        _last_angle = a;
    }
}

void RegionEditor::release_at(Vec2 screen) {
    if (!active) return;
    const bool had = !_op.empty();
    _op.clear();
    _drag_vert = -1;
    cursor_on = false;
    // The hatch is not drawn during a drag, so marking it once here spares a rebuild per move.
    if (had) _stripes_dirty = true;
    if (_bar_hidden_for_drag && !_fullscreen) _show_browse_controls(true);
    _bar_hidden_for_drag = false;
    _tap_test(screen);
}

// Runs on every release. A tap is a stroke that ends within TAP_SLOP of its press and within
// TAP_MAX_MS; the second of two close taps resets the selected mask's transform.
void RegionEditor::_tap_test(Vec2 screen) {
    const std::int64_t now = _now_ms();
    if (dist(screen, _press_screen) > TAP_SLOP || now - _press_ms > TAP_MAX_MS) return;
    // The interval runs from release to release, and a _tap_ms of 0 means no first tap is waiting.
    const bool dbl = _tap_ms > 0 && now - _tap_ms <= DOUBLE_TAP_MS && dist(screen, _tap_pos) <= DOUBLE_TAP_DIST;
    if (!dbl) {
        _tap_ms = now;
        _tap_pos = screen;
        return;
    }
    // Clearing the time makes a third quick tap start a new pair instead of counting as another
    // double tap.
    _tap_ms = 0;
    if (_drawing || _selected < 0 || !comp) return;
    if (comp->region_at(_to_out(screen)) == _selected) {
        comp->reset_transform(_selected);
        _set_hint("VIDEO FIT RESET");
    }
}

void RegionEditor::_gesture_step() {
    if (!comp || _selected < 0 || _selected >= comp->region_count()) return;
    const Vec2 s = comp->get_content_scale(_selected);
    const float z = _gest.zoom_ratio;
    // The ratio multiplies the current scale, so successive steps compound. Zero, negative or
    // non-finite ratios are dropped, as they would spoil the stored scale for good.
    if (std::isfinite(z) && z > 0) comp->set_content_scale(_selected, {s.x * z, s.y * z});
    const float k = _xform().scale > 0 ? 1.0f / _xform().scale : 1.0f;
    const Rect2 d = comp->warp_domain(_selected);
    if (d.w > 0 && d.h > 0) {
        const Vec2 o = comp->get_content_offset(_selected);
        // The content offset is counted in fractions of the warp domain: a pan of 50 interface px
        // at scale 0.5 is 100 output px, or 0.25 of a domain 400 wide. An empty domain is skipped
        // above, since it would divide by zero.
        const Vec2 pan{_gest.pan_delta.x * k / d.w, _gest.pan_delta.y * k / d.h};
        if (std::isfinite(pan.x) && std::isfinite(pan.y)) comp->set_content_offset(_selected, o + pan);
    }
}

void RegionEditor::_sync_selection() {
    // The marked vertex returns to the first point when the selected index differs from the one
    // the mark was set for; pressing the same mask again keeps the mark.
    if (_selected != _sel_vert_mask) _select_vert(_selected >= 0 ? 0 : -1);
    _renew_fx_label();
    state_changed.emit();
}

void RegionEditor::_select_vert(int i) {
    const int n = comp && _selected >= 0 ? static_cast<int>(comp->get_points(_selected).size()) : 0;
    // Clamping lets callers pass an index that a deletion has just made too large. With no
    // selection or no points the mark is -1. The button counts from 1, so index 0 reads P1.
    _sel_vert = (_selected < 0 || n == 0) ? -1 : std::clamp(i, 0, n - 1);
    _sel_vert_mask = _selected;
    if (_b_point) _b_point->set_text(_sel_vert >= 0 ? "P" + std::to_string(_sel_vert + 1) : "\u2014");
}

// ---------------------------------------------------------------------------------------------------------
// The phone overlay, in interface px under the controls.

const std::vector<MaskSegment>& RegionEditor::hatch() {
    const OutputXform now = _xform();
    // A moved or resized preview is noticed here by comparing transforms; changes to the masks
    // must set _stripes_dirty themselves.
    if (now.scale != _stripes_xform.scale || !(now.offset == _stripes_xform.offset)) _stripes_dirty = true;
    if (_stripes_dirty) {
        _stripes_xform = now;
        _stripes.clear();
        _stripes_dirty = false;
        if (comp) {
            const OutputXform x = _xform();
            const Vec2 tl = x.apply({0, 0}), br = x.apply(_out_size());
            std::vector<std::vector<Vec2>> polys;
            for (int i = 0; i < comp->region_count(); ++i) {
                std::vector<Vec2> pts = comp->get_points(i);
                if (pts.size() < 3) continue;
                // Polygons are converted before cutting, so the hatch is built in interface px and
                // its spacing stays the same at any preview scale.
                for (Vec2& p : pts) p = x.apply(p);
                polys.push_back(std::move(pts));
            }
            _stripes = mask_hatch({tl.x, tl.y, br.x - tl.x, br.y - tl.y}, STRIPE_SPACING, polys);
        }
    }
    return _stripes;
}

void RegionEditor::_draw(Canvas& c) {
    if (!active || !comp) return;
    const float a = draw_alpha();
    // Multiplies each colour's alpha by the control's own, so the overlay fades along with it.
    auto col = [a](Color k, float alpha) { return k.with_alpha(alpha * a); };
    auto square = [&](Vec2 p, float half, Color k) {
        const Vec2 ring[4] = {{p.x - half, p.y - half}, {p.x + half, p.y - half}, {p.x + half, p.y + half},
                              {p.x - half, p.y + half}};
        c.draw_polyline(ring, k, 2, true);
    };
    const OutputXform x = _xform();
    const Vec2 tl = x.apply({0, 0}), br = x.apply(_out_size());
    const Vec2 frame[4] = {tl, {br.x, tl.y}, br, {tl.x, br.y}};
    c.draw_polyline(frame, col(GREEN, 0.25f), 1, true);
    // While a drag is under way the hatch is left out, which also avoids showing one cut by the
    // outlines from before the drag.
    if (_op.empty()) {
        for (const MaskSegment& s : hatch()) c.draw_line(s.a, s.b, STRIPE_COLOR.with_alpha(a), 2);
    }
    for (int i = 0; i < comp->region_count(); ++i) {
        std::vector<Vec2> pts = comp->get_points(i);
        if (pts.size() < 2) continue;
        for (Vec2& p : pts) p = x.apply(p);
        const bool sel = i == _selected;
        if (pts.size() >= 3) {
            for (const Rect2& r : even_odd_spans(pts, 2.0f)) c.draw_rect(r, col(GREEN, sel ? 0.06f : 0.03f));
        }
        c.draw_polyline(pts, col(GREEN, sel ? 0.95f : 0.5f), 2, true);
        if (!sel) continue;
        if (_mode == "transform") {
            const Rect2 b = comp->region_bounds(i);
            const Vec2 btl = x.apply({b.x, b.y});
            // Scaling the width and height is enough because the transform has one scale for both
            // axes and no rotation.
            const Vec2 box[4] = {btl, {btl.x + b.w * x.scale, btl.y}, {btl.x + b.w * x.scale, btl.y + b.h * x.scale},
                                 {btl.x, btl.y + b.h * x.scale}};
            c.draw_polyline(box, col(GREEN, 0.5f), 1, true);
            const Vec2 top = x.apply({b.x + b.w * 0.5f, b.y}), rot = x.apply({b.x + b.w * 0.5f, b.y - ROT_OFFSET});
            c.draw_line(top, rot, col(GREEN, 1), 2);
            square(rot, HANDLE_RADIUS, col(GREEN, 1));
            for (Vec2 k : box) square(k, HANDLE_RADIUS, col(GREEN, 1));
        } else {
            const Color k = col(_mode == "delpt" ? RED : GREEN, 1);
            for (Vec2 p : pts) square(p, VERT_RADIUS, k);
            // The larger square marks the point the nudge pad shows as P and its number, and
            // appears only in edit mode.
            if (_edit && _sel_vert >= 0 && _sel_vert < static_cast<int>(pts.size()))
                square(pts[static_cast<std::size_t>(_sel_vert)], VERT_RADIUS * 2.2f, k);
        }
    }
    if (_drawing && !_draft.empty()) {
        std::vector<Vec2> d = _draft;
        for (Vec2& p : d) p = x.apply(p);
        if (d.size() >= 2) c.draw_polyline(d, col(YELLOW, 1), 2, false);
        for (Vec2 p : d) square(p, DRAFT_VERT_RADIUS, col(YELLOW, 1));
        // Shows the closing zone once a tap there would close the draft. The radius is already in
        // interface px, so it is used unconverted, while press_at() converts it to output px.
        if (d.size() >= 3) square(d.front(), CLOSE_RADIUS, col(YELLOW, 1));
    }
}

}  // namespace vxr

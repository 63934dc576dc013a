// The warp editor's pointers (handles, the content pan and pinch) and its drawing over the preview.
#include "mapping/warp_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/warp_surface.h"
#include "mapping/warp_editor_detail.h"
#include "platform/ui/ui_root.h"

namespace vxr {

using namespace warp_editor_detail;

// ---------------------------------------------------------------------------------------------------------
// Pointers.

float WarpEditor::_grab_radius() const {
    if (!_surface) return MIN_GRAB;
    const Vec2 out = output_size();
    const Transform2D m = xform();
    // The lengths of the transform's two axis vectors give the screen px per output px along x and
    // y, which stays right when the preview is rotated.
    const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    // Spacing of an unwarped grid on screen. For a 1920 x 1080 output shown at half size with 3 x
    // 3 points, the steps are 480 and 270 px, giving a radius of 0.45 * 270 = 121.5 px. The inner
    // max avoids dividing by zero with a single column or row.
    const float step_x = out.x / static_cast<float>(std::max(1, _surface->edit_cols() - 1)) * sx;
    const float step_y = out.y / static_cast<float>(std::max(1, _surface->edit_rows() - 1)) * sy;
    // A factor under one half keeps the grab circles of evenly spaced neighbours apart, until
    // MIN_GRAB takes over on a dense grid or a small preview.
    return std::clamp(0.45f * std::min(step_x, step_y), MIN_GRAB, GRAB_RADIUS);
}

int WarpEditor::_nearest_point(Vec2 screen) const {
    if (!_surface || _surface->corners().size() != 4) return -1;
    const Transform2D m = xform();
    const float r = _grab_radius();
    int best = -1;
    float best_d = r;
    for (int i = 0; i < _surface->point_count(); ++i) {
        const float d = dist(m.apply(_surface->control_point(i)), screen);
        // The strict comparison leaves out a point exactly on the radius, and of two equally near
        // points the lower index wins. With nothing in reach the result stays -1.
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

bool WarpEditor::_pointer(const PointerEvent& ev) {
    if (!_active || !_surface) return false;
    const Vec2 p = ev.position;
    if (_content_mode && _comp) {
        // While the recogniser claims the input, single-finger events are swallowed here, so the
        // content is not moved twice by the same fingers.
        if (_gestures.eats_input()) return true;
        switch (ev.phase) {
            case PointerPhase::DOWN:
                _pan = true;
                _pan_pointer = ev.pointer;
                _pan_last = _to_output(p);
                break;
            case PointerPhase::MOVE:
                if (_pan && ev.pointer == _pan_pointer) {
                    const Vec2 now = _to_output(p);
                    _move_content(now - _pan_last);
                    // The reference advances with each move, so _move_content receives steps, not
                    // the total distance since the touch.
                    _pan_last = now;
                }
                break;
            case PointerPhase::UP:
                // Only the finger that owns the pan ends it; lifting another leaves it running.
                if (ev.pointer == _pan_pointer) {
                    _pan = false;
                    _pan_pointer = -1;
                }
                break;
        }
        return true;
    }
    switch (ev.phase) {
        case PointerPhase::DOWN: {
            // Where the faded toolbar's buttons lie, a touch only brings the bar back (the chrome saw it
            // first); it never reaches the handles beneath.
            if (_bar && _bar->opacity() < 1.0f && _bar->has_point(p - _bar->position())) return true;
            const int idx = _nearest_point(p);
            // A miss keeps the current selection, and the touch still counts as handled.
            if (idx < 0) break;
            _grabs[ev.pointer] = idx;
            // Keeping the distance from finger to point stops the handle from jumping to the
            // finger. A point at (100, 100) touched at (110, 95) stores (-10, 5); moving the
            // finger to (130, 95) puts the point at (120, 100).
            _grab_offsets[ev.pointer] = _surface->control_point(idx) - _to_output(p);
            _selected = idx;
            _sync_buttons();
            _refresh_panels();
            queue_redraw();
            break;
        }
        case PointerPhase::MOVE: {
            auto it = _grabs.find(ev.pointer);
            if (it == _grabs.end()) break;
            _surface->set_control_point(it->second, _to_output(p) + _grab_offsets[ev.pointer]);
            _changed();
            _refresh_panels();
            queue_redraw();
            break;
        }
        case PointerPhase::UP:
            // Only the grab ends; _selected stays, so the point remains marked after the finger
            // lifts.
            _grabs.erase(ev.pointer);
            _grab_offsets.erase(ev.pointer);
            queue_redraw();
            break;
    }
    return true;
}

// Drops whatever the pointer held, as a release would; a point already dragged stays where it is.
void WarpEditor::_pointer_cancelled(int pointer) {
    _grabs.erase(pointer);
    _grab_offsets.erase(pointer);
    if (pointer == _pan_pointer) {
        _pan = false;
        _pan_pointer = -1;
    }
}

// Two fingers, in content mode on a region: the recogniser sees every touch before any widget.
bool WarpEditor::input(const InputEvent& ev) {
    if (!_active || !_comp) return false;
    UiRoot* root = ui_root();
    const float ui_scale = root ? root->ui_scale() : 1.0f;
    auto to_ui = [&](InputVec2 w) { return root ? root->to_ui({w.x, w.y}) : Vec2{w.x, w.y}; };
    auto apply_step = [&] {
        const Vec2 s = _comp->get_content_scale(_region);
        _comp->set_content_scale(_region, s * _gestures.zoom_ratio);
        const Transform2D inv = inverse(xform());
        const Vec2 d = _gestures.pan_delta;
        // The pan is a displacement, so only the linear part of the inverse applies and its
        // translation is left out. With the preview at half size, 10 px of finger travel move the
        // content 20 output px.
        _move_content({inv.a * d.x + inv.c * d.y, inv.b * d.x + inv.d * d.y});
    };
    if (ev.type == InputType::TOUCH_DOWN || ev.type == InputType::TOUCH_UP) {
        if (_gestures.touch(ev.finger, ev.type == InputType::TOUCH_DOWN, to_ui(ev.position))) {
            _pan = false;
            _pan_pointer = -1;
        }
        // Downs and ups are passed on even when the recogniser used them, so the widgets still see
        // where each touch begins and ends.
        return false;
    }
    if (ev.type == InputType::TOUCH_MOVE && _gestures.active) {
        if (_gestures.drag(ev.finger, to_ui(ev.position))) apply_step();
        return true;
    }
    // The desktop's stand-in for the pair: the wheel zooms, a Ctrl- or middle-drag pans (window px).
    if (ev.is_mouse() && _content_mode && _gestures.desktop(ev)) {
        // Touches were converted by to_ui before reaching the recogniser, but this delta is in
        // window px: at a UI scale of 2, 30 px become 15.
        _gestures.pan_delta = _gestures.pan_delta * (1.0f / ui_scale);
        apply_step();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing, in editor px.

void WarpEditor::_draw(Canvas& c) {
    if (!_active || !_surface || _surface->corners().size() != 4) return;
    const Transform2D m = xform();
    const float a = draw_alpha();
    auto col = [a](Color k, float alpha = 1.0f) { return k.with_alpha(alpha * a); };
    if (_bounds.w > 0 && _bounds.h > 0) {
        const Vec2 q[4] = {m.apply({_bounds.x, _bounds.y}), m.apply({_bounds.right(), _bounds.y}),
                           m.apply({_bounds.right(), _bounds.bottom()}), m.apply({_bounds.x, _bounds.bottom()})};
        for (int i = 0; i < 4; ++i) {
            const Vec2 p0 = q[i], p1 = q[(i + 1) % 4];
            const float len = dist(p0, p1);
            // Dashes of 14 px with 14 px gaps, the last one cut at the corner. An edge of zero
            // length never enters the loop, so t / len cannot divide by zero.
            for (float t = 0; t < len; t += 28) {
                const float t1 = std::min(len, t + 14);
                c.draw_line(lerp(p0, p1, t / len), lerp(p0, p1, t1 / len), col(GREEN, 0.3f), 1);
            }
            const Vec2 prev = q[(i + 3) % 4];
            // Each corner gets a solid mark along both of its edges, 26 px long or the whole edge
            // if that is shorter.
            auto tick = [&](Vec2 to) {
                const float l = dist(q[i], to);
                if (l > 0) c.draw_line(q[i], lerp(q[i], to, std::min(1.0f, 26 / l)), col(GREEN), 2);
            };
            tick(p1);
            tick(prev);
        }
    }
    if (_content_mode && _comp) {
        std::vector<Vec2> quad = _comp->content_quad(_region);
        for (Vec2& p : quad) p = m.apply(p);
        if (quad.size() >= 2) c.draw_polyline(quad, col(GREEN), 2, true);
        const Vec2 pv = m.apply(_comp->content_pivot_px(_region));
        c.draw_line(pv - Vec2{14, 0}, pv + Vec2{14, 0}, col(GREEN), 2);
        c.draw_line(pv - Vec2{0, 14}, pv + Vec2{0, 14}, col(GREEN), 2);
        // Content mode ends here, without grid or handles, matching _pointer, which does not grab
        // points in this mode.
        return;
    }
    const int cols = _surface->edit_cols(), rows = _surface->edit_rows();
    if (!_surface->mesh_mode()) {
        std::vector<Vec2> quad;
        for (Vec2 p : _surface->corners()) quad.push_back(m.apply(p));
        c.draw_polygon(quad, col(GREEN, 0.05f));
    }
    auto line = [&](bool row_line, int k) {
        const int cells = row_line ? cols - 1 : rows - 1;
        // The extra sample closes the line at its far end: three columns make two cells, so 2 * 8
        // + 1 = 17 points with t from 0 to 1. Sampling surface_point lets the line follow a curved
        // surface.
        const int n = cells * LINE_SAMPLES + 1;
        const float fixed = static_cast<float>(k) / static_cast<float>(row_line ? rows - 1 : cols - 1);
        std::vector<Vec2> pts;
        for (int s = 0; s < n; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(n - 1);
            pts.push_back(m.apply(row_line ? _surface->surface_point(t, fixed) : _surface->surface_point(fixed, t)));
        }
        const bool outer = k == 0 || k == (row_line ? rows - 1 : cols - 1);
        c.draw_polyline(pts, outer ? col(GREEN) : col(GREEN, 0.45f), outer ? 2.0f : 1.0f);
    };
    for (int j = 0; j < rows; ++j) line(true, j);
    for (int i = 0; i < cols; ++i) line(false, i);
    std::vector<bool> held(static_cast<std::size_t>(_surface->point_count()), false);
    for (auto& [ptr, idx] : _grabs)
        if (idx >= 0 && idx < static_cast<int>(held.size())) held[static_cast<std::size_t>(idx)] = true;
    const Vec2 centre = size() * 0.5f;
    for (int i = 0; i < _surface->point_count(); ++i) {
        const Vec2 p = m.apply(_surface->control_point(i));
        const float h = _surface->corner_of_index(i) >= 0 ? 15.0f : 10.0f;
        c.draw_polyline(std::vector<Vec2>{{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}},
                        col(GREEN), held[static_cast<std::size_t>(i)] ? 3.0f : 2.0f, true);
        if (i != _selected) continue;
        c.draw_polyline(std::vector<Vec2>{{p.x - 24, p.y - 24}, {p.x + 24, p.y - 24}, {p.x + 24, p.y + 24}, {p.x - 24, p.y + 24}},
                        col(GREEN), 1.0f, true);
        if (Theme* t = theme()) {
            // The name is set 56 px from the point towards the editor's centre, which keeps the
            // label of a point near the edge inside the view. A point exactly at the centre gets a
            // zero direction instead of a division by zero.
            const Vec2 to = centre - p;
            const float l = std::hypot(to.x, to.y);
            const Vec2 dir = l > 0 ? to * (1.0f / l) : Vec2{};
            const Vec2 at = p + dir * 56 + Vec2{-14, 8};
            if (auto font = t->font(18)) c.draw_text(*font, at, point_name(i), col(GREEN));
        }
    }
}


}  // namespace vxr

/*
 * Draws the editor's masks, draft and cursor in output px from a snapshot of its state. The
 * owner's frame() decides visibility, draw() then fetches a fresh GuideState, and draw_state()
 * paints it without touching any member, so it can also be called with a hand-built state.
 */
#include "mapping/projector_guides.h"

#include "mapping/mask_geometry.h"
#include "mapping/region_editor.h"
#include "platform/gfx/canvas.h"

namespace vxr {
namespace {

void square(Canvas& c, Vec2 p, float half, Color color, float width) {
    const Vec2 a{p.x - half, p.y - half}, b{p.x + half, p.y - half}, d{p.x + half, p.y + half},
        e{p.x - half, p.y + half};
    const Vec2 ring[4] = {a, b, d, e};
    c.draw_polyline(ring, color, width, true);
}

}  // namespace

void MaskGuides::frame() {
    const bool want = editor && editor->active && editor->projector_guides;
    if (want != _visible) _visible = want;
}

void MaskGuides::draw(Canvas& canvas) const {
    // The editor is tested again because it may have been closed or unset since the last frame().
    if (!_visible || !editor || !editor->active) return;
    draw_state(canvas, editor->guide_state());
}

void MaskGuides::draw_state(Canvas& c, const GuideState& s) {
    if (!s.open) return;
    for (int i = 0; i < static_cast<int>(s.masks.size()); ++i) {
        const std::vector<Vec2>& pts = s.masks[static_cast<std::size_t>(i)];
        if (pts.size() < 2) continue;
        const bool sel = i == s.selected;
        c.draw_polyline(pts, sel ? GREEN : GREEN.with_alpha(0.55f), LINE_W, true);
        if (!sel || s.tool == "transform") continue;
        const Color sq = s.tool == "delpt" ? RED : GREEN;
        for (Vec2 p : pts) square(c, p, POINT_R, sq, LINE_W);
        // The marked index is checked against this mask's own point count, as the state carries
        // the two separately.
        if (s.edit && s.marked_vertex >= 0 && s.marked_vertex < static_cast<int>(pts.size()))
            square(c, pts[static_cast<std::size_t>(s.marked_vertex)], POINT_R * 2.5f, sq, LINE_W);
    }
    if (s.drawing && !s.draft.empty()) {
        if (s.draft.size() >= 2) c.draw_polyline(s.draft, YELLOW, LINE_W, false);
        if (s.draft.size() >= 3) {
            // The dashed line previews the edge that closing would add, from the last point back
            // to the first. It starts at three points, the same minimum press_at() asks before it
            // closes a draft.
            for (const MaskSegment& d : dashes(s.draft.back(), s.draft.front(), DASH))
                c.draw_line(d.a, d.b, YELLOW.with_alpha(0.6f), LINE_W);
            square(c, s.draft.front(), s.close_radius, YELLOW, LINE_W);
        }
        for (Vec2 p : s.draft) square(c, p, POINT_R, YELLOW, LINE_W);
    }
    if (s.cursor_on) {
        const Vec2 p = s.cursor;
        c.draw_line({p.x, 0}, {p.x, p.y - CURSOR_GAP}, CURSOR, 2);
        c.draw_line({p.x, p.y + CURSOR_GAP}, {p.x, s.output_size.y}, CURSOR, 2);
        c.draw_line({0, p.y}, {p.x - CURSOR_GAP, p.y}, CURSOR, 2);
        c.draw_line({p.x + CURSOR_GAP, p.y}, {s.output_size.x, p.y}, CURSOR, 2);
    }
}

}  // namespace vxr

#include "ui/clip_cell_layer.h"

#include <algorithm>
#include <limits>

#include "ui/clip_grid.h"

namespace vxr {

namespace {
constexpr float SAME_LINE = 1e-3f;  // px: cuts this close clip the same pixel rows
}

ClipCellLayer::ClipCellLayer(int thumb_w, int thumb_h, int slots)
    : Control("cells"), _atlas(thumb_w, thumb_h, slots) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void ClipCellLayer::_draw(Canvas&) { _enrolled.clear(); }

void ClipCellLayer::_draw_over_children(Canvas& c) {
    if (_enrolled.empty()) return;
    const Transform2D own = c.transform();
    c.flush();  // nothing queued may read a slot the upload rewrites
    _atlas.upload();

    // The band the cells show in: below the line the header cuts partly hidden cells at (else below the
    // cells it hides whole) and above the line the strip cuts them at (else above the cells it hides
    // whole). In the grid every cut lies on one of those two lines.
    constexpr float inf = std::numeric_limits<float>::infinity();
    float part_top = -inf, whole_top = -inf, part_bottom = inf, whole_bottom = inf;
    bool cut = false;
    auto shown = [](const ClipGridCell& cell, float* top, float* bottom) {
        const Rect2 r = cell.rect();
        *top = r.y + std::clamp(cell.covered_top, 0.0f, r.h);
        *bottom = std::max(*top, r.bottom() - std::clamp(cell.covered_bottom, 0.0f, r.h));
        return *top < *bottom;
    };
    for (const Enrolled& e : _enrolled) {
        const ClipGridCell& cell = *e.cell;
        const Rect2 r = cell.rect();
        cut = cut || cell.covered_top > 0 || cell.covered_bottom > 0;
        if (cell.covered_top >= r.h) whole_top = std::max(whole_top, r.bottom());
        if (cell.covered_bottom >= r.h) whole_bottom = std::min(whole_bottom, r.y);
        float top, bottom;
        if (!shown(cell, &top, &bottom)) continue;
        if (cell.covered_top > 0) part_top = std::max(part_top, top);
        if (cell.covered_bottom > 0) part_bottom = std::min(part_bottom, bottom);
    }
    const float line_top = part_top > -inf ? part_top : whole_top;
    const float line_bottom = part_bottom < inf ? part_bottom : whole_bottom;
    // A cell joins the shared clip when the band cuts it where its own cut would: what it shows is its
    // part inside the band (nothing, for a cell wholly hidden).
    std::vector<Enrolled> under_cut, free, alone;
    for (const Enrolled& e : _enrolled) {
        if (!cut) {
            free.push_back(e);
            continue;
        }
        const Rect2 r = e.cell->rect();
        float top, bottom;
        const bool any = shown(*e.cell, &top, &bottom);
        const float band_top = std::max(r.y, line_top), band_bottom = std::min(r.bottom(), line_bottom);
        const bool same = any ? std::abs(band_top - top) <= SAME_LINE && std::abs(band_bottom - bottom) <= SAME_LINE
                              : band_top >= band_bottom - SAME_LINE;
        (same ? under_cut : alone).push_back(e);
    }
    _enrolled.clear();
    if (!under_cut.empty()) {
        const Rect2 first = under_cut[0].cell->rect();
        float x0 = first.x, x1 = first.right(), top = first.y, bottom = first.bottom();
        for (const Enrolled& e : under_cut) {
            const Rect2 r = e.cell->rect();
            x0 = std::min(x0, r.x), x1 = std::max(x1, r.right()), top = std::min(top, r.y);
            bottom = std::max(bottom, r.bottom());
        }
        const float y0 = std::max(top, line_top), y1 = std::max(y0, std::min(bottom, line_bottom));
        c.set_transform(own);
        const std::vector<Vec2> band = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        c.push_clip_polygon(band);  // a rectangle: the scissor
        draw_cells_by_part(c, under_cut);
        c.set_transform(own);
        c.pop_clip();
    }
    draw_cells_by_part(c, free);
    for (const Enrolled& e : alone) {
        c.set_transform(e.transform);
        e.cell->draw_whole(c);
    }
    c.set_transform(own);
}

}  // namespace vxr

#include "ui/clip_cell_layer.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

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

    // The line the header cuts cells at: where the partly hidden cells' shown part begins (all of them
    // on one line in the grid), else below the wholly hidden ones.
    float line = -std::numeric_limits<float>::infinity();
    bool cut = false, partly = false;
    for (const Enrolled& e : _enrolled) {
        const Rect2 r = e.cell->rect();
        if (e.cell->covered_top <= 0) continue;
        const float top = std::min(e.cell->covered_top, r.h);
        if (top < r.h) {
            line = partly ? std::max(line, r.y + top) : r.y + top;
            partly = true;
        } else if (!partly) {
            line = std::max(line, r.bottom());
        }
        cut = true;
    }
    std::vector<Enrolled> under_cut, free, alone;
    for (const Enrolled& e : _enrolled) {
        const Rect2 r = e.cell->rect();
        if (!cut) free.push_back(e);
        else if (e.cell->covered_top <= 0) (r.y >= line - SAME_LINE ? under_cut : free).push_back(e);
        else if (std::min(e.cell->covered_top, r.h) >= r.h ? r.bottom() <= line + SAME_LINE
                                                            : std::abs(r.y + e.cell->covered_top - line) <= SAME_LINE)
            under_cut.push_back(e);
        else alone.push_back(e);
    }
    _enrolled.clear();
    if (!under_cut.empty()) {
        float x0 = under_cut[0].cell->rect().x, x1 = under_cut[0].cell->rect().right(), y1 = line;
        for (const Enrolled& e : under_cut) {
            x0 = std::min(x0, e.cell->rect().x);
            x1 = std::max(x1, e.cell->rect().right());
            y1 = std::max(y1, e.cell->rect().bottom());
        }
        c.set_transform(own);
        const std::vector<Vec2> shown = {{x0, line}, {x1, line}, {x1, y1}, {x0, y1}};
        c.push_clip_polygon(shown);  // a rectangle: the scissor
        _draw_parts(c, under_cut);
        c.set_transform(own);
        c.pop_clip();
    }
    _draw_parts(c, free);
    for (const Enrolled& e : alone) {
        c.set_transform(e.transform);
        e.cell->draw_whole(c);
    }
    c.set_transform(own);
}

void ClipCellLayer::_draw_parts(Canvas& c, std::vector<Enrolled>& cells) {
    using Part = ClipGridCell::Part;
    auto each = [&](Part part) {
        for (const Enrolled& e : cells) {
            c.set_transform(e.transform);
            e.cell->draw_part(c, part);
        }
    };
    each(Part::FILL);
    // Pictures one texture after another (the atlas's, then any drawn from their own), each in cell order.
    std::unordered_map<const Texture*, std::size_t> first;
    for (std::size_t i = 0; i < cells.size(); ++i) first.emplace(cells[i].cell->picture_texture(), i);
    std::vector<Enrolled> by_texture = cells;
    std::stable_sort(by_texture.begin(), by_texture.end(), [&](const Enrolled& a, const Enrolled& b) {
        return first[a.cell->picture_texture()] < first[b.cell->picture_texture()];
    });
    for (const Enrolled& e : by_texture) {
        c.set_transform(e.transform);
        e.cell->draw_part(c, Part::PICTURE);
    }
    each(Part::TEXT);
}

}  // namespace vxr

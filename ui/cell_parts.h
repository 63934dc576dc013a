#pragma once
// What the grid's and the strip's cell layers share: cells enrolled in a frame's walk with the transform
// they were met under, and drawn part by part: every cell's fill, then every picture one texture after
// another (textures in the order first met, cells in walk order within each), then every cell's text in
// walk order, so glyphs reach the font's pages as cell-by-cell drawing would bring them. Cells never
// overlap, so the picture is the cell-by-cell one in a handful of batches.
// A cell type has `enum class Part { FILL, PICTURE, TEXT }`, `draw_part(Canvas&, Part)` and
// `picture_texture()`.
#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/gfx/canvas.h"

namespace vxr {

class Texture;

template <typename Cell>
struct EnrolledCell {
    Cell* cell;
    Transform2D transform;
};

template <typename Cell>
void draw_cells_by_part(Canvas& c, const std::vector<EnrolledCell<Cell>>& cells) {
    using Part = typename Cell::Part;
    auto each = [&c](const std::vector<EnrolledCell<Cell>>& list, Part part) {
        for (const EnrolledCell<Cell>& e : list) {
            c.set_transform(e.transform);
            e.cell->draw_part(c, part);
        }
    };
    each(cells, Part::FILL);
    std::unordered_map<const Texture*, std::size_t> first;
    for (std::size_t i = 0; i < cells.size(); ++i) first.emplace(cells[i].cell->picture_texture(), i);
    std::vector<EnrolledCell<Cell>> by_texture = cells;
    std::stable_sort(by_texture.begin(), by_texture.end(), [&first](const auto& a, const auto& b) {
        return first[a.cell->picture_texture()] < first[b.cell->picture_texture()];
    });
    each(by_texture, Part::PICTURE);
    each(cells, Part::TEXT);
}

}  // namespace vxr

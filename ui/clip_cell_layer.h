#pragma once
// ClipCellLayer: the clip grid's layer of cells, which draws them part by part rather than cell by cell:
// every cell's fill, then every picture (grouped by texture), then every cell's caption and badge. Cells
// never overlap and each draws inside its own rectangle, so the picture is the one cell-by-cell drawing
// gives, in a handful of batches instead of several per cell. It holds the atlas the cells' thumbnails
// are copied into, so that all of them draw from one texture.
// Does: hear each cell of this frame's walk enrol itself (with its transform, its opacity kept by the
// cell), and after the walk draw them; cells with a part cut away under the header or the strip
// (covered_top, covered_bottom) are drawn under one shared clip when their cuts lie on the same two
// lines, any other such cell on its own.
// Does not: decide what a cell shows (ClipGrid), hold cells past a frame. Main thread only.
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/slot_atlas.h"
#include "platform/ui/control.h"
#include "ui/cell_parts.h"

namespace vxr {

class ClipGridCell;

class ClipCellLayer : public Control {
public:
    ClipCellLayer(int thumb_w, int thumb_h, int slots);

    SlotAtlas& atlas() { return _atlas; }
    // From a cell's draw: the cell is drawn, with the transform given, once the walk has passed it.
    void enrol(ClipGridCell* cell, const Transform2D& transform) { _enrolled.push_back({cell, transform}); }

protected:
    void _draw(Canvas& c) override;
    void _draw_over_children(Canvas& c) override;

private:
    using Enrolled = EnrolledCell<ClipGridCell>;

    SlotAtlas _atlas;
    std::vector<Enrolled> _enrolled;
};

}  // namespace vxr

#pragma once
// SequenceSlotLayer: the sequencer strip's layer of slot cells, which draws them part by part rather than
// slot by slot: every slot's panel, then every thumbnail (grouped by texture), then every slot's number
// and caption. Slots never overlap and each draws inside its own rectangle, so the picture is the one
// slot-by-slot drawing gives, in a few batches instead of two or more per slot. It holds the atlas the
// slots' thumbnails are copied into, so that all of them draw from one texture.
// Does: hear each slot of this frame's walk enrol itself (with its transform, its opacity kept by the
// cell), and after the walk draw them. Does not: decide what a slot shows (SequenceStrip), hold slots past
// a frame. Main thread only.
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/slot_atlas.h"
#include "platform/ui/control.h"
#include "ui/cell_parts.h"

namespace vxr {

class SequenceSlotCell;

class SequenceSlotLayer : public Control {
public:
    SequenceSlotLayer(int thumb_w, int thumb_h, int slots);

    SlotAtlas& atlas() { return _atlas; }
    // From a slot's draw: the slot is drawn, with the transform given, once the walk has passed it.
    void enrol(SequenceSlotCell* cell, const Transform2D& transform) { _enrolled.push_back({cell, transform}); }

protected:
    void _draw(Canvas& c) override;
    void _draw_over_children(Canvas& c) override;

private:
    using Enrolled = EnrolledCell<SequenceSlotCell>;

    SlotAtlas _atlas;
    std::vector<Enrolled> _enrolled;
};

}  // namespace vxr

/*
 * Gathers the slots that report themselves while the children draw, then uploads the atlas and
 * draws them together.
 */
#include "ui/sequence_slot_layer.h"

#include "ui/sequence_strip.h"

namespace vxr {

SequenceSlotLayer::SequenceSlotLayer(int thumb_w, int thumb_h, int slots)
    : Control("cells"), _atlas(thumb_w, thumb_h, slots) {
    set_mouse_filter(MouseFilter::IGNORE);
}

// Drops enrolments left by a walk that never reached _draw_over_children().
void SequenceSlotLayer::_draw(Canvas&) { _enrolled.clear(); }

void SequenceSlotLayer::_draw_over_children(Canvas& c) {
    if (_enrolled.empty()) return;
    const Transform2D own = c.transform();
    c.flush();  // nothing queued may read a slot the upload rewrites
    _atlas.upload();
    draw_cells_by_part(c, _enrolled);
    _enrolled.clear();
    c.set_transform(own);
}

}  // namespace vxr

#include "ui/sequence_slot_layer.h"

#include <algorithm>
#include <unordered_map>

#include "ui/sequence_strip.h"

namespace vxr {

SequenceSlotLayer::SequenceSlotLayer(int thumb_w, int thumb_h, int slots)
    : Control("cells"), _atlas(thumb_w, thumb_h, slots) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void SequenceSlotLayer::_draw(Canvas&) { _enrolled.clear(); }

void SequenceSlotLayer::_draw_over_children(Canvas& c) {
    if (_enrolled.empty()) return;
    const Transform2D own = c.transform();
    c.flush();  // nothing queued may read a slot the upload rewrites
    _atlas.upload();
    using Part = SequenceSlotCell::Part;
    auto each = [&](const std::vector<Enrolled>& cells, Part part) {
        for (const Enrolled& e : cells) {
            c.set_transform(e.transform);
            e.cell->draw_part(c, part);
        }
    };
    each(_enrolled, Part::FILL);
    // Pictures one texture after another (the atlas's, then any drawn from their own), each in slot order.
    std::unordered_map<const Texture*, std::size_t> first;
    for (std::size_t i = 0; i < _enrolled.size(); ++i) first.emplace(_enrolled[i].cell->picture_texture(), i);
    std::vector<Enrolled> by_texture = _enrolled;
    std::stable_sort(by_texture.begin(), by_texture.end(), [&](const Enrolled& a, const Enrolled& b) {
        return first[a.cell->picture_texture()] < first[b.cell->picture_texture()];
    });
    each(by_texture, Part::PICTURE);
    // Number then caption, slot after slot: glyphs reach the font's pages in slot-by-slot order.
    each(_enrolled, Part::TEXT);
    _enrolled.clear();
    c.set_transform(own);
}

}  // namespace vxr

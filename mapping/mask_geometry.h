#pragma once
// Plane geometry of the region editor's drawing: even-odd inside tests, the hatch of the output that no
// mask covers (straight lines cut by polygons), the horizontal spans that fill an outline by the
// even-odd rule (so a self-crossing outline fills the way the compositor clips it), and dashes.
// Pure functions on points; no GL. Main thread or any.
#include <vector>

#include "platform/gfx/geometry.h"

namespace vxr {

struct MaskSegment {
    Vec2 a, b;
};

// Even-odd: inside when a ray from `p` crosses the outline an odd number of times.
bool mask_contains(const std::vector<Vec2>& polygon, Vec2 p);

// The pieces of the segment a-b that lie outside every polygon of 3 or more points.
std::vector<MaskSegment> segment_outside(Vec2 a, Vec2 b, const std::vector<std::vector<Vec2>>& polygons);

// The hatch of `frame` outside the polygons: lines every `spacing` along the top and left edges, rising to
// the right at 45 degrees, each cut by every polygon.
std::vector<MaskSegment> mask_hatch(Rect2 frame, float spacing, const std::vector<std::vector<Vec2>>& polygons);

// Rows of height `row` (from the outline's top) filled between alternate crossings: the even-odd fill.
std::vector<Rect2> even_odd_spans(const std::vector<Vec2>& polygon, float row);

// The dashes of the line a-b: `dash` long, `dash` apart.
std::vector<MaskSegment> dashes(Vec2 a, Vec2 b, float dash);

}  // namespace vxr

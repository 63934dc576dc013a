#pragma once
// Plane geometry of the drawn regions, as pure functions: bounds, centroid, point-in-outline, the quad
// fitted to an outline, and the content transform that places a region's picture on its warp domain.
// Positions in output pixels, y down. Used by RegionCompositor; no state, callable anywhere.
#include <span>
#include <vector>

#include "engine/warp_surface.h"
#include "platform/gfx/geometry.h"

namespace vxr {

// The smallest rectangle holding every point, width and height raised to at least 1 px; empty
// (all zero) without points.
Rect2 outline_bounds(std::span<const Vec2> points);
// The mean of the points; (0, 0) without points.
Vec2 outline_centroid(std::span<const Vec2> points);
// Even-odd rule, the same the clip uses, so a tap hits what is seen; false below 3 points.
bool outline_contains(std::span<const Vec2> points, Vec2 p);
// Four points: clockwise on screen from the one with the smallest x + y (TL, TR, BR, BL). Three points:
// the parallelogram on the flattest edge whose opposite edge passes through the apex. Else empty.
std::vector<Vec2> fit_outline_quad(std::span<const Vec2> points);

Vec2 rotate_about(Vec2 p, Vec2 pivot, float radians);

// The content placement of one region: its picture's frame spans `fit` (the domain, or the whole
// output for FULL_FRAME), scaled by `scale` and turned by `rotation` about `pivot`, moved by `offset`
// (pivot and offset in fractions of the domain).
struct ContentPlacement {
    Rect2 domain;
    Rect2 fit;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    float rotation = 0;  // radians
    Vec2 pivot{0.5f, 0.5f};
};
// The mesh's unit square to texture coordinates (affine). A zero scale component is treated as a tiny
// one of the same sign, so the map stays finite.
UvTransform content_uv_transform(const ContentPlacement& c);
// The texture's corners (0,0), (1,0), (1,1), (0,1) in output pixels of the unwarped domain; empty when
// the transform cannot be inverted.
std::vector<Vec2> content_frame_quad(const ContentPlacement& c);

}  // namespace vxr

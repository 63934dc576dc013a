/*
 * Answers geometric questions about outlines and works out where a picture lies on its region. The
 * content part rests on content_map, which goes backwards from a place in the domain to texture
 * coordinates. content_uv_transform samples it at three corners to get an affine map, and
 * content_frame_quad inverts that map to find the picture's frame in pixels.
 */
#include "engine/region_geometry.h"

#include <algorithm>
#include <cmath>

namespace vxr {

Rect2 outline_bounds(std::span<const Vec2> points) {
    if (points.empty()) return {};
    Vec2 lo = points[0], hi = points[0];
    for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // The minimum of 1 px keeps flat outlines usable as divisors; a zero size is left to mean that
    // there are no points.
    return {lo.x, lo.y, std::max(hi.x - lo.x, 1.0f), std::max(hi.y - lo.y, 1.0f)};
}

Vec2 outline_centroid(std::span<const Vec2> points) {
    if (points.empty()) return {};
    double x = 0, y = 0;
    for (Vec2 p : points) x += p.x, y += p.y;
    auto n = static_cast<double>(points.size());
    return {static_cast<float>(x / n), static_cast<float>(y / n)};
}

bool outline_contains(std::span<const Vec2> points, Vec2 p) {
    if (points.size() < 3) return false;
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        Vec2 a = points[i], b = points[j];
        // The strict comparison on both ends counts a shared vertex once and skips level edges, so
        // the division below never meets a zero height.
        if ((a.y > p.y) != (b.y > p.y)) {
            float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

std::vector<Vec2> fit_outline_quad(std::span<const Vec2> points) {
    if (points.size() == 4) {
        std::vector<Vec2> q(points.begin(), points.end());
        double area2 = 0;
        for (size_t k = 0; k < 4; ++k) {
            Vec2 a = q[k], b = q[(k + 1) % 4];
            // Shoelace sum, twice the signed area: (0,0), (10,0), (10,10), (0,10) gives +200,
            // which is clockwise with y down.
            area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (area2 < 0) std::reverse(q.begin(), q.end());  // clockwise on a y-down screen
        size_t start = 0;
        for (size_t k = 1; k < 4; ++k)
            if (q[k].x + q[k].y < q[start].x + q[start].y) start = k;
        std::rotate(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(start), q.end());
        return q;
    }
    if (points.size() == 3) {
        size_t base = 0;
        float best = 0;
        for (size_t k = 0; k < 3; ++k) {
            Vec2 d = points[(k + 1) % 3] - points[k];
            // 0 for a level edge, 1 for an upright one.
            float tilt = std::fabs(d.y) / std::max(std::hypot(d.x, d.y), 0.0001f);
            if (k == 0 || tilt < best) best = tilt, base = k;
        }
        Vec2 bl = points[base], br = points[(base + 1) % 3], apex = points[(base + 2) % 3];
        if (br.x < bl.x) std::swap(bl, br);
        Vec2 m = (bl + br) * 0.5f;
        // With the base (0,100) to (100,100) and the apex (50,0), the top edge runs from (0,0) to
        // (100,0). For an apex below, the base becomes the top edge.
        if (apex.y < m.y) return {apex + (bl - m), apex + (br - m), br, bl};
        return {bl, br, apex + (br - m), apex + (bl - m)};
    }
    return {};
}

// With y down a positive angle turns clockwise on screen: (1, 0) turned by a quarter goes to (0,
// 1).
Vec2 rotate_about(Vec2 p, Vec2 pivot, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    Vec2 d = p - pivot;
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}

namespace {

float safe_scale(float s) {
    constexpr float TINY = 1e-6f;
    if (!std::isfinite(s)) return 1.0f;
    if (std::fabs(s) >= TINY) return s;
    return s < 0 ? -TINY : TINY;
}

// Undoes the placement in reverse: offset off, turn back about the pivot, divide by scale. Scale 2
// about the centre therefore maps u 0 and 1 to 0.25 and 0.75, the middle half of the picture.
Vec2 content_map(const ContentPlacement& c, float u, float v) {
    const Rect2& dom = c.domain;
    Vec2 p{dom.x + u * dom.w, dom.y + v * dom.h};
    Vec2 piv{dom.x + c.pivot.x * dom.w, dom.y + c.pivot.y * dom.h};
    Vec2 mov{c.offset.x * dom.w, c.offset.y * dom.h};
    Vec2 q = p - mov - piv;
    if (c.rotation != 0) q = rotate_about(q, {0, 0}, -c.rotation);
    Vec2 r{piv.x + q.x / safe_scale(c.scale.x), piv.y + q.y / safe_scale(c.scale.y)};
    float fw = c.fit.w != 0 ? c.fit.w : 1.0f, fh = c.fit.h != 0 ? c.fit.h : 1.0f;
    return {(r.x - c.fit.x) / fw, (r.y - c.fit.y) / fh};
}

}  // namespace

// The map is affine, so its origin and two edge vectors describe it fully.
UvTransform content_uv_transform(const ContentPlacement& c) {
    Vec2 o = content_map(c, 0, 0);
    return {o, content_map(c, 1, 0) - o, content_map(c, 0, 1) - o};
}

std::vector<Vec2> content_frame_quad(const ContentPlacement& c) {
    UvTransform t = content_uv_transform(c);
    double det = static_cast<double>(t.axis_u.x) * t.axis_v.y - static_cast<double>(t.axis_v.x) * t.axis_u.y;
    // Near zero the two axes are almost parallel or vanishing, and the division below would blow
    // up.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return {};
    std::vector<Vec2> quad;
    for (Vec2 tex : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}) {
        Vec2 d = tex - t.origin;
        // Cramer's rule for the place that shows this texture corner. At scale 2 about the centre,
        // texture x 0 and 1 give u -0.5 and 1.5, a frame twice the domain's width.
        double u = (d.x * t.axis_v.y - t.axis_v.x * d.y) / det;
        double v = (t.axis_u.x * d.y - d.x * t.axis_u.y) / det;
        quad.push_back({static_cast<float>(c.domain.x + u * c.domain.w), static_cast<float>(c.domain.y + v * c.domain.h)});
    }
    return quad;
}

}  // namespace vxr

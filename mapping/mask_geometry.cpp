/*
 * Plane geometry for masks, built on the even-odd rule and free of shared state. segment_outside
 * cuts a segment where it crosses a polygon and keeps the pieces whose middle mask_contains puts
 * outside; mask_hatch sends its diagonal lines through it. even_odd_spans applies the same rule
 * row by row to turn a polygon into rectangles, and dashes splits a line without looking at
 * polygons.
 */
#include "mapping/mask_geometry.h"

#include <algorithm>
#include <cmath>

namespace vxr {

bool mask_contains(const std::vector<Vec2>& polygon, Vec2 p) {
    bool inside = false;
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // Counts edges to the right of p. Using > on both ends counts a vertex shared by two edges
        // consistently, and it skips horizontal edges, so the division below has no zero divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

namespace {

// Parameters along a-b (0..1) where it crosses the polygon's edges.
void crossings(Vec2 a, Vec2 b, const std::vector<Vec2>& poly, std::vector<float>& out) {
    const Vec2 d = b - a;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % n];
        const Vec2 e = q - p;
        const float den = d.x * e.y - d.y * e.x;
        if (std::fabs(den) < 1e-9f) continue;  // parallel: touching along an edge changes nothing
        const Vec2 w = p - a;
        const float t = (w.x * e.y - w.y * e.x) / den;
        const float u = (w.x * d.y - w.y * d.x) / den;
        // The segment's own ends are left out because the caller adds 0 and 1 itself. A hit on a
        // polygon corner can be reported by both edges; the caller skips the empty piece between
        // them.
        if (t > 0 && t < 1 && u >= 0 && u <= 1) out.push_back(t);
    }
}

}  // namespace

// Each polygon trims what the ones before it left. A segment from (0,0) to (10,0) and a box from x
// 4 to 6 around it give cuts 0, 0.4, 0.6, 1; the middle piece is dropped and two remain.
std::vector<MaskSegment> segment_outside(Vec2 a, Vec2 b, const std::vector<std::vector<Vec2>>& polygons) {
    std::vector<MaskSegment> pieces{{a, b}};
    std::vector<float> ts;
    for (const auto& poly : polygons) {
        if (poly.size() < 3) continue;
        if (pieces.empty()) break;
        std::vector<MaskSegment> kept;
        for (const MaskSegment& s : pieces) {
            ts.assign({0.0f, 1.0f});
            crossings(s.a, s.b, poly, ts);
            std::sort(ts.begin(), ts.end());
            const Vec2 d = s.b - s.a;
            for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
                if (ts[k + 1] - ts[k] < 1e-6f) continue;
                const Vec2 p0 = s.a + d * ts[k], p1 = s.a + d * ts[k + 1];
                if (!mask_contains(poly, (p0 + p1) * 0.5f)) kept.push_back({p0, p1});
            }
        }
        pieces = std::move(kept);
    }
    return pieces;
}

std::vector<MaskSegment> mask_hatch(Rect2 frame, float spacing, const std::vector<std::vector<Vec2>>& polygons) {
    std::vector<MaskSegment> out;
    if (spacing <= 0 || frame.w <= 0 || frame.h <= 0) return out;
    const float w = frame.w, h = frame.h;
    // Line k joins the points where x + y, measured from the frame's corner, equals d; from w + h
    // on, nothing is left to cross.
    for (int k = 1; k * spacing < w + h; ++k) {
        const float d = static_cast<float>(k) * spacing;
        Vec2 p1{frame.x + d, frame.y};
        Vec2 p2{frame.x, frame.y + d};
        // Slides an end that overshoots along the diagonal onto the frame. For w 100, h 50, d 120
        // the ends become (100, 20) and (70, 50) from the corner.
        if (p1.x > frame.right()) p1 = {frame.right(), frame.y + d - w};
        if (p2.y > frame.bottom()) p2 = {frame.x + d - h, frame.bottom()};
        for (const MaskSegment& s : segment_outside(p1, p2, polygons)) out.push_back(s);
    }
    return out;
}

std::vector<Rect2> even_odd_spans(const std::vector<Vec2>& polygon, float row) {
    std::vector<Rect2> out;
    if (polygon.size() < 3 || row <= 0) return out;
    float top = polygon[0].y, bottom = polygon[0].y;
    for (Vec2 p : polygon) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<float> xs;
    const std::size_t n = polygon.size();
    for (float y = top; y < bottom; y += row) {
        // Each row is judged at its middle and gets the full row height, so the last one may reach
        // below the polygon.
        const float yc = y + row * 0.5f;
        xs.clear();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec2 a = polygon[i], b = polygon[j];
            if ((a.y > yc) != (b.y > yc)) xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // A closed outline crosses a row an even number of times, so sorted crossings pair up as
        // enter and leave; the gaps between pairs are outside.
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) out.push_back({xs[k], y, xs[k + 1] - xs[k], row});
    }
    return out;
}

std::vector<MaskSegment> dashes(Vec2 a, Vec2 b, float dash) {
    std::vector<MaskSegment> out;
    const Vec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0 || dash <= 0) return out;
    const Vec2 u = d * (1.0f / len);
    // Dash and gap are equally long, and the last dash is cut at b: length 8 with dash 3 gives 0
    // to 3 and 6 to 8.
    for (float s = 0; s < len; s += 2 * dash) out.push_back({a + u * s, a + u * std::min(len, s + dash)});
    return out;
}

}  // namespace vxr

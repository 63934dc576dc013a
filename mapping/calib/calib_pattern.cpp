/*
 * Holds the calibration picture as a list of drawing operations and turns that list into pixels on
 * request. Each change of size, mode or spots goes through _redraw, which rebuilds the whole list
 * from the current members, so the list matches the last setting made. Rendering replays the
 * operations in order into a coverage raster of 0 to 1, and render converts that to grey levels.
 * Positions are stored in output px, so a size has to be set before the pattern has a useful
 * layout.
 */
#include "mapping/calib/calib_pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/os/log.h"

namespace vxr {
namespace {

// Stroke shapes of the marker numbers, in a cell of 0.55 x 0.72 font sizes above the baseline (y up).
struct Stroke {
    double x0, y0, x1, y1;
};
std::vector<Stroke> digit_strokes(char c) {
    switch (c) {
        case '1': return {{0.30, 0.0, 0.30, 0.72}, {0.30, 0.72, 0.12, 0.56}, {0.12, 0.0, 0.48, 0.0}};
        case '2':
            return {{0.06, 0.60, 0.20, 0.72}, {0.20, 0.72, 0.40, 0.72}, {0.40, 0.72, 0.50, 0.56},
                    {0.50, 0.56, 0.06, 0.0},  {0.06, 0.0, 0.52, 0.0}};
        case '3':
            return {{0.06, 0.72, 0.50, 0.72}, {0.50, 0.72, 0.24, 0.42}, {0.24, 0.42, 0.50, 0.28},
                    {0.50, 0.28, 0.36, 0.02}, {0.36, 0.02, 0.06, 0.06}};
        case '4': return {{0.38, 0.0, 0.38, 0.72}, {0.38, 0.72, 0.04, 0.20}, {0.04, 0.20, 0.54, 0.20}};
        // Other characters draw nothing, though the text cursor in render_coverage still moves on.
        // Four shapes are enough for the four numbered markers.
        default: return {};
    }
}

double seg_dist(Vec2d p, Vec2d a, Vec2d b) {
    Vec2d ab = b - a;
    double l2 = dot(ab, ab);
    // Clamping to 0..1 measures to the nearer end beyond the segment, which gives lines round
    // caps. A zero-length segment becomes a distance to point a.
    double t = l2 > 0.0 ? std::clamp(dot((p - a), ab) / l2, 0.0, 1.0) : 0.0;
    return length((p - (a + ab * t)));
}

// Coverage raster: each primitive is sampled 4x4 per pixel inside its bounding box and composited by max,
// since every mark is opaque white. Sub-samples sit symmetrically in the pixel so discs stay centred.
class Raster {
public:
    Raster(int w, int h) : w(w), h(h), cov(static_cast<size_t>(w) * h, 0.0f) {}
    template <class Inside>
    void shape(double x0, double y0, double x1, double y1, Inside inside) {
        // Rounds outwards so partly covered pixels are visited, then clips to the raster. A box
        // from -2.5 to 3.2 visits columns 0 to 3, and one wholly outside visits none.
        int ix0 = std::max(static_cast<int>(std::floor(x0)), 0), ix1 = std::min(static_cast<int>(std::ceil(x1)), w);
        int iy0 = std::max(static_cast<int>(std::floor(y0)), 0), iy1 = std::min(static_cast<int>(std::ceil(y1)), h);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside(Vec2d{x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0})) ++hits;
                float& c = cov[static_cast<size_t>(y) * w + x];
                // Eight of sixteen hits give 0.5. Taking the maximum rather than the sum keeps
                // overlapping pieces, such as the joints of a ring, from growing brighter at their
                // soft edges.
                c = std::max(c, hits / 16.0f);
            }
    }
    void line(Vec2d a, Vec2d b, double width) {
        double r = width / 2.0;
        shape(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
              [&](Vec2d p) { return seg_dist(p, a, b) <= r; });
    }
    int w, h;
    std::vector<float> cov;
};

}  // namespace

// With INSET below one half the order is clockwise from the top left. The printed numbers 1 to 4
// follow this order, so changing it renumbers the markers.
std::vector<Vec2d> CalibPattern::marker_points(Vec2d s) {
    return {{INSET * s.x, INSET * s.y},
            {(1.0 - INSET) * s.x, INSET * s.y},
            {(1.0 - INSET) * s.x, (1.0 - INSET) * s.y},
            {INSET * s.x, (1.0 - INSET) * s.y}};
}

// Row by row, so index = j * GRID_COLS + i, the numbering solo_point relies on. Both grid counts
// must be at least 2, as the spacing divides by the count minus one.
std::vector<Vec2d> CalibPattern::grid_points(Vec2d s) {
    std::vector<Vec2d> pts;
    for (int j = 0; j < GRID_ROWS; ++j)
        for (int i = 0; i < GRID_COLS; ++i) {
            double u = GRID_INSET + (1.0 - 2.0 * GRID_INSET) * i / (GRID_COLS - 1);
            double v = GRID_INSET + (1.0 - 2.0 * GRID_INSET) * j / (GRID_ROWS - 1);
            pts.push_back({u * s.x, v * s.y});
        }
    return pts;
}

Vec2d CalibPattern::solo_point(Vec2d size, int index) {
    // An index out of range shows the nearest end of the grid: -1 gives the first point.
    return grid_points(size)[std::clamp(index, 0, GRID_COLS * GRID_ROWS - 1)];
}

void CalibPattern::set_out_size(Vec2d size) {
    _out_size = size;
    // The stored operations hold absolute positions, so a new size makes all of them stale.
    _redraw();
}

void CalibPattern::show_mode(Mode m, int index) {
    mode = m;
    // The index matters just in SOLO mode but is overwritten on each call. Spots are left alone,
    // so going back to SPOTS this way shows the previous set again.
    solo_index = index;
    _redraw();
}

bool CalibPattern::show_mode(int m, int index) {
    // SPOTS serves as the upper bound, so a mode with a higher value would be refused here. A
    // refused number leaves the current pattern as it was.
    if (m < 0 || m > static_cast<int>(Mode::SPOTS)) {
        log_line("calib", "pattern mode %d ignored", m);
        return false;
    }
    show_mode(static_cast<Mode>(m), index);
    return true;
}

void CalibPattern::show_spots(std::vector<Vec2d> points) {
    mode = Mode::SPOTS;
    spots = std::move(points);
    _redraw();
}

void CalibPattern::_redraw() {
    // Counts rebuilds, including those that lead to the same picture.
    ++_redraws;
    _ops.clear();
    auto fill = [&](PatternOp::Kind kind) {
        PatternOp op;
        op.kind = kind;
        _ops.push_back(op);
    };
    auto disc = [&](Vec2d c, double r) {
        PatternOp op;
        op.kind = PatternOp::Kind::DISC;
        op.a = c;
        op.radius = r;
        _ops.push_back(op);
    };
    auto ring = [&](Vec2d c, double r, double width, int segments) {
        PatternOp op;
        op.kind = PatternOp::Kind::RING;
        op.a = c;
        op.radius = r;
        op.width = width;
        op.segments = segments;
        _ops.push_back(op);
    };
    auto line = [&](Vec2d a, Vec2d b, double width) {
        PatternOp op;
        op.kind = PatternOp::Kind::LINE;
        op.a = a;
        op.b = b;
        op.width = width;
        _ops.push_back(op);
    };
    // The white fill is the whole pattern, so nothing is drawn over it. The FLOOD case in the
    // switch below is therefore not reached.
    if (mode == Mode::FLOOD) {
        fill(PatternOp::Kind::FILL_WHITE);
        return;
    }
    // A full fill comes first because the operations are replayed in order and a fill overwrites
    // whatever was drawn before it.
    fill(PatternOp::Kind::FILL_BLACK);
    switch (mode) {
        case Mode::DARK:
        case Mode::FLOOD: break;
        case Mode::SOLO: disc(solo_point(_out_size, solo_index), SOLO_R); break;
        case Mode::SPOTS:
            for (Vec2d p : spots) disc(p, SOLO_R);
            break;
        case Mode::ALL: {
            Vec2d c = centre_point(_out_size);
            std::vector<Vec2d> marks = marker_points(_out_size);
            for (size_t i = 0; i < marks.size(); ++i) {
                Vec2d p = marks[i];
                disc(p, DISC_R);
                ring(p, RING_R, 3.0, 64);
                // The number sits outside the marker, away from the centre.
                Vec2d a = normalized(p - c);
                Vec2d anchor = p + a * (RING_R + LABEL_SIZE * 0.55);
                PatternOp text;
                text.kind = PatternOp::Kind::TEXT;
                // Moves from the middle of the number to the left end of its baseline: 0.3 is half
                // the 0.6 advance of a digit, and 0.35 is about half its 0.72 height.
                text.a = anchor + Vec2d{-LABEL_SIZE * 0.3, LABEL_SIZE * 0.35};
                text.size = LABEL_SIZE;
                text.text = std::to_string(i + 1);
                _ops.push_back(text);
            }
            line(c - Vec2d{3.0 * CENTRE_R, 0.0}, c + Vec2d{3.0 * CENTRE_R, 0.0}, 4.0);
            line(c - Vec2d{0.0, 3.0 * CENTRE_R}, c + Vec2d{0.0, 3.0 * CENTRE_R}, 4.0);
            ring(c, CENTRE_R, 3.0, 48);
            break;
        }
    }
}

std::vector<float> CalibPattern::render_coverage(int& w, int& h) const {
    // The actual size goes back to the caller through w and h. Negative sizes become zero, which
    // gives an empty raster.
    w = std::max(static_cast<int>(std::lround(_out_size.x)), 0);
    h = std::max(static_cast<int>(std::lround(_out_size.y)), 0);
    Raster r(w, h);
    for (const PatternOp& op : _ops) {
        switch (op.kind) {
            case PatternOp::Kind::FILL_BLACK: std::fill(r.cov.begin(), r.cov.end(), 0.0f); break;
            case PatternOp::Kind::FILL_WHITE: std::fill(r.cov.begin(), r.cov.end(), 1.0f); break;
            case PatternOp::Kind::DISC: {
                Vec2d c = op.a;
                double rr = op.radius;
                r.shape(c.x - rr, c.y - rr, c.x + rr, c.y + rr, [&](Vec2d p) { return length((p - c)) <= rr; });
                break;
            }
            case PatternOp::Kind::RING:
                // Draws the ring as a closed polygon of short thick lines; with 64 segments each
                // spans 5.625 degrees. The last one ends where the first began, and the round caps
                // fill the joints.
                for (int k = 0; k < op.segments; ++k) {
                    double t0 = 2.0 * std::numbers::pi * k / op.segments;
                    double t1 = 2.0 * std::numbers::pi * (k + 1) / op.segments;
                    r.line(op.a + Vec2d{std::cos(t0), std::sin(t0)} * op.radius,
                           op.a + Vec2d{std::cos(t1), std::sin(t1)} * op.radius, op.width);
                }
                break;
            case PatternOp::Kind::LINE: r.line(op.a, op.b, op.width); break;
            case PatternOp::Kind::TEXT: {
                double x = op.a.x;
                for (char ch : op.text) {
                    // Strokes are defined with y up while rows count downwards, hence the
                    // subtraction from the baseline.
                    for (const Stroke& s : digit_strokes(ch))
                        r.line({x + s.x0 * op.size, op.a.y - s.y0 * op.size},
                               {x + s.x1 * op.size, op.a.y - s.y1 * op.size}, op.size * 0.09);
                    x += 0.6 * op.size;
                }
                break;
            }
        }
    }
    // A member of a local object is not moved automatically on return, so without std::move the
    // whole raster would be copied.
    return std::move(r.cov);
}

Image CalibPattern::render() const {
    int w = 0, h = 0;
    std::vector<float> cov = render_coverage(w, h);
    Image img = Image::blank(w, h);
    for (size_t i = 0; i < cov.size(); ++i) {
        // Rounds to the nearest level, so half coverage, 127.5, becomes 128. The alpha byte stays
        // as Image::blank set it.
        auto v = static_cast<std::uint8_t>(std::lround(cov[i] * 255.0f));
        img.rgba[i * 4] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = v;
    }
    return img;
}

}  // namespace vxr

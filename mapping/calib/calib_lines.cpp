/*
 * Turns a grey still into up to two level lines through a chain of stages that each narrow the
 * evidence. The _segments method votes edge points of a shrunk picture into straight-line
 * candidates and passes each candidate plane to _measure, which locates the edge at full
 * resolution and has _fit reject its outliers. The find method then works on plane normals instead
 * of pixels: it settles the horizontal grid angle, picks the family running across the view, and
 * looks for one direction its edges share. If no pair of edges proposes such a direction, the grid
 * angle alone supplies the lines. No state is kept between calls; failures come back as a
 * LevelLines with a reason and ok still false.
 */
#include "mapping/calib/calib_lines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mapping/calib/calib_detect.h"

namespace vxr {
namespace {

constexpr double DEG = 180.0 / std::numbers::pi;
constexpr double RAD = std::numbers::pi / 180.0;

// The ray has z = 1 and is not unit length, so plane normals built from two rays must be
// normalised afterwards.
Vec3d ray_of(Vec2d p, double f, Vec2d c) { return {(p.x - c.x) / f, (p.y - c.y) / f, 1.0}; }

// Both normals must be unit length. The arcsine folds the result into 0..90 degrees, so a normal
// and its negation count as the same plane; the clamp absorbs rounding just above 1.
double plane_angle_deg(Vec3d a, Vec3d b) { return std::asin(std::clamp(length(cross(a, b)), 0.0, 1.0)) * DEG; }

// Perpendicular distance from p to the infinite line through a and b.
double line_distance(Vec2d p, Vec2d a, Vec2d b) {
    Vec2d d = b - a;
    double l = length(d);
    // When a and b coincide there is no line direction, so the distance to that single point is
    // used instead of dividing by zero.
    return l > 0.0 ? std::fabs(cross(d, p - a)) / l : length((p - a));
}

LevelLines failed(const char* reason) {
    LevelLines r;
    r.reason = reason;
    return r;
}

}  // namespace

std::vector<Vec2d> CalibLines::_scaled(const std::vector<Vec2d>& skip, double scale) {
    // Anything but exactly four corners gives an empty quad, which _segments reads as nothing to
    // skip.
    if (skip.size() != 4) return {};
    Vec2d c = (skip[0] + skip[1] + skip[2] + skip[3]) / 4.0;
    std::vector<Vec2d> out;
    for (Vec2d p : skip) out.push_back((c + (p - c) * 1.08) / scale);
    return out;
}

std::optional<std::pair<double, double>> CalibLines::_row_span(const std::vector<Vec2d>& quad, double y) {
    std::optional<std::pair<double, double>> span;
    for (size_t i = 0; i < quad.size(); ++i) {
        Vec2d p = quad[i], q = quad[(i + 1) % quad.size()];
        // The half-open test counts a corner lying exactly on y once for an edge passing through
        // it, and it never accepts a horizontal edge, so the division by q.y - p.y below cannot be
        // by zero.
        bool crosses = (p.y <= y && q.y > y) || (q.y <= y && p.y > y);
        if (!crosses) continue;
        double x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
        if (!span)
            span = std::make_pair(x, x);
        else
            span = std::make_pair(std::min(span->first, x), std::max(span->second, x));
    }
    return span;
}

std::optional<CalibLines::LineFit> CalibLines::_fit(const std::vector<Sample>& samples) {
    std::vector<Sample> kept = samples;
    LineFit line;
    bool have = false;
    // Alternates a least-squares fit with dropping samples far from it, stopping early once a pass
    // drops nothing. More than half the samples survive each pass, because the limit is at least
    // twice the median residual.
    for (int pass = 0; pass < 6; ++pass) {
        if (kept.size() < 8) return std::nullopt;
        double n = static_cast<double>(kept.size()), su = 0, sv = 0, suu = 0, suv = 0;
        for (const Sample& s : kept) {
            su += s.u;
            sv += s.v;
            suu += s.u * s.u;
            suv += s.u * s.v;
        }
        double den = n * suu - su * su;
        // The denominator grows with the spread of u. Samples sharing one u would leave the slope
        // undetermined.
        if (std::fabs(den) < 1e-9) return std::nullopt;
        line.k = (n * suv - su * sv) / den;
        line.o = (sv - line.k * su) / n;
        have = true;
        std::vector<double> res;
        for (const Sample& s : kept) res.push_back(std::fabs(s.v - (line.o + line.k * s.u)));
        std::vector<double> sorted = res;
        std::sort(sorted.begin(), sorted.end());
        // The 0.6 px floor stops a very good fit from shedding sound samples: a median of 0.1
        // gives a limit of 0.6 rather than 0.2, while a median of 0.5 gives 1.0.
        double limit = std::max(0.6, 2.0 * sorted[sorted.size() / 2]);
        std::vector<Sample> next;
        for (size_t i = 0; i < kept.size(); ++i)
            if (res[i] <= limit) next.push_back(kept[i]);
        bool dropped = next.size() != kept.size();
        kept = std::move(next);
        if (!dropped) break;
    }
    if (!have || kept.empty()) return std::nullopt;
    // Error and extent come from the surviving samples alone, so a rejected outlier neither raises
    // rms nor stretches the segment.
    double ss = 0.0;
    line.u0 = kept.front().u;
    line.u1 = kept.front().u;
    for (const Sample& s : kept) {
        double r = s.v - (line.o + line.k * s.u);
        ss += r * r;
        line.u0 = std::min(line.u0, s.u);
        line.u1 = std::max(line.u1, s.u);
    }
    line.n = static_cast<int>(kept.size());
    line.rms = std::sqrt(ss / kept.size());
    return line;
}

std::optional<EdgeSegment> CalibLines::_measure(const GreyImage& grey, Vec3d m, double f, Vec2d c) {
    // Writes the plane as A x + B y + C = 0 in camera px by substituting ray_of into dot(m, ray) =
    // 0.
    const double A = m.x / f, B = m.y / f, C = m.z - (m.x * c.x + m.y * c.y) / f;
    // Walks along the picture axis the line is closer to. The slope then stays within 1 in size
    // and v_of divides by the larger coefficient; for a nearly horizontal line u is x and v is y.
    const bool along_x = std::fabs(B) >= std::fabs(A);
    const int ext_u = along_x ? grey.w : grey.h;
    const int ext_v = along_x ? grey.h : grey.w;
    // The line in camera px, v as a function of u.
    auto v_of = [&](double u) { return along_x ? -C / B - (A / B) * u : -C / A - (B / A) * u; };
    auto P = [&](int u, int v) { return static_cast<int>(along_x ? grey.at(u, v) : grey.at(v, u)); };
    // Cross-line gradient centred on v: two pixels after it minus two before, leaving out v
    // itself. Positive means the picture brightens towards larger v.
    auto G = [&](int u, int v) { return (P(u, v + 1) + P(u, v + 2)) - (P(u, v - 1) + P(u, v - 2)); };

    // Samples are kept in camera px: pixel index i has its centre at i + 0.5.
    std::vector<Sample> polar[2];  // rising, falling
    for (int u = 4; u <= ext_u - 5; u += REFINE_STEP) {
        int vc = static_cast<int>(std::lround(v_of(u + 0.5) - 0.5));
        // The margin of 10 is REFINE_REACH (7) plus the 3 px that the peak interpolation reads
        // beyond the best position. Raising the reach means raising this margin too, or pixels
        // outside the picture would be read.
        if (!(vc >= 10 && vc + 10 < ext_v)) continue;
        // Starting one below the threshold means a gradient must reach REFINE_GRAD to register; -1
        // marks a polarity with no find at this position.
        int best_hi = REFINE_GRAD - 1, at_hi = -1, best_lo = -(REFINE_GRAD - 1), at_lo = -1;
        for (int v = vc - REFINE_REACH; v <= vc + REFINE_REACH; ++v) {
            int g = G(u, v);
            if (g > best_hi) {
                best_hi = g;
                at_hi = v;
            }
            if (g < best_lo) {
                best_lo = g;
                at_lo = v;
            }
        }
        int at[2] = {at_hi, at_lo};
        for (int p = 0; p < 2; ++p) {
            int v = at[p];
            if (v < 0) continue;
            // g0, g1 and g2 are the gradient at v - 1, v and v + 1, and the peak of the parabola
            // through them gives the sub-pixel shift. For 30, 40 and 38 the denominator is -12 and
            // the shift 0.5 * -8 / -12 = 0.33 px towards the larger neighbour.
            double g0 = (P(u, v) + P(u, v + 1)) - (P(u, v - 2) + P(u, v - 3));
            double g1 = G(u, v);
            double g2 = (P(u, v + 2) + P(u, v + 3)) - (P(u, v) + P(u, v - 1));
            double den = g0 - 2.0 * g1 + g2;
            double d = std::fabs(den) > 0.000001 ? 0.5 * (g0 - g2) / den : 0.0;
            // The clamp matters when the best value sits at the end of the scan, where it need not
            // be a true peak and the parabola could point far away.
            polar[p].push_back({u + 0.5, v + std::clamp(d, -1.0, 1.0) + 0.5});
        }
    }

    std::optional<LineFit> best;
    // Rising and falling edges are fitted apart, so the two sides of a thin strip are not averaged
    // into a line down its middle. The fit with more samples wins.
    for (auto& samples : polar) {
        if (samples.empty()) continue;
        size_t run_start = 0, best_start = 0, best_len = 0;
        // Looks for the run with the most samples between gaps wider than RUN_GAP. The index goes
        // one past the end so that the last run is closed as well.
        for (size_t i = 1; i <= samples.size(); ++i) {
            if (i == samples.size() || samples[i].u - samples[i - 1].u > RUN_GAP) {
                if (i - run_start > best_len) {
                    best_len = i - run_start;
                    best_start = run_start;
                }
                run_start = i;
            }
        }
        if (best_len < 8) continue;
        std::vector<Sample> run(samples.begin() + best_start, samples.begin() + best_start + best_len);
        auto fit = _fit(run);
        if (!fit) continue;
        double span = fit->u1 - fit->u0;
        double length = span * std::sqrt(1.0 + fit->k * fit->k);
        // The 2.0 matches REFINE_STEP, turning a sample count into px covered. A span of 200 px
        // needs at least 60 kept samples to reach the 0.6 fill.
        if (length < MIN_LINE_PX || fit->rms > MAX_LINE_RMS || fit->n * 2.0 < MIN_FILL * span) continue;
        if (!best || fit->n > best->n) best = fit;
    }
    if (!best) return std::nullopt;
    EdgeSegment s;
    Vec2d e0{best->u0, best->o + best->k * best->u0}, e1{best->u1, best->o + best->k * best->u1};
    // For a steep line u was y, so the coordinates are swapped back to picture order here.
    s.a = along_x ? e0 : Vec2d{e0.y, e0.x};
    s.b = along_x ? e1 : Vec2d{e1.y, e1.x};
    // The normal is rebuilt from the fitted ends, since the plane passed in is just as coarse as
    // the Hough cell it came from.
    s.m = normalized(cross(ray_of(s.a, f, c), ray_of(s.b, f, c)));
    s.len = (best->u1 - best->u0) * std::sqrt(1.0 + best->k * best->k);
    s.rms = best->rms;
    return s;
}

std::vector<EdgeSegment> CalibLines::_segments(const GreyImage& grey, double f, Vec2d c, Vec3d g,
                                               const std::vector<Vec2d>& skip) {
    GreyImage q = grey;
    for (int i = 0; i < SHRINKS; ++i) q = CalibDetect::_halve(q);
    const int cw = q.w, ch = q.h;
    // The central differences below need at least one pixel with neighbours on all sides.
    if (cw < 3 || ch < 3) return {};
    const double scale = static_cast<double>(grey.w) / cw;
    const std::vector<Vec2d> quad = _scaled(skip, scale);
    const Vec2d half{grey.w / 2.0, grey.h / 2.0};

    struct EdgePoint {
        Vec2d pos;  // full px, relative to the picture's centre
        int angle;  // gradient direction, whole degrees 0..179
    };
    std::vector<EdgePoint> points;
    const int min_sq = EDGE_MIN * EDGE_MIN;
    for (int y = 1; y <= ch - 2; ++y) {
        auto span = quad.empty() ? std::nullopt : _row_span(quad, y + 0.5);
        for (int x = 1; x <= cw - 2; ++x) {
            if (span && x >= span->first && x <= span->second) continue;
            int gx = q.at(x + 1, y) - q.at(x - 1, y), gy = q.at(x, y + 1) - q.at(x, y - 1);
            int sq = gx * gx + gy * gy;
            if (sq < min_sq) continue;
            Vec2d full{(x + 0.5) * scale, (y + 0.5) * scale};
            Vec3d r0 = ray_of(full, f, c);
            // The edge runs at right angles to the gradient, along (-gy, gx). A second ray 0.05
            // away in that direction gives the plane of this small piece of edge, whatever its
            // contrast.
            double s = 0.05 / std::sqrt(static_cast<double>(sq));
            Vec3d r1{r0.x - gy * s, r0.y + gx * s, 1.0};
            Vec3d n = normalized(cross(r0, r1));
            // The plane of an upright edge contains gravity, so its normal is nearly perpendicular
            // to g. Such points are dropped before they can vote.
            if (std::fabs(dot(n, g)) < MAX_UPRIGHT) continue;
            // Folding to 0..179 lets both polarities of an edge vote together: -30 degrees becomes
            // 150.
            long a = std::lround(std::atan2(static_cast<double>(gy), static_cast<double>(gx)) * DEG);
            points.push_back({full - half, static_cast<int>(((a % 180) + 180) % 180)});
        }
    }
    if (static_cast<int>(points.size()) < HOUGH_MIN) return {};

    // Half the diagonal plus a margin is the largest distance a point can have from the picture's
    // centre, so adding it keeps the bin index from going negative.
    const double reach = length(half) + 4.0;
    const int bins = static_cast<int>(2.0 * reach / HOUGH_RHO_PX) + 1;
    std::vector<int> acc(static_cast<size_t>(180) * bins, 0);
    double cosd[180], sind[180];
    for (int a = 0; a < 180; ++a) {
        cosd[a] = std::cos(a * RAD);
        sind[a] = std::sin(a * RAD);
    }
    // Thins the points evenly when there are more than MAX_EDGES: 18000 points give a stride of 2,
    // so every second one votes. The vote floor below shrinks by the same factor, but not under 5.
    const double stride = std::max(static_cast<double>(points.size()) / MAX_EDGES, 1.0);
    for (double k = 0.0;; k += 1.0) {
        size_t i = static_cast<size_t>(k * stride);
        if (i >= points.size()) break;
        const EdgePoint& p = points[i];
        // Spreads each vote over neighbouring angles, because a gradient taken from a few pixels
        // gives a rough direction. The distance is recomputed for each angle.
        for (int d = -HOUGH_SPREAD_DEG; d <= HOUGH_SPREAD_DEG; ++d) {
            int a = ((p.angle + d) % 180 + 180) % 180;
            int r = static_cast<int>((p.pos.x * cosd[a] + p.pos.y * sind[a] + reach) / HOUGH_RHO_PX);
            if (r >= 0 && r < bins) ++acc[static_cast<size_t>(a) * bins + r];
        }
    }
    const int floor_votes = std::max(static_cast<int>(HOUGH_MIN / stride), 5);
    struct Cell {
        int votes, a, r;
    };
    std::vector<Cell> cells;
    for (int a = 0; a < 180; ++a)
        for (int r = 0; r < bins; ++r) {
            int v = acc[static_cast<size_t>(a) * bins + r];
            if (v >= floor_votes) cells.push_back({v, a, r});
        }
    // Strongest cells first. The stable sort keeps equal cells in angle and distance order, so the
    // same picture gives the same candidates.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& x, const Cell& y) { return x.votes > y.votes; });

    std::vector<Cell> picked;
    std::vector<EdgeSegment> kept;
    for (const Cell& cell : cells) {
        if (static_cast<int>(picked.size()) >= CANDIDATES) break;
        bool near = std::any_of(picked.begin(), picked.end(), [&](const Cell& p) {
            int da = std::abs(p.a - cell.a);
            return std::min(da, 180 - da) <= 3 && std::abs(p.r - cell.r) <= 3;
        });
        if (near) continue;
        // Recorded before measuring, so a candidate that fails still suppresses its neighbours and
        // uses up one of the CANDIDATES.
        picked.push_back(cell);
        Vec2d n{cosd[cell.a], sind[cell.a]};
        // Takes the middle of the bin, then moves the distance from the picture's centre to the
        // optical centre c, which may differ. The plane's dot product with ray_of is zero exactly
        // on that line.
        double rho = (cell.r + 0.5) * HOUGH_RHO_PX - reach;
        double offset = dot(n, half - c) + rho;
        Vec3d plane = normalized(Vec3d{n.x * f, n.y * f, -offset});
        auto seg = _measure(grey, plane, f, c);
        if (!seg) continue;
        // Different cells can settle on the same edge once refined. The test uses the infinite
        // line, so another piece further along a kept edge is dropped too.
        bool twin = std::any_of(kept.begin(), kept.end(), [&](const EdgeSegment& k) {
            return line_distance(seg->a, k.a, k.b) < 3.0 && line_distance(seg->b, k.a, k.b) < 3.0;
        });
        if (!twin) kept.push_back(*seg);
    }
    return kept;
}

LevelLines CalibLines::find(const Image& img, Vec3d gravity, double focal, Vec2d centre,
                            const std::vector<Vec2d>& skip) {
    if (img.empty() || !(focal > 0.0)) return failed(NO_PICTURE);
    return find(CalibDetect::_luma(img), gravity, focal, centre, skip);
}

LevelLines CalibLines::find(const GreyImage& grey, Vec3d gravity, double focal, Vec2d centre,
                            const std::vector<Vec2d>& skip) {
    // Written as a negated comparison so that a NaN focal length is refused too; the gravity test
    // does the same.
    if (grey.empty() || !(focal > 0.0)) return failed(NO_PICTURE);
    if (!(length(gravity) >= 0.5)) return failed(NO_GRAVITY);
    const Vec3d g = normalized(gravity);
    const double f = focal;
    const int w = grey.w, h = grey.h;

    // Picks a helper axis that is not nearly parallel to gravity, so the projection below cannot
    // collapse. e1 and e2 then span the horizontal plane in which azimuths are measured.
    Vec3d axis = std::fabs(g.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 0, 1};
    const Vec3d e1 = normalized((axis - g * dot(g, axis)));
    const Vec3d e2 = cross(g, e1);
    auto azimuth_of = [&](Vec3d d) { return std::atan2(dot(d, e2), dot(d, e1)) * DEG; };

    struct Level {
        EdgeSegment s;
        double runs, weight;
        int family = -1;
    };
    std::vector<Level> level;
    for (const EdgeSegment& s : _segments(grey, f, centre, g, skip)) {
        // The one horizontal direction lying in the edge's plane, which is the edge's own
        // direction if the edge is level. Its length falls to zero as the plane itself becomes
        // level, where that direction is no longer defined.
        Vec3d sd = cross(s.m, g);
        if (std::fabs(dot(s.m, g)) < MAX_UPRIGHT || length(sd) < MIN_TILT) continue;
        level.push_back({s, mod_pos(azimuth_of(sd), 180.0), s.len * length(sd) / std::max(s.rms, 0.05)});
    }
    if (level.empty()) return failed(NO_LEVEL_EDGES);

    double hist[90] = {};
    // The two families are 90 degrees apart, so folding to 90 makes them reinforce the same bin.
    for (const Level& l : level) hist[static_cast<int>(mod_pos(l.runs, 90.0)) % 90] += l.weight;
    int best_bin = 0;
    double best_val = -1.0;
    for (int b = 0; b < 90; ++b) {
        double v = 0.0;
        // Smooths with weights 1, 2, 3, 2, 1 and wraps round, so a peak split across bins 89 and 0
        // still counts as one.
        for (int k = -2; k <= 2; ++k) v += hist[((b + k) % 90 + 90) % 90] * (3 - std::abs(k));
        if (v > best_val) {
            best_val = v;
            best_bin = b;
        }
    }
    double theta = best_bin + 0.5;

    // The second pass sorts the edges again using the improved angle, which can take in or drop
    // edges near the tolerance.
    for (int pass = 0; pass < 2; ++pass) {
        struct Offset {
            double off, weight;
        };
        std::vector<Offset> offsets;
        double total = 0.0;
        for (Level& l : level) {
            l.family = -1;
            // Signed distance to the nearest grid direction. With theta 20.5 and an edge at 112,
            // dev is 1.5 and the family is (112 - 20.5 - 1.5) / 90 = 1.
            double dev = mod_pos(l.runs - theta + 45.0, 90.0) - 45.0;
            if (std::fabs(dev) > GRID_TOL_DEG) continue;
            l.family = static_cast<int>(mod_pos(std::round((l.runs - theta - dev) / 90.0), 2.0));
            Vec3d ld = cross(l.s.m, g);
            double off = mod_pos(azimuth_of(ld) - 90.0 * l.family - theta + 90.0, 180.0) - 90.0;
            double wgt = l.s.len * length(ld) / std::max(l.s.rms, 0.05);
            offsets.push_back({off, wgt});
            total += wgt;
        }
        double turn = 0.0;
        if (!offsets.empty()) {
            std::stable_sort(offsets.begin(), offsets.end(), [](const Offset& a, const Offset& b) { return a.off < b.off; });
            double run = 0.0;
            for (const Offset& o : offsets) {
                run += o.weight;
                // Weighted median of the offsets: unlike a mean, it is hardly moved by a few stray
                // edges.
                if (run >= total / 2.0) {
                    turn = o.off;
                    break;
                }
            }
        }
        theta += turn;
    }

    LevelLines out;
    Vec3d grid_dir[2];
    for (int fam = 0; fam < 2; ++fam)
        grid_dir[fam] = e1 * std::cos((theta + 90.0 * fam) * RAD) + e2 * std::sin((theta + 90.0 * fam) * RAD);
    // The family with the smaller depth component runs more across the view, so it is taken as the
    // faced wall's. A near tie is reported through ambiguous and does not stop the search.
    const int faced = std::fabs(grid_dir[1].z) < std::fabs(grid_dir[0].z) ? 1 : 0;
    out.ambiguous = std::fabs(std::fabs(grid_dir[0].z) - std::fabs(grid_dir[1].z)) < AMBIGUOUS;
    std::vector<const Level*> own, both;
    for (const Level& l : level) {
        if (l.family < 0) continue;
        both.push_back(&l);
        if (l.family == faced)
            own.push_back(&l);
        else
            ++out.other;
    }

    double spread = 0.0;
    for (size_t i = 0; i < both.size(); ++i)
        for (size_t j = 0; j < i; ++j) spread = std::max(spread, plane_angle_deg(both[i]->s.m, both[j]->s.m));
    // Edges that lie almost in one plane through the camera cannot confirm a grid. Both families
    // count here, at half the usual spread.
    if (both.size() < 2 || spread < MIN_SPREAD_DEG / 2.0) {
        LevelLines r = failed(NOT_ENOUGH);
        r.other = out.other;
        r.ambiguous = out.ambiguous;
        return r;
    }

    auto wk = [](const Level* l) { return l->s.len / std::max(l->s.rms, 0.05); };
    // Pairs of faced-wall edges propose the direction where their planes meet, and edges within
    // AGREE_DEG of it lend their weight. The heaviest support wins. A proposing pair supports
    // itself, so agreed is either empty or holds two or more edges.
    std::vector<const Level*> agreed;
    double best_total = -1.0;
    for (size_t i = 0; i < own.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            if (plane_angle_deg(own[i]->s.m, own[j]->s.m) < MIN_SPREAD_DEG) continue;
            Vec3d prop = normalized(cross(own[i]->s.m, own[j]->s.m));
            // The sine of the angle above or below level, so a proposal more than
            // MAX_OFF_LEVEL_DEG from horizontal is dropped.
            if (std::fabs(dot(prop, g)) > std::sin(MAX_OFF_LEVEL_DEG * RAD)) continue;
            std::vector<const Level*> support;
            double total = 0.0;
            for (const Level* k : own)
                if (std::fabs(dot(k->s.m, prop)) <= std::sin(AGREE_DEG * RAD)) {
                    support.push_back(k);
                    total += wk(k);
                }
            if (total > best_total) {
                best_total = total;
                agreed = std::move(support);
            }
        }

    Vec3d meet;
    const Level* first = nullptr;
    const Level* second = nullptr;
    double best_score = -1.0;
    for (size_t i = 0; i < agreed.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            double angle = plane_angle_deg(agreed[i]->s.m, agreed[j]->s.m);
            if (angle < MIN_SPREAD_DEG) continue;
            Vec3d across = cross(agreed[i]->s.m, agreed[j]->s.m);
            // The sign of a cross product depends on the order of the pair. Flipping it to match
            // the sum keeps the directions from cancelling.
            if (dot(across, meet) < 0.0) across = -across;
            double wi = wk(agreed[i]), wj = wk(agreed[j]);
            meet = meet + across * (wi * wj);
            // Favours a pair that is both far apart and well measured; the weaker edge of the two
            // limits the score.
            double score = angle * std::min(wi, wj);
            if (score > best_score) {
                best_score = score;
                first = agreed[i];
                second = agreed[j];
            }
        }
    out.found = static_cast<int>(agreed.size());
    out.azimuth = theta + 90.0 * faced;

    if (first) {
        meet = normalized(meet);
        // p and q span the small corrections at right angles to meet. The sums below form a
        // weighted least-squares problem that makes the corrected direction as perpendicular as
        // possible to gravity and to the agreed normals.
        Vec3d p = normalized(cross(meet, g));
        Vec3d q = cross(meet, p);
        double spp = 0, spq = 0, sqq = 0, sp = 0, sq = 0;
        auto add = [&](Vec3d cvec, double sigma) {
            double wgt = 1.0 / (sigma * sigma), cp = dot(cvec, p), cq = dot(cvec, q), cm = dot(cvec, meet);
            spp += wgt * cp * cp;
            spq += wgt * cp * cq;
            sqq += wgt * cq * cq;
            sp += wgt * cp * cm;
            sq += wgt * cq * cm;
        };
        add(g, GRAVITY_SIGMA_DEG);
        // Short or ragged edges count for less: rms 0.5 over 200 px gives 0.15 + 0.05 = 0.20
        // degrees, against 0.4 for gravity.
        for (const Level* k : agreed)
            add(k->s.m, LINE_SIGMA_DEG + 20.0 * std::max(k->s.rms, 0.05) / k->s.len);
        double det = spp * sqq - spq * spq;
        if (std::fabs(det) > 1e-12)
            meet = normalized((meet - p * ((sp * sqq - sq * spq) / det) - q * ((sq * spp - sp * spq) / det)));
        for (const Level* l : {first, second}) {
            Vec2d a = l->s.a, b = l->s.b, mid = (a + b) / 2.0;
            double rx = (mid.x - centre.x) / f, ry = (mid.y - centre.y) / f;
            // Picture direction from mid towards the vanishing point of meet. This form still
            // works when meet.z is zero and that point is infinitely far away.
            Vec2d dir = normalized(Vec2d{meet.x - rx * meet.z, meet.y - ry * meet.z});
            // Keeps the end points in the order of the measured edge, whichever sign meet ended up
            // with.
            if (dot(dir, b - a) < 0.0) dir = dir * -1.0;
            double half_len = length((b - a)) / 2.0;
            out.level.push_back(mid - dir * half_len);
            out.level.push_back(mid + dir * half_len);
        }
    } else {
        // No pair agreed, so lines with the grid direction are laid through the centre column at
        // 30 % and 70 % of the height, with ends at 12 % and 88 % of the width.
        Vec3d L = e1 * std::cos(out.azimuth * RAD) + e2 * std::sin(out.azimuth * RAD);
        for (double fy : {0.3, 0.7}) {
            Vec3d n = cross(L, Vec3d{0.0, (h * fy - centre.y) / f, 1.0});
            for (double fx : {0.12, 0.88}) {
                double x = w * fx;
                // n.y equals -L.x, so it vanishes when the level direction has no sideways part.
                // The line then stands upright in the picture and never reaches the wanted x.
                if (std::fabs(n.y) < 1e-9) {
                    LevelLines r = out;
                    r.level.clear();
                    r.reason = STRAIGHT_UP;
                    return r;
                }
                out.level.push_back({x, centre.y - f * (n.x * (x - centre.x) / f + n.z) / n.y});
            }
        }
        out.synthesized = true;
    }
    out.ok = true;
    return out;
}

}  // namespace vxr

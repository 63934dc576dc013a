/*
 * Fits the camera-to-output map from marker candidates of which some may be wrong. Every four seen
 * markers propose a map from their first candidates, and the proposal that the most markers agree
 * with wins. That winner is refitted on all agreeing pairs, then once more without the markers
 * judged partly hidden. Maps are solved from camera to output but tested through their inverse, so
 * the tolerance and the error are in camera px. A marker's index is the same in the candidate
 * lists, the grid points and the pairs.
 */
#include "mapping/calib/calib_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "mapping/calib/calib_pattern.h"

namespace vxr::calib {
namespace {

std::string format_reason(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// Predicts where each marker should appear in the camera and takes the nearest ok candidate within
// the tolerance, whatever its rank. A marker gives one pair at most, and the outer loop keeps the
// pairs in ascending index order.
Agreement _agreeing(const CandidateLists& cands, const std::vector<Vec2d>& grid, const CalibHomography& inv,
                    int n, const std::vector<int>& skip) {
    Agreement out;
    for (int i = 0; i < n; ++i) {
        if (contains(skip, i)) continue;
        Vec2d want = inv.apply(grid[i]);
        // A grid point beyond the map's line at infinity has no camera position, so its marker
        // can't agree.
        if (!is_finite(want)) continue;
        int taken = -1;
        double best = 0.0;
        const auto& list = cands[i];
        for (size_t k = 0; k < list.size(); ++k) {
            if (!list[k].ok) continue;
            Vec2d d = list[k].pos - want;
            double dist = std::sqrt(d.x * d.x + d.y * d.y);
            if (dist > INLIER_TOL) continue;
            if (taken < 0 || dist <= best) {  // the later of equal distances wins
                taken = static_cast<int>(k);
                best = dist;
            }
        }
        if (taken >= 0) {
            Vec2d d = list[taken].pos - want;
            out.pairs.push_back({i, taken});
            out.error += d.x * d.x + d.y * d.y;
        }
    }
    return out;
}

std::optional<Refit> _refit(const CandidateLists& cands, const std::vector<Vec2d>& grid,
                            const std::vector<GridPair>& pairs, int n, const std::vector<int>& skip) {
    std::optional<Refit> rec;
    std::vector<GridPair> current = pairs;
    // The first pass solves on the given pairs and picks partners again under the new map; the
    // second solves on that new choice. The returned pairs and error are judged against the last
    // map, so they can differ from the pairs it was solved from.
    for (int pass = 0; pass < 2; ++pass) {
        if (current.size() < 4) return std::nullopt;
        std::vector<Vec2d> src, dst;
        for (auto [i, k] : current) {
            src.push_back(cands[i][k].pos);
            dst.push_back(grid[i]);
        }
        auto h = CalibHomography::solve(src, dst);
        if (!h) return std::nullopt;
        auto inv = h->inverse();
        if (!inv) return std::nullopt;
        Agreement a = _agreeing(cands, grid, *inv, n, skip);
        // The floor of 1 avoids dividing by zero when nothing agrees. Six pairs with a summed
        // error of 24 give an rms of 2 px.
        rec = Refit{*h, *inv, a.pairs,
                    std::sqrt(a.error / static_cast<double>(std::max<size_t>(a.pairs.size(), 1)))};
        current = a.pairs;
    }
    return rec;
}

std::vector<int> hidden_discs(const std::optional<CalibHomography>& out_to_cam, Vec2d out_size,
                              const std::vector<GridPair>& pairs, const CandidateLists& cands) {
    if (!out_to_cam || pairs.size() < 3) return {};
    std::vector<double> ratios;
    for (auto [i, k] : pairs) {
        Vec2d p = CalibPattern::solo_point(out_size, i);
        Vec2d o = out_to_cam->apply(p);
        // The camera steps for one output px right and one down span a parallelogram whose area is
        // the local area scale. A map that halves both axes gives 0.25, so the disc should cover a
        // quarter of its output area.
        Vec2d ex = out_to_cam->apply(p + Vec2d{1.0, 0.0}) - o;
        Vec2d ey = out_to_cam->apply(p + Vec2d{0.0, 1.0}) - o;
        double expected = std::numbers::pi * CalibPattern::SOLO_R * CalibPattern::SOLO_R * std::fabs(cross(ex, ey));
        // A point the map cannot reach has no expected size; NaN would also break the sort below.
        if (!std::isfinite(expected)) expected = 1.0;
        ratios.push_back(cands[i][k].area / std::max(expected, 1.0));
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    // The median stands for an unhidden disc, so an overall brightness or blur effect on the areas
    // cancels out. With an even count it is the upper middle value. Ratios 0.5, 0.95 and 1.0 give
    // a limit of 0.72 * 0.95 = 0.684, so the first disc is hidden.
    double median = sorted[sorted.size() / 2];
    std::vector<int> hidden;
    for (size_t p = 0; p < pairs.size(); ++p)
        if (ratios[p] < HIDDEN_RATIO * median) hidden.push_back(pairs[p].first);
    return hidden;
}

GridFit fit_grid(const CandidateLists& cands, Vec2d out_size) {
    GridFit fit;
    const std::vector<Vec2d> grid = CalibPattern::grid_points(out_size);
    const int n = std::min(static_cast<int>(cands.size()), 9);
    std::vector<int> seen;
    // Only the first candidate decides whether a marker is seen, though the agreement test may
    // later take a lower-ranked one.
    for (int i = 0; i < n; ++i)
        if (!cands[i].empty() && cands[i][0].ok) seen.push_back(i);
    fit.seen = static_cast<int>(seen.size());
    if (fit.seen < MIN_GRID) {
        fit.reason = format_reason("ONLY %d OF %d MARKERS SEEN — ARE THEY ALL IN THE SHOT?", fit.seen, n);
        return fit;
    }
    const char* disagree = "THE MARKERS DO NOT AGREE WITH EACH OTHER — IS THE SURFACE FLAT?";

    std::optional<Agreement> best;
    const size_t s = seen.size();
    // The rising indices visit each set of four once; nine seen markers make 126 sets. Sets that
    // give no usable map, such as those with three points in a line, are passed over.
    for (size_t a = 0; a < s; ++a)
        for (size_t b = a + 1; b < s; ++b)
            for (size_t c = b + 1; c < s; ++c)
                for (size_t d = c + 1; d < s; ++d) {
                    std::vector<Vec2d> src, dst;
                    for (size_t q : {a, b, c, d}) {
                        src.push_back(cands[seen[q]][0].pos);
                        dst.push_back(grid[seen[q]]);
                    }
                    auto h = CalibHomography::solve(src, dst);
                    if (!h) continue;
                    auto inv = h->inverse();
                    if (!inv) continue;
                    Agreement score = _agreeing(cands, grid, *inv, n);
                    // More agreeing markers win, and the smaller error decides only between equal
                    // counts. On a full tie the earlier set stays.
                    if (!best || score.pairs.size() > best->pairs.size() ||
                        (score.pairs.size() == best->pairs.size() && score.error < best->error))
                        best = std::move(score);
                }
    if (!best || best->pairs.size() < 4) {
        fit.reason = disagree;
        return fit;
    }

    std::optional<Refit> refit = _refit(cands, grid, best->pairs, n);
    if (refit) {
        // The inverse is passed because the size check needs the output-to-camera direction.
        fit.hidden = hidden_discs(refit->inv, out_size, refit->pairs, cands);
        if (!fit.hidden.empty()) {
            std::vector<GridPair> kept;
            for (const GridPair& p : refit->pairs)
                if (!contains(fit.hidden, p.first)) kept.push_back(p);
            // The hidden markers are also passed as the skip list; otherwise the refit would find
            // them again within the tolerance and take them back.
            if (auto again = _refit(cands, grid, kept, n, fit.hidden)) refit = std::move(again);
        }
    }
    if (!refit) {
        fit.reason = disagree;
        return fit;
    }
    // The result is filled in before the last test, so a refused fit can still carry a map and its
    // markers; callers must look at ok.
    for (auto [i, k] : refit->pairs) {
        fit.used.push_back(i);
        fit.ranks.push_back(k);
    }
    fit.h = refit->h;
    fit.inv = refit->inv;
    fit.rms = refit->rms;

    bool col0 = false, col2 = false, row0 = false, row2 = false;
    // Markers are numbered row by row, three to a row: index 7 is column 1, row 2. Both outer
    // columns and both outer rows must be present, so six markers filling only the top two rows
    // are refused, as the map would be a guess below them.
    for (int i : fit.used) {
        col0 |= i % 3 == 0;
        col2 |= i % 3 == 2;
        row0 |= i / 3 == 0;
        row2 |= i / 3 == 2;
    }
    if (static_cast<int>(fit.used.size()) < MIN_GRID || !(col0 && col2 && row0 && row2)) {
        fit.reason = format_reason("ONLY %d OF %d MARKERS AGREE — IS THE SURFACE FLAT? IS SOMETHING IN THE WAY?",
                                   static_cast<int>(fit.used.size()), n);
        return fit;
    }
    fit.ok = true;
    return fit;
}

// Compares every ok pair across the two lists, so one candidate that stayed in place is enough for
// a small result.
double moved_by(const std::vector<DiscCandidate>& first, const std::vector<DiscCandidate>& again) {
    double best = -1.0;
    for (const DiscCandidate& a : first) {
        if (!a.ok) continue;
        for (const DiscCandidate& b : again) {
            if (!b.ok) continue;
            double d = length((a.pos - b.pos));
            if (best < 0.0 || d < best) best = d;
        }
    }
    return best;
}

}  // namespace vxr::calib

/*
 * Solves, applies and inverts projective maps between two planes. The solve normalises both point
 * sets, sets up two linear equations per pair with the last matrix entry fixed at 1, eliminates,
 * and then undoes the normalisation. A map is its matrix together with the sign of w on the side
 * holding its points; apply refuses points on the other side, and inverse works out the sign for
 * the opposite direction.
 */
#include "mapping/calib/calib_homography.h"

#include <cmath>
#include <utility>

#include "core/config_file.h"

namespace vxr {
namespace {

using Mat3 = std::array<double, 9>;

// Matrices are row-major, and the product applies b first, then a.
Mat3 mul3(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

// Centroid to the origin, mean distance to sqrt(2); nullopt when the points have no spread.
std::optional<Mat3> normaliser(const std::vector<Vec2d>& pts) {
    Vec2d c;
    for (const Vec2d& p : pts) c = c + p;
    c = c / static_cast<double>(pts.size());
    double mean = 0.0;
    for (const Vec2d& p : pts) mean += length((p - c));
    mean /= static_cast<double>(pts.size());
    if (mean < CalibHomography::PIVOT_EPS) return std::nullopt;
    // Brings both point sets to a similar size, so the pivot limit means much the same for any
    // resolution. The corners of a 300 by 400 rectangle all lie 250 from the centre, which gives s
    // = 0.00566.
    double s = std::sqrt(2.0) / mean;
    return Mat3{s, 0.0, -s * c.x, 0.0, s, -s * c.y, 0.0, 0.0, 1.0};
}

Vec2d transform(const Mat3& t, Vec2d p) {
    // Normalisers are affine, so w is 1.
    return {t[0] * p.x + t[1] * p.y + t[2], t[3] * p.x + t[4] * p.y + t[5]};
}

// Gaussian elimination with partial pivoting on an 8x8 system; false when a pivot is too small.
bool eliminate(std::array<std::array<double, 8>, 8>& a, std::array<double, 8>& b, std::array<double, 8>& x) {
    // Works in place: a and b are overwritten, so callers can't use them afterwards. Swapping in
    // the largest entry of the column keeps the factors at 1 or below and limits rounding errors.
    for (int col = 0; col < 8; ++col) {
        int piv = col;
        double best = std::fabs(a[col][col]);
        for (int r = col + 1; r < 8; ++r) {
            if (std::fabs(a[r][col]) > best) {
                best = std::fabs(a[r][col]);
                piv = r;
            }
        }
        if (best < CalibHomography::PIVOT_EPS) return false;
        if (piv != col) {
            std::swap(a[piv], a[col]);
            std::swap(b[piv], b[col]);
        }
        for (int r = col + 1; r < 8; ++r) {
            double f = a[r][col] / a[col][col];
            if (f == 0.0) continue;
            for (int k = col; k < 8; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    // Solves from the last unknown upwards, since each row needs the ones after it. The pivots
    // were checked above, so no division is by zero.
    for (int r = 7; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < 8; ++k) s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return true;
}

}  // namespace

std::optional<std::array<double, 9>> invert3(const std::array<double, 9>& a) {
    std::array<double, 9> adj{
        a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
        a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
        a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    // The adjugate is already transposed, so its entries 0, 3 and 6 are the cofactors of the first
    // row of a.
    double det = a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6];
    if (std::fabs(det) < 1e-300) return std::nullopt;
    for (double& v : adj) v /= det;
    return adj;
}

std::optional<CalibHomography> CalibHomography::solve(const std::vector<Vec2d>& src,
                                                      const std::vector<Vec2d>& dst) {
    if (src.size() < 4 || src.size() != dst.size()) return std::nullopt;
    auto ts = normaliser(src);
    auto td = normaliser(dst);
    if (!ts || !td) return std::nullopt;

    std::array<std::array<double, 8>, 8> a{};
    std::array<double, 8> b{};
    auto rows_of = [&](size_t i, std::array<double, 8>& r0, double& b0, std::array<double, 8>& r1,
                       double& b1) {
        Vec2d s = transform(*ts, src[i]);
        Vec2d d = transform(*td, dst[i]);
        // Each row is the projective equation multiplied out by w: h0 * x + h1 * y + h2 = X * (h6
        // * x + h7 * y + 1), with the unknowns moved to the left. The second row does the same for
        // Y.
        r0 = {s.x, s.y, 1.0, 0.0, 0.0, 0.0, -s.x * d.x, -s.y * d.x};
        b0 = d.x;
        r1 = {0.0, 0.0, 0.0, s.x, s.y, 1.0, -s.x * d.y, -s.y * d.y};
        b1 = d.y;
    };
    // Four pairs give eight equations for eight unknowns, which are solved directly.
    if (src.size() == 4) {
        for (size_t i = 0; i < 4; ++i) rows_of(i, a[2 * i], b[2 * i], a[2 * i + 1], b[2 * i + 1]);
    } else {
        // More pairs are folded into the normal equations, the transposed rows times themselves,
        // so nine pairs with 18 equations still make an 8x8 system.
        for (size_t i = 0; i < src.size(); ++i) {
            std::array<double, 8> r[2];
            double rb[2];
            rows_of(i, r[0], rb[0], r[1], rb[1]);
            for (int e = 0; e < 2; ++e)
                for (int p = 0; p < 8; ++p) {
                    for (int q = 0; q < 8; ++q) a[p][q] += r[e][p] * r[e][q];
                    b[p] += r[e][p] * rb[e];
                }
        }
    }
    std::array<double, 8> h{};
    if (!eliminate(a, b, h)) return std::nullopt;

    Mat3 hn{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1.0};
    auto td_inv = invert3(*td);
    if (!td_inv) return std::nullopt;
    // Read from the right: normalise the source point, map it, then undo the destination's
    // normalisation.
    Mat3 full = mul3(mul3(*td_inv, hn), *ts);
    // This entry is w at the source origin. It can't be scaled to 1 when the origin lies on the
    // line at infinity.
    if (std::fabs(full[8]) < W_EPS) return std::nullopt;
    double d8 = full[8];
    for (double& v : full) v /= d8;
    full[8] = 1.0;

    // Every source point must sit on one side of the line at infinity, clear of it.
    auto w_at = [&](Vec2d p) { return full[6] * p.x + full[7] * p.y + full[8]; };
    double w0 = w_at(src[0]);
    if (std::fabs(w0) < W_EPS) return std::nullopt;
    double sign = w0 > 0.0 ? 1.0 : -1.0;
    // With w = 1 - 0.01 * x, points at x 50 and 150 give 0.5 and -0.5 and the map is refused.
    // Points at 150 and 200 both give negative values, so that map is kept with sign -1.
    for (const Vec2d& p : src) {
        double w = w_at(p);
        if (std::fabs(w) < W_EPS || (w > 0.0 ? 1.0 : -1.0) != sign) return std::nullopt;
    }
    CalibHomography out;
    out.m = full;
    out._w_sign = sign;
    return out;
}

Vec2d CalibHomography::apply(Vec2d p) const {
    double w = m[6] * p.x + m[7] * p.y + m[8];
    // The negated comparison also catches NaN, which fails every comparison and so ends up as the
    // infinite point.
    if (!(w * _w_sign >= W_EPS)) return infinite_point();
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

std::optional<CalibHomography> CalibHomography::inverse() const {
    auto inv = invert3(m);
    if (!inv) return std::nullopt;
    double e8 = (*inv)[8];
    // The scaling below divides by this entry, and the negated form refuses NaN as well.
    if (!(std::fabs(e8) >= W_EPS)) return std::nullopt;
    CalibHomography out;
    for (int i = 0; i < 9; ++i) out.m[i] = (*inv)[i] / e8;
    out.m[8] = 1.0;
    // Scaling by 1/e8 turns w at the mapped points into 1 / (w * e8).
    out._w_sign = e8 > 0.0 ? _w_sign : -_w_sign;
    return out;
}

void CalibHomography::save_to(SectionedConfigFile& cfg, const std::string& section) const {
    // Only the matrix is written, not the sign of w; whoever reloads it through from_matrix has to
    // supply a sign of -1 separately.
    cfg.set(section, "m", std::vector<double>(m.begin(), m.end()));
}

CalibHomography CalibHomography::from_matrix(const std::array<double, 9>& entries, double w_sign) {
    CalibHomography out;
    out.m = entries;
    // Reduces the given value to exactly +1 or -1, which apply relies on when it compares w with
    // its limit. Zero counts as positive.
    out._w_sign = w_sign < 0.0 ? -1.0 : 1.0;
    return out;
}

}  // namespace vxr

#pragma once
// CalibHomography: a 3x3 projective map between camera px and output px.
// Does: the normalised direct linear transform (exact for 4 pairs, least squares for more), apply, inverse.
// Does not: weigh or reject outliers (the grid fit does that). Pure computation; any thread.
//
//   auto h = CalibHomography::solve(cam_points, out_points);   // std::nullopt when refused
//   if (h) { Vec2d out = h->apply(cam); if (!is_finite(out)) { /* unmappable */ } }
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "mapping/calib/calib_vec.h"

namespace vxr {
class SectionedConfigFile;
}

namespace vxr {

class CalibHomography {
public:
    static constexpr double PIVOT_EPS = 1e-10;  // smallest usable pivot and mean spread of a point set
    static constexpr double W_EPS = 1e-9;       // smallest usable w and m[8]

    // Row-major; every map made by solve or inverse has m[8] == 1 exactly.
    std::array<double, 9> m{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

    // The map taking src[i] to dst[i]; nullopt for fewer than 4 pairs, unequal lengths, degenerate points,
    // or a map that would send one of its own source points through the line at infinity.
    static std::optional<CalibHomography> solve(const std::vector<Vec2d>& src, const std::vector<Vec2d>& dst);

    // The mapped point, or infinite_point() where w is within W_EPS of 0 or has the other sign than on the
    // points the map was fitted to: such a point lies beyond the line at infinity and would come out mirrored.
    Vec2d apply(Vec2d p) const;

    // The inverse map (carrying the matching side of its line at infinity), or nullopt when singular.
    std::optional<CalibHomography> inverse() const;

    // Writes m under the key "m" of the section, an array of 9 reals (row-major, m[8] = 1).
    void save_to(SectionedConfigFile& cfg, const std::string& section) const;

    // +1 or -1: the sign of w on the side of the line at infinity that holds the fitted points.
    double w_sign() const { return _w_sign; }

    // A map from nine given entries, used as is (w positive on the mapped side).
    static CalibHomography from_matrix(const std::array<double, 9>& entries, double w_sign = 1.0);

private:
    double _w_sign = 1.0;
};

// 3x3 inverse by the adjugate; nullopt when |determinant| < 1e-300.
std::optional<std::array<double, 9>> invert3(const std::array<double, 9>& a);

}  // namespace vxr

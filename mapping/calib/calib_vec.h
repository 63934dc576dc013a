#pragma once
// Vector maths of the calibration solvers on the system's plain 2D/3D values (core/config_value.h), and
// the grey picture the detectors work on. Does: the handful of operations the solvers need, as free
// functions. Does not: allocate, throw or touch GL.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/config_value.h"

namespace vxr {

inline Vec2d operator+(Vec2d a, Vec2d b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2d operator-(Vec2d a, Vec2d b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2d operator*(Vec2d a, double s) { return {a.x * s, a.y * s}; }
inline Vec2d operator/(Vec2d a, double s) { return {a.x / s, a.y / s}; }
inline double dot(Vec2d a, Vec2d b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec2d a, Vec2d b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2d a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline bool is_finite(Vec2d a) { return std::isfinite(a.x) && std::isfinite(a.y); }
// The zero vector stays zero rather than turning into NaNs.
inline Vec2d normalized(Vec2d v) {
    double l = length(v);
    return l > 0.0 ? v / l : Vec2d{};
}
// What every refusing map or wall returns: +infinity in both components.
inline Vec2d infinite_point() {
    return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator-(Vec3d a) { return {-a.x, -a.y, -a.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3d operator/(Vec3d a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline double dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3d a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline Vec3d normalized(Vec3d v) {
    double l = length(v);
    return l > 0.0 ? v / l : Vec3d{};
}

// An 8-bit grey picture, one byte a pixel, rows top first: what the detectors work on.
struct GreyImage {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> px;  // w * h bytes

    bool empty() const { return w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h; }
    std::uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// The mathematical modulo (result in [0, m)), which std::fmod is not for negative values.
inline double mod_pos(double a, double m) {
    double r = std::fmod(a, m);
    return r < 0.0 ? r + m : r;
}

}  // namespace vxr

#pragma once
// Small value types of the calibration maths: 2D points, 3D vectors, grey pictures.
// Does: the handful of vector operations the solvers need. Does not: allocate, throw or touch GL.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vxr {

struct Vec2d {
    double x = 0.0;
    double y = 0.0;

    Vec2d operator+(Vec2d o) const { return {x + o.x, y + o.y}; }
    Vec2d operator-(Vec2d o) const { return {x - o.x, y - o.y}; }
    Vec2d operator*(double s) const { return {x * s, y * s}; }
    Vec2d operator/(double s) const { return {x / s, y / s}; }
    bool operator==(const Vec2d&) const = default;
    double dot(Vec2d o) const { return x * o.x + y * o.y; }
    double cross(Vec2d o) const { return x * o.y - y * o.x; }
    double length() const { return std::sqrt(x * x + y * y); }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    // The point that every refusing map or wall returns: +infinity in both components.
    static Vec2d infinite() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
};

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vec3d operator+(Vec3d o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(Vec3d o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3d operator/(double s) const { return {x / s, y / s, z / s}; }
    Vec3d operator-() const { return {-x, -y, -z}; }
    bool operator==(const Vec3d&) const = default;
    double dot(Vec3d o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d cross(Vec3d o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // The zero vector stays zero rather than turning into NaNs.
    Vec3d normalized() const {
        double l = length();
        return l > 0.0 ? *this / l : Vec3d{};
    }
};

inline Vec2d normalized(Vec2d v) {
    double l = v.length();
    return l > 0.0 ? v / l : Vec2d{};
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

namespace vxr {

// An axis-aligned rectangle: top-left position and size, in whatever px the caller works in.
struct Rect2d {
    Vec2d position;
    Vec2d size;
    bool operator==(const Rect2d&) const = default;
};

}  // namespace vxr

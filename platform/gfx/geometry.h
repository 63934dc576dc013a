/*
 * Provides small value types with component-wise operators and no shared state. Equality compares
 * the floats exactly, so two results of different arithmetic can be unequal though they look the
 * same.
 */
#pragma once
// Plain 2D values the drawing layer takes: points and rectangles in target pixels (y down), colours as
// floats 0..1 (straight alpha).
#include <cstdint>

namespace vxr {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    friend bool operator==(Vec4 a, Vec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
};

struct Rect2 {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    // The edge is exclusive: x = 10 with w = 5 gives 15, one past the last covered pixel.
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    friend bool operator==(const Rect2& a, const Rect2& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }
};

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    // Divides by 255, not 256, so that 255 maps to exactly 1.0.
    static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Scales the alpha already there instead of replacing it: 0.5 with an argument of 0.5 gives
    // 0.25.
    Color with_alpha(float alpha) const { return {r, g, b, a * alpha}; }
    // Used for tinting; COLOR_WHITE leaves the other colour unchanged. Nothing is clamped.
    friend Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

inline constexpr Color COLOR_BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color COLOR_WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color COLOR_TRANSPARENT{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace vxr

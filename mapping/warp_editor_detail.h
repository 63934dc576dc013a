#pragma once
// Helpers the warp editor's files share: its button looks, the inverse of its screen transform, and
// caption formatting. Internal to mapping/warp_editor*.cpp.
#include <cmath>
#include <cstdio>
#include <string>

#include "mapping/warp_slot_file.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/button.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr::warp_editor_detail {

inline constexpr Color GREEN = J6Palette::GREEN;
inline constexpr double DEG = M_PI / 180.0;

inline std::string fmt(const char* f, double a) {
    char b[96];
    std::snprintf(b, sizeof b, f, a);
    return b;
}
inline std::string fmt_i(const char* f, int a) {
    char b[160];
    std::snprintf(b, sizeof b, f, a);
    return b;
}
inline std::string fmt_ii(const char* f, int a, int c) {
    char b[96];
    std::snprintf(b, sizeof b, f, a, c);
    return b;
}

inline ButtonLook plain_look() { return j6_button_look(J6Palette::TEXT, 0.55f, 0.12f, 6); }

// On: black fill, a 2 px green border, green text; off: the plain look.
inline void toggle_look(Button* b, bool on) {
    if (!b) return;
    if (!on) {
        b->set_look(plain_look());
        return;
    }
    ButtonLook l;
    for (int s = 0; s < BUTTON_STATES; ++s) {
        l.box[s] = StyleBox::flat(J6Palette::BLACK, GREEN, 2, 6);
        l.text[s] = GREEN;
    }
    b->set_look(l);
}

inline Transform2D inverse(const Transform2D& m) {
    const float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-12f) return {};
    Transform2D r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    return r;
}

inline float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// A value typed for a position: finite and within reach of the output, else refused.
inline bool usable_position(double v, float out_extent) {
    return std::fabs(v) <= WarpSlotFile::MAX_FRACTION * std::max(1.0f, out_extent);
}

}  // namespace vxr::warp_editor_detail

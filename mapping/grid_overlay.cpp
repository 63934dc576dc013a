/*
 * Darkens the picture, then paints the grid over it, with the heavier centre lines and border on
 * top of the thin ones. All positions derive from the size passed in, so the grid fits whatever
 * picture it is given.
 */
#include "mapping/grid_overlay.h"

#include <cmath>
#include <vector>

#include "platform/gfx/canvas.h"

namespace vxr {

void GridOverlay::draw(Canvas& c, Vec2 size) const {
    if (!_visible) return;
    const float w = size.x, h = size.y;
    if (w <= 1 || h <= 1) return;
    c.draw_rect({0, 0, w, h}, COLOR_BLACK.with_alpha(0.45f));
    c.draw_line({0, 0}, {w, h}, GREEN.with_alpha(0.4f), 2);
    c.draw_line({w, 0}, {0, h}, GREEN.with_alpha(0.4f), 2);
    for (int i = 0; i <= COLS; ++i) {
        const float x = w * static_cast<float>(i) / COLS;
        c.draw_line({x, 0}, {x, h}, GREEN.with_alpha(0.8f), 2);
    }
    for (int j = 0; j <= ROWS; ++j) {
        const float y = h * static_cast<float>(j) / ROWS;
        c.draw_line({0, y}, {w, y}, GREEN.with_alpha(0.8f), 2);
    }
    c.draw_line({w / 2, 0}, {w / 2, h}, GREEN, 4);
    c.draw_line({0, h / 2}, {w, h / 2}, GREEN, 4);
    std::vector<Vec2> ring;
    // Taken from the height alone, so the ring is a true circle before the warp: radius 270 in a
    // 1920 by 1080 picture.
    const float r = h / 4;
    for (int k = 0; k < 96; ++k) {
        const double a = 2.0 * M_PI * k / 96.0;
        ring.push_back({w / 2 + r * static_cast<float>(std::cos(a)), h / 2 + r * static_cast<float>(std::sin(a))});
    }
    c.draw_polyline(ring, GREEN.with_alpha(0.8f), 2, true);
    const std::vector<Vec2> border{{0, 0}, {w, 0}, {w, h}, {0, h}};
    c.draw_polyline(border, GREEN, 4, true);
}

}  // namespace vxr

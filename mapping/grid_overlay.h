#pragma once
// GridOverlay: the test grid of the output warp, drawn inside the effect stage's picture (over the
// effect) so that it passes through the output warp and the wall shows it bent exactly as the clips.
// Hidden at start; the warp editor's GRID shows it. Nothing is drawn when a side is 1 px or less.
// Main thread.
//
//   stage.set_overlay([&grid, &stage](Canvas& c) { grid.draw(c, {stage.width(), stage.height()}); });
#include "platform/gfx/geometry.h"

namespace vxr {

class Canvas;

class GridOverlay {
public:
    static constexpr int COLS = 16;
    static constexpr int ROWS = 9;
    static constexpr Color GREEN{0.0f, 1.0f, 0.255f, 1.0f};

    void set_visible(bool on) { _visible = on; }
    bool visible() const { return _visible; }
    void draw(Canvas& canvas, Vec2 size) const;

private:
    bool _visible = false;
};

}  // namespace vxr

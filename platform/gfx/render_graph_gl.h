#pragma once
// GlRenderBackend: draws a render graph's targets with GL. For each target: a framebuffer with its colour
// texture (RGBA8) and, when clipping is enabled, a 24/8 depth-stencil renderbuffer, (re)allocated when the
// size changes; clear to the target's colour (or transparent); the canvas begun for it; its draw called.
// The screen pass draws into the window's back buffer (framebuffer 0) at the size set by the window owner.
// Main thread, context current.
#include "platform/gfx/canvas.h"
#include "platform/gfx/render_graph.h"

namespace vxr {

class GlRenderBackend final : public RenderBackend {
public:
    explicit GlRenderBackend(Canvas& canvas) : _canvas(canvas) {}

    void set_screen_size(int width, int height) { _screen_w = width; _screen_h = height; }
    void set_screen_clear_color(Color color) { _screen_clear = color; }

    bool render_target(RenderTarget& target) override;
    void render_screen(const std::function<void()>& draw) override;

    // Binds `target`'s framebuffer (allocating it) without clearing; false if it cannot be made.
    bool bind(RenderTarget& target);

private:
    Canvas& _canvas;
    int _screen_w = 0, _screen_h = 0;
    Color _screen_clear = COLOR_BLACK;
};

}  // namespace vxr

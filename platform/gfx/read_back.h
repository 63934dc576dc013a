#pragma once
// GPU read-back into an Image (RGBA8, rows top first).
// Render-target textures hold the picture's top row in texture row 0 (texture.h), which is the first row
// glReadPixels returns, so they copy straight; the window's back buffer is bottom-up and is flipped.
// Synchronous: the call waits for the GPU. Main thread, context current.
#include "platform/gfx/image.h"

namespace vxr {

class Texture;
class RenderTarget;

// An RGBA8 texture's pixels; empty (and a log line) for other formats or an unallocated texture.
Image read_back(const Texture& texture);
inline Image read_back(const RenderTarget& target);
// The bound window framebuffer's lower-left w x h, turned so row 0 is the top.
Image read_back_screen(int width, int height);

}  // namespace vxr

#include "platform/gfx/render_target.h"

inline vxr::Image vxr::read_back(const RenderTarget& target) { return read_back(*target.texture()); }

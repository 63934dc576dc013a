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
// The pixels of the 2D texture called `gl_name`, for code that knows only the GL name and the size its
// owner reports (a native component given a texture to send). GL ES 3.0 cannot ask a texture its size,
// so width x height must be the texture's own. Empty, without a log line (callers run it every frame
// and say once why it fails), for name 0, a name that is no texture, a bad size, or a texture that
// cannot be attached as a colour buffer.
Image read_back_texture_name(unsigned gl_name, int width, int height);
inline Image read_back(const RenderTarget& target);
// The bound window framebuffer's lower-left w x h, turned so row 0 is the top.
Image read_back_screen(int width, int height);

}  // namespace vxr

#include "platform/gfx/render_target.h"

inline vxr::Image vxr::read_back(const RenderTarget& target) { return read_back(*target.texture()); }

#pragma once
// GPU read-back into an Image (RGBA8, rows top first).
// Render-target textures hold the picture's top row in texture row 0 (texture.h), which is the first row
// glReadPixels returns, so they copy straight; the window's back buffer is bottom-up and is flipped.
// read_back() and its kin are synchronous: the call waits for the GPU. AsyncReadBack is not: it queues the
// copy into a pixel-pack buffer and takes the pixels a frame or two later, once a fence says the GPU is done.
// Main thread, context current.
#include "platform/gfx/gl.h"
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

// One read-back in flight: start() queues the copy of an RGBA8 texture's pixels into a buffer of its own and
// returns without waiting; done() polls the copy's fence; take() maps the buffer and gives the pixels (rows
// top first, as read_back), waiting only when the copy has not finished. The buffer is kept for the next
// start. Empty from take() when nothing was started or the texture could not be read.
//
//   AsyncReadBack rb;  rb.start(*target.texture());  ... later frames: if (rb.done()) image = rb.take();
class AsyncReadBack {
public:
    AsyncReadBack() = default;
    ~AsyncReadBack();
    AsyncReadBack(const AsyncReadBack&) = delete;
    AsyncReadBack& operator=(const AsyncReadBack&) = delete;

    bool start(const Texture& texture);  // false (and a log line) for a texture that cannot be read
    bool pending() const { return _fence != nullptr; }
    bool done() const;
    Image take();
    void cancel();

private:
    GlBuffer _buffer;
    std::size_t _capacity = 0;  // bytes the buffer holds
    GLsync _fence = nullptr;
    int _width = 0;
    int _height = 0;
};

}  // namespace vxr

#include "platform/gfx/render_target.h"

inline vxr::Image vxr::read_back(const RenderTarget& target) { return read_back(*target.texture()); }

/*
 * Copies textures back to CPU memory through a ring of pixel-pack buffers. read() first empties
 * the slot at _next, then queues a new transfer into it and advances, so with RING = 3 the fourth
 * successful read in a row returns the first one's picture. drain() walks the ring from _next,
 * where the oldest read sits, and reset() drops pending reads but keeps the buffers for reuse.
 */
#include "platform/media/recorder_capture.h"

#include <cstring>

namespace vxr {

RecorderCapture::RecorderCapture() = default;
RecorderCapture::~RecorderCapture() = default;

std::optional<CapturedFrame> RecorderCapture::_map(Slot& s) {
    if (!s.pending) return std::nullopt;
    // Cleared before the mapping, so a read is handed out at most once and a failed map loses that
    // frame instead of retrying it.
    s.pending = false;
    std::optional<CapturedFrame> out;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo.get());
    const std::size_t bytes = static_cast<std::size_t>(s.width) * s.height * 4;
    if (void* p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT)) {
        CapturedFrame f;
        const auto* src = static_cast<const std::uint8_t*>(p);
        f.rgba.assign(src, src + bytes);  // one pass: no zero fill before the copy
        f.width = s.width;
        f.height = s.height;
        f.t_us = s.t_us;
        out = std::move(f);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return out;
}

std::vector<CapturedFrame> RecorderCapture::drain() {
    std::vector<CapturedFrame> out;
    for (int i = 0; i < RING; ++i) {
        if (auto f = _map(_slots[(_next + i) % RING])) out.push_back(std::move(*f));
    }
    _next = 0;
    return out;
}

void RecorderCapture::reset() {
    for (Slot& s : _slots) s.pending = false;
    _next = 0;
}

std::optional<CapturedFrame> RecorderCapture::read(unsigned gl_name, int width, int height, std::int64_t t_us) {
    if (gl_name == 0 || width <= 0 || height <= 0 || glIsTexture(gl_name) != GL_TRUE) return std::nullopt;
    if (!_fbo) _fbo = gl_gen_framebuffer();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl_name, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // The slot written now is the one read RING - 1 frames ago: copy it out first.
    Slot& s = _slots[_next];
    std::optional<CapturedFrame> out = _map(s);
    if (complete) {
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        if (!s.pbo) s.pbo = gl_gen_buffer();
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.pbo.get());
        // The storage only grows: a smaller picture reuses the larger buffer, and _map() copies by
        // the slot's own width and height, not by its capacity.
        if (s.capacity < bytes) {
            glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
            s.capacity = bytes;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With a pack buffer bound the last argument is an offset into it, so nullptr means its
        // first byte.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s.width = width;
        s.height = height;
        s.t_us = t_us;
        s.pending = true;
        _next = (_next + 1) % RING;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

}  // namespace vxr

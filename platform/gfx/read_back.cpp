/*
 * Copies RGBA8 pixels from GL into CPU images, either at once or spread over several frames. The
 * blocking texture paths attach the texture to a temporary framebuffer and read into an Image; the
 * screen path reads the framebuffer already bound and flips the rows. AsyncReadBack uses the same
 * attach step but lets GL write into a pixel-pack buffer guarded by a fence: call start, poll
 * done, then take. A non-null fence is what marks a read as pending.
 */
#include "platform/gfx/read_back.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Reads w x h from the 2D texture `name` through a framebuffer of its own into `dst` (client memory, or an
// offset into the bound pixel-pack buffer); false when it cannot be attached.
bool read_attached_into(GLuint name, int width, int height, void* dst) {
    // The caller may be in the middle of drawing to its own target, so its binding is remembered
    // and put back on success and failure alike.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GlFramebuffer fbo = gl_gen_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        // Image rows have no padding. Under an alignment of 8, a row 3 pixels wide (12 bytes)
        // would be padded to 16 and overrun the image.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dst);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

bool read_attached(GLuint name, int width, int height, Image& out) {
    // Reads into a local image, so `out` is unchanged when attaching fails and read_back then
    // returns its empty one.
    Image im = Image::blank(width, height, 0, 0, 0, 0);
    if (!read_attached_into(name, width, height, im.rgba.data())) return false;
    out = std::move(im);
    return true;
}

}  // namespace

Image read_back(const Texture& texture) {
    if (!texture.valid() || texture.format() != TextureFormat::RGBA8) {
        log_line("gfx", "read-back needs an allocated RGBA8 texture");
        return {};
    }
    Image image;
    if (!read_attached(texture.gl_handle(), texture.width(), texture.height(), image))
        log_line("gfx", "read-back: texture cannot be attached");
    return image;
}

Image read_back_texture_name(unsigned gl_name, int width, int height) {
    if (gl_name == 0 || width <= 0 || height <= 0) return {};
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // Bounds the caller's sizes by what a texture can have before any pixel memory is allocated.
    if (width > max_size || height > max_size) return {};
    // A name never bound, or one already deleted, is no texture: attaching it would be an error.
    if (glIsTexture(gl_name) != GL_TRUE) return {};
    Image image;
    if (!read_attached(gl_name, width, height, image)) return {};
    return image;
}

Image read_back_screen(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Image image = Image::blank(width, height, 0, 0, 0, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // GL delivers the bottom row first, so rows are swapped end for end to put the top first. With
    // height 5, rows 0 and 4 then 1 and 3 trade places, and the middle row stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + y * row;
        std::uint8_t* b = image.rgba.data() + (height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return image;
}

AsyncReadBack::~AsyncReadBack() { cancel(); }

// Drops only the fence; the pixel buffer is kept for the next start.
void AsyncReadBack::cancel() {
    if (_fence) glDeleteSync(_fence);
    _fence = nullptr;
}

bool AsyncReadBack::start(const Texture& texture) {
    // An earlier unread result is given up first, so if this start fails, done stays false and
    // take returns empty.
    cancel();
    if (!texture.valid() || texture.format() != TextureFormat::RGBA8) {
        log_line("gfx", "read-back needs an allocated RGBA8 texture");
        return false;
    }
    // The size is kept here because take no longer has the texture to ask.
    _width = texture.width();
    _height = texture.height();
    // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, too large for a 32-bit int.
    const std::size_t bytes = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4;
    if (!_buffer) _buffer = gl_gen_buffer();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffer.get());
    // Storage is reallocated only when the byte count changes, so repeated reads of one size reuse
    // it.
    if (bytes != _capacity) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        _capacity = bytes;
    }
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, not client memory.
    const bool ok = read_attached_into(texture.gl_handle(), _width, _height, nullptr);
    // Must be unbound, or later glReadPixels calls would take their client pointers as buffer
    // offsets.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!ok) {
        log_line("gfx", "read-back: texture cannot be attached");
        return false;
    }
    _fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // so the copy is under way while the frames go on
    return _fence != nullptr;
}

bool AsyncReadBack::done() const {
    // False means either still copying or nothing pending, so check the result of start before
    // polling.
    if (!_fence) return false;
    GLint status = GL_UNSIGNALED;
    glGetSynciv(_fence, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

Image AsyncReadBack::take() {
    // The fence is cleared below, so a second take without a new start also ends here.
    if (!_fence) return {};
    cancel();  // mapping waits for the copy itself where it has not finished
    Image image = Image::blank(_width, _height, 0, 0, 0, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffer.get());
    const void* p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(image.rgba.size()), GL_MAP_READ_BIT);
    bool ok = p != nullptr;
    if (ok) std::memcpy(image.rgba.data(), p, image.rgba.size());
    if (p) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!ok) {
        log_line("gfx", "read-back: the pixel buffer cannot be mapped");
        return {};
    }
    return image;
}

}  // namespace vxr

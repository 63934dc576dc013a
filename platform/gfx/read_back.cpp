#include "platform/gfx/read_back.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Reads w x h from the 2D texture `name` through a framebuffer of its own; false when it cannot be attached.
bool read_attached(GLuint name, int width, int height, Image& out) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GlFramebuffer fbo = gl_gen_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        out = Image::blank(width, height, 0, 0, 0, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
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
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + y * row;
        std::uint8_t* b = image.rgba.data() + (height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return image;
}

}  // namespace vxr

/*
 * Creates, fills and configures 2D textures. allocate() is the base: it makes the GL name on first
 * use, defines level 0 and sets the sampling, and upload_image() and solid() go through it. These
 * calls bind the texture they work on and leave it bound, which apply_sampling() relies on. Sizes
 * are checked before GL storage is touched, so a refused call leaves the texture as it was.
 */
#include "platform/gfx/texture.h"

#include <algorithm>
#include <vector>

#include "platform/os/log.h"

namespace vxr {

namespace {

struct FormatGl {
    GLint internal;
    GLenum format;
};

// allocate() and update() both take their formats from here, since GLES accepts only certain pairs
// of internal and pixel format. An unlisted value counts as RGBA8, as it does in
// texture_format_bytes().
FormatGl format_gl(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA8: return {GL_RGBA8, GL_RGBA};
        case TextureFormat::RGB8: return {GL_RGB8, GL_RGB};
        case TextureFormat::RG8: return {GL_RG8, GL_RG};
        case TextureFormat::R8: return {GL_R8, GL_RED};
    }
    return {GL_RGBA8, GL_RGBA};
}

// Box-filters an RGBA8 picture to half size (odd edges keep their last pixel).
Image halve(const Image& in) {
    Image out;
    out.width = in.width > 1 ? in.width / 2 : 1;
    out.height = in.height > 1 ? in.height / 2 : 1;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        // The clamp matters when a side is one pixel long: a height of 1 reads row 0 twice instead
        // of a row that does not exist.
        int y0 = std::min(y * 2, in.height - 1), y1 = std::min(y * 2 + 1, in.height - 1);
        for (int x = 0; x < out.width; ++x) {
            int x0 = std::min(x * 2, in.width - 1), x1 = std::min(x * 2 + 1, in.width - 1);
            for (int c = 0; c < 4; ++c) {
                int sum = in.pixel(x0, y0)[c] + in.pixel(x1, y0)[c] + in.pixel(x0, y1)[c] + in.pixel(x1, y1)[c];
                // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43, and 45 / 4 gives 11
                // where 43 / 4 would give 10.
                out.pixel(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

int texture_format_bytes(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA8: return 4;
        case TextureFormat::RGB8: return 3;
        case TextureFormat::RG8: return 2;
        case TextureFormat::R8: return 1;
    }
    return 4;
}

bool Texture::show_instead(std::shared_ptr<Texture> other) {
    for (const Texture* t = other.get(); t; t = t->_instead.get()) {
        if (t == this) {
            log_line("gfx", "texture standing in for itself refused");
            return false;
        }
    }
    _instead = std::move(other);
    return true;
}

bool Texture::allocate(int width, int height, TextureFormat format, const void* pixels) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (width <= 0 || height <= 0 || width > max_size || height > max_size) {
        log_line("gfx", "texture size %dx%d refused (1..%d)", width, height, max_size);
        return false;
    }
    if (!_name) _name = gl_gen_texture();
    _width = width;
    _height = height;
    _format = format;
    // New storage has level 0 only. A mipmap filter left over from an earlier picture would make
    // the texture incomplete, so the flag is cleared before apply_sampling() reads it.
    _mipmaps = false;
    FormatGl f = format_gl(format);
    glBindTexture(GL_TEXTURE_2D, _name.get());
    // Rows are taken as tightly packed. At GL's default alignment of 4, a 5 pixel wide RGB8 row of
    // 15 bytes would be read as 16 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, width, height, 0, f.format, GL_UNSIGNED_BYTE, pixels);
    apply_sampling();
    return true;
}

bool Texture::update(int x, int y, int width, int height, const void* pixels) {
    if (!_name || !pixels || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _width ||
        y + height > _height) {
        log_line("gfx", "texture update (%d,%d %dx%d) outside %dx%d refused", x, y, width, height, _width,
                 _height);
        return false;
    }
    FormatGl f = format_gl(_format);
    glBindTexture(GL_TEXTURE_2D, _name.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.format, GL_UNSIGNED_BYTE, pixels);
    // The smaller levels are derived from level 0 and would go on showing the old pixels when the
    // texture is drawn small.
    if (_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

bool Texture::upload_image(const Image& image, bool mipmaps, int max_size) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        log_line("gfx", "empty or short image refused");
        return false;
    }
    GLint gl_max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_max);
    int limit = std::max(1, std::min(max_size, static_cast<int>(gl_max)));
    const Image* src = &image;
    Image scaled;
    // Halves until both sides fit, so proportions are roughly kept: with a limit of 1000, 4000x100
    // goes to 2000x50 and then 1000x25. The limit is at least 1, which halving always reaches.
    while (src->width > limit || src->height > limit) {
        // halve() returns a new image, finished before the assignment, so it may read `scaled`
        // through src while `scaled` is about to be replaced.
        scaled = halve(*src);
        src = &scaled;
    }
    if (!allocate(src->width, src->height, TextureFormat::RGBA8, src->rgba.data())) return false;
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        _mipmaps = true;
        // allocate() set the sampling for a single level; only now that the chain exists may the
        // mipmap filter be chosen.
        apply_sampling();
    }
    return true;
}

// Before the first allocate() the choice is only remembered and takes effect there.
void Texture::set_filter(TextureFilter filter) {
    _filter = filter;
    if (_name) {
        glBindTexture(GL_TEXTURE_2D, _name.get());
        apply_sampling();
    }
}

// Works on whatever is bound to GL_TEXTURE_2D, so callers bind their texture first. Magnifying has
// no mipmap variant in GL, hence the plain filter for it.
void Texture::apply_sampling() {
    bool linear = _filter == TextureFilter::LINEAR;
    GLint min = linear ? (_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                       : (_mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

std::shared_ptr<Texture> Texture::solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                        std::uint8_t a) {
    auto t = std::make_shared<Texture>();
    Image im = Image::blank(width, height, r, g, b, a);
    t->allocate(width, height, TextureFormat::RGBA8, im.rgba.data());
    return t;
}

// Works on a bare GL name, which must already have RGBA storage of at least this size. The result
// is GL_NO_ERROR on success.
unsigned update_texture_name(unsigned gl_name, int width, int height, const void* rgba) {
    // Each call fetches one recorded error. The cap of 8 keeps the loop finite when GL goes on
    // reporting errors, as it can without a working context.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }  // earlier errors are not this upload's
    glBindTexture(GL_TEXTURE_2D, gl_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glGetError();
}

}  // namespace vxr

#pragma once
// Texture: one 2D GL texture with its size, format and sampling, as a stable object that owners share
// (std::shared_ptr). Its GL handle can be queried for native code; it may change when the texture is
// re-allocated (a render target's resize), the object does not.
// Does: allocate, upload and sub-update from CPU (RGBA8, RGB8, RG8, R8; rows top first, tightly packed),
// linear or nearest filtering, clamp-to-edge always, mipmaps for loaded images.
// Does not: decode files (image_codec.h), read back (read_back.h). Main thread, context current.
//
// Orientation: CPU row 0 goes to texture row 0, which is UV v = 0. Render targets draw with row 0 at the top
// of the picture too, so for every texture UV (0,0) is the top-left pixel.
#include <cstdint>
#include <memory>

#include "platform/gfx/geometry.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/image.h"

namespace vxr {

enum class TextureFormat { RGBA8, RGB8, RG8, R8 };
enum class TextureFilter { LINEAR, NEAREST };

int texture_format_bytes(TextureFormat format);

class Texture {
public:
    Texture() = default;  // empty: no GL object until allocate()
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Allocates storage for w x h (replacing any earlier one) and fills it with `pixels` when given.
    // Sizes must be 1..max; false (and a log line) otherwise.
    bool allocate(int width, int height, TextureFormat format, const void* pixels = nullptr);
    // Replaces the texel rectangle (x, y, w, h) in the present format; false if it lies outside.
    bool update(int x, int y, int width, int height, const void* pixels);
    // Uploads an RGBA8 picture; `mipmaps` builds the chain and samples trilinearly. A picture larger
    // than `max_size` is halved until it fits.
    bool upload_image(const Image& image, bool mipmaps, int max_size = 8192);

    void set_filter(TextureFilter filter);
    TextureFilter filter() const { return _filter; }
    bool has_mipmaps() const { return _mipmaps; }

    // What readers see: this texture's own storage, or while it stands in for another (show_instead),
    // that one's.
    bool valid() const { return shown()._name_valid(); }
    GLuint gl_handle() const { return shown()._name.get(); }
    int width() const { return shown()._width; }
    int height() const { return shown()._height; }
    TextureFormat format() const { return shown()._format; }

    // While `other` is set, every reader of this texture (its GL name, size, format) reads `other`
    // instead: a render target that would only copy that picture stands in for it without drawing
    // (render_target.h, set_pass_through). allocate(), update() and set_filter() still act on the own
    // storage, which stays. Null ends it; a chain that would lead back here is refused (false).
    bool show_instead(std::shared_ptr<Texture> other);
    const std::shared_ptr<Texture>& shown_instead() const { return _instead; }
    // The own storage, whatever is shown (the render backend allocates and attaches it).
    bool own_valid() const { return _name_valid(); }
    GLuint own_gl_handle() const { return _name.get(); }
    int own_width() const { return _width; }
    int own_height() const { return _height; }

    // A point of this texture known to sample as opaque white (a glyph atlas keeps a white block), so
    // the canvas can draw untextured items from it without breaking a batch. None unless set.
    void set_white_point(Vec2 uv) { _white_point = uv; _has_white_point = true; }
    bool has_white_point() const { return _has_white_point; }
    Vec2 white_point() const { return _white_point; }

    // Creates a texture filled with one RGBA colour (the 1x1 black of unbound samplers).
    static std::shared_ptr<Texture> solid(int width, int height, std::uint8_t r, std::uint8_t g,
                                          std::uint8_t b, std::uint8_t a);

private:
    const Texture& shown() const { return _instead ? _instead->shown() : *this; }
    bool _name_valid() const { return static_cast<bool>(_name); }
    void apply_sampling();
    std::shared_ptr<Texture> _instead;
    GlTexture _name;
    int _width = 0;
    int _height = 0;
    TextureFormat _format = TextureFormat::RGBA8;
    TextureFilter _filter = TextureFilter::LINEAR;
    bool _mipmaps = false;
    bool _has_white_point = false;
    Vec2 _white_point;
};

// Replaces the top-left width x height texels of the RGBA8 2D texture called `gl_name` (rows top first,
// tightly packed), for code that knows only the GL name and the size its owner reports (a native component
// given a texture to fill). Answers 0 (GL_NO_ERROR) or the GL error the upload raised; errors raised
// before the call are cleared first, so they are not blamed on it. No log line: callers run it every frame.
unsigned update_texture_name(unsigned gl_name, int width, int height, const void* rgba);

}  // namespace vxr

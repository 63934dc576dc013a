#pragma once
// Text: the one monospaced font through FreeType, rendered into glyph atlases and drawn by the canvas.
// Does: FontFace (one font file, shared by every size), Font (one pixel size, a glyph spacing added to
// every advance, e.g. -1, an optional outline of N px drawn behind the glyphs), UTF-8 decoding (a bad byte
// becomes U+FFFD), measuring, and the glyph quads the canvas draws. Lines break at '\n'.
// Does not: shape, kern, wrap, or lay out right-to-left. Measuring needs no GL; drawing does.
// Main thread. The atlas is RGBA8 pages, white with coverage in alpha, so glyphs tint by modulate; one
// atlas per face, shared by all its sizes. Text shrunk a lot by the canvas's transform (a small interface
// scale) is drawn from the face rasterised at the size it appears on the target, not from this size's
// glyphs minified, whose thin strokes would fall between pixel centres.
//
//   auto face = FontFace::load(VXR_SOURCE_DIR "/fonts/DejaVuSansMono.ttf");
//   Font label(face, 15);
//   label.set_glyph_spacing(-1);
//   float w = label.text_width("CLIP 12");
//   canvas.draw_text(label, {10, 10}, "CLIP 12", COLOR_WHITE);   // (10,10) = top-left of the first line
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/geometry.h"

namespace vxr {

class Texture;
struct Transform2D;

// Decodes UTF-8 into code points; malformed sequences become U+FFFD, one per bad byte.
std::u32string utf8_decode(std::string_view text);

// The interface font: the copy kept beside the app in fonts/, else the system's own DejaVu Sans Mono.
std::string interface_font_path();

class FontFace {
public:
    // Null (and `error` filled) when the file is missing or not a font.
    static std::shared_ptr<FontFace> load(const std::string& path, std::string* error = nullptr);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

private:
    friend class Font;
    FontFace() = default;
    struct Ft;
    std::unique_ptr<Ft> _ft;
    // One glyph atlas for every size and outline of the face, so text of several fonts draws from one
    // texture (one batch); each page keeps a white block for untextured items (Texture::white_point).
    std::vector<std::shared_ptr<Texture>> _pages;
    int _shelf_x = 0, _shelf_y = 0, _shelf_h = 0;
};

struct GlyphQuad {
    Rect2 rect;                 // target pixels
    Rect2 uv;                   // in the page
    std::shared_ptr<Texture> page;
};

class Font {
public:
    Font(std::shared_ptr<FontFace> face, int size_px);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int size() const { return _size; }
    void set_glyph_spacing(int px) { _spacing = px; }
    int glyph_spacing() const { return _spacing; }
    void set_outline_size(int px);  // 0 = none
    int outline_size() const { return _outline; }
    void set_outline_color(Color color) { _outline_color = color; }
    Color outline_color() const { return _outline_color; }

    float ascent() const { return _ascent; }        // baseline below the line's top, px
    float descent() const { return _descent; }      // below the baseline, px (positive)
    float line_height() const { return _line_height; }

    // Sum of (advance + spacing) per code point, widest line when there are several.
    float text_width(std::string_view utf8);
    Vec2 text_size(std::string_view utf8);  // width, lines x line height

    // Appends the quads of `utf8` with its first line's top-left at `top_left`, for a canvas that maps them
    // to its target through `to_target`. `outline` gives the outline's glyphs (drawn first, in the outline
    // colour). The pen always advances by this size's widths, so text covers what text_width() measured;
    // only the glyphs' pictures change with the transform (see MIN_MINIFY). Needs GL: fills the atlas on
    // first use.
    void layout(std::string_view utf8, Vec2 top_left, bool outline, const Transform2D& to_target,
                std::vector<GlyphQuad>& out);

    // The smallest shrink at which this size's own glyphs are drawn, minified (each keeps a ring of empty
    // texels, so its edge strokes are sampled). Below it, and when the transform only scales (and turns
    // by 180 degrees), the glyphs are rasterised at the target's pixel size and placed on whole target
    // pixels, so every stroke lands on pixels. At 0.7 and above a minified stroke keeps at least about
    // two fifths of its ink; lower, a one-texel stroke fades towards nothing as the sampled pixels spread.
    static constexpr float MIN_MINIFY = 0.7f;

    // Pages of the face's atlas, shared by every size and outline of the face.
    int atlas_pages() const { return _face ? static_cast<int>(_face->_pages.size()) : 0; }

private:
    struct Glyph {
        bool loaded = false;
        float advance = 0;
        // Bitmap placement relative to the pen on the baseline; empty glyphs have w == 0.
        int left = 0, top = 0, w = 0, h = 0;
        int page = -1;
        int ax = 0, ay = 0;  // atlas position
    };
    float advance_of(char32_t cp);
    Glyph& glyph(char32_t cp, bool outline);
    // This face at `px` with this font's outline scaled by `scale`, made on first use and kept.
    Font& _at_pixel_size(int px, float scale);
    bool place(int w, int h, int* page, int* x, int* y);

    std::shared_ptr<FontFace> _face;
    int _size;
    int _spacing = 0;
    int _outline = 0;
    Color _outline_color = COLOR_BLACK;
    float _ascent = 0, _descent = 0, _line_height = 0;
    std::map<char32_t, float> _advances;
    std::map<std::pair<char32_t, int>, Glyph> _glyphs;  // (code point, outline px)
    // Target-sized rasters of this font, by (px, outline px). Only sizes below size() x MIN_MINIFY are made,
    // so there are at most that many per font (and their glyphs are smaller than this size's).
    std::map<std::pair<int, int>, std::unique_ptr<Font>> _sized;
};

}  // namespace vxr

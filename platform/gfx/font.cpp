/*
 * Turns UTF-8 text into textured quads, rasterising glyphs through FreeType the first time they
 * are needed. A FontFace owns the FreeType objects and the atlas pages, and the Font objects made
 * on it share both, so FreeType's current size is set again before glyphs are loaded. Layout
 * decodes the text, takes advances from the font it was called on, and fetches each glyph from a
 * cache that fills the atlas on a miss. Under a shrinking, grid-aligned transform the rasters come
 * from a helper Font of the size seen on the target, while the spacing stays that of the original.
 */
#include "platform/gfx/font.h"

#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {
constexpr int PAGE_SIZE = 512;
// Empty texels around every glyph. A glyph is drawn with a ring of one empty texel around it: scaled down,
// a thin stroke at the glyph's edge (the foot of an E, an underscore) can fall between the pixel centres
// inside the glyph's own box and would not be drawn at all; the ring gives those pixels a quad to sample it
// from. Two empty texels keep the ring's samples off the neighbours.
constexpr int PAD = 2;
constexpr int RING = 1;
constexpr int WHITE_BLOCK = 4;  // texels a side of each page's white block
}  // namespace

// Malformed input never stops the decoding: a bad sequence gives one U+FFFD and skips a single
// byte, so reading resumes at the next possible lead byte. C0 80 has the form of a two-byte
// sequence but decodes to 0, below the 0x80 minimum, and so yields two replacement characters.
std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = 0;
        bool ok = len > 0 && i + len <= s.size();
        if (ok) {
            // The mask keeps the lead byte's payload: for C3 A9, len is 2, the mask 0x1F leaves 3,
            // and the next byte makes it (3 << 6) | 0x29 = 0xE9. ASCII is taken whole, since the
            // same formula would cut off bit 6.
            cp = len == 1 ? c : c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) {
                auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.push_back(cp);
            i += len;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
        }
    }
    return out;
}

// The size is a property of the shared face, not of a Font, so use_size() must precede any load;
// current_size spares the call when nothing changed. The destructor releases the library last,
// because the stroker and the face live inside it.
struct FontFace::Ft {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    int current_size = 0;
    ~Ft() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    void use_size(int px) {
        if (current_size != px) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
            current_size = px;
        }
    }
};

// The fallback path is returned without checking that it exists; a missing file shows up as an
// error from FontFace::load().
std::string interface_font_path() {
    const std::string own = VXR_SOURCE_DIR "/fonts/DejaVuSansMono.ttf";
    if (std::filesystem::exists(own)) return own;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
}

// Returns null on failure, with the reason in `error` if given; whatever FreeType objects exist by
// then are released by Ft's destructor.
std::shared_ptr<FontFace> FontFace::load(const std::string& path, std::string* error) {
    auto ft = std::make_unique<Ft>();
    if (FT_Init_FreeType(&ft->library) != 0) {
        if (error) *error = "FreeType did not start";
        return nullptr;
    }
    if (FT_New_Face(ft->library, path.c_str(), 0, &ft->face) != 0) {
        if (error) *error = "not a readable font: " + path;
        return nullptr;
    }
    FT_Stroker_New(ft->library, &ft->stroker);
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->_ft = std::move(ft);
    return face;
}

// Defined here because destroying the face's Ft needs its complete type.
FontFace::~FontFace() = default;

Font::Font(std::shared_ptr<FontFace> face, int size_px) : _face(std::move(face)), _size(std::clamp(size_px, 1, 256)) {
    if (!_face) {
        log_line("gfx", "font of size %d has no face; it draws nothing", _size);
        return;
    }
    auto& ft = *_face->_ft;
    ft.use_size(_size);
    const FT_Size_Metrics& m = ft.face->size->metrics;
    // FreeType's metrics are in 1/64 px, so 950 becomes 14.84 and rounds to 15. The descender is
    // negative below the baseline, hence the changed sign.
    _ascent = std::round(m.ascender / 64.0f);
    _descent = std::round(-m.descender / 64.0f);
    _line_height = std::round(m.height / 64.0f);
}

Font::~Font() = default;

// Cached glyphs need no clearing, since their key includes the outline width.
void Font::set_outline_size(int px) {
    _outline = std::clamp(px, 0, 32);
}

// Whole pixels at this font's own size, without the extra spacing. A character that fails to load
// is cached with advance 0 and not tried again.
float Font::advance_of(char32_t cp) {
    auto it = _advances.find(cp);
    if (it != _advances.end()) return it->second;
    float adv = 0;
    if (_face) {
        auto& ft = *_face->_ft;
        ft.use_size(_size);
        if (FT_Load_Char(ft.face, cp, FT_LOAD_DEFAULT) == 0) adv = std::round(ft.face->glyph->advance.x / 64.0f);
    }
    _advances[cp] = adv;
    return adv;
}

float Font::text_width(std::string_view utf8) {
    return text_size(utf8).x;
}

// Spacing is added after the last character of a line too, just as layout() moves its pen. Empty
// text still measures one line high, and a trailing newline adds a line.
Vec2 Font::text_size(std::string_view utf8) {
    float widest = 0, line = 0;
    int lines = 1;
    for (char32_t cp : utf8_decode(utf8)) {
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += advance_of(cp) + static_cast<float>(_spacing);
    }
    widest = std::max(widest, line);
    return {widest, static_cast<float>(lines) * _line_height};
}

// Packs glyphs in rows (shelves) from left to right on the newest page; earlier pages are not
// revisited. The position returned is the glyph's own first texel, inside the padding. On a new
// page the shelf starts at x = 6, so a 10-texel glyph lands at 8 and the next at 20, leaving 18
// and 19 empty.
bool Font::place(int w, int h, int* page, int* x, int* y) {
    if (w + 2 * PAD > PAGE_SIZE || h + 2 * PAD > PAGE_SIZE) return false;
    FontFace& f = *_face;
    if (f._pages.empty() || f._shelf_x + w + 2 * PAD > PAGE_SIZE) {
        f._shelf_x = 0;
        f._shelf_y += f._shelf_h;
        f._shelf_h = 0;
    }
    if (f._pages.empty() || f._shelf_y + h + 2 * PAD > PAGE_SIZE) {
        auto tex = std::make_shared<Texture>();
        std::vector<std::uint8_t> clear(static_cast<size_t>(PAGE_SIZE) * PAGE_SIZE * 4, 0);
        // Empty texels are white with zero alpha, so a filtered sample at a glyph's edge loses
        // opacity without darkening.
        for (size_t i = 0; i < clear.size(); i += 4) clear[i] = clear[i + 1] = clear[i + 2] = 255;
        // The white block, opaque, in the first shelf: its centre samples as exactly white.
        for (int by = PAD; by < PAD + WHITE_BLOCK; ++by)
            for (int bx = PAD; bx < PAD + WHITE_BLOCK; ++bx) clear[(static_cast<size_t>(by) * PAGE_SIZE + bx) * 4 + 3] = 255;
        if (!tex->allocate(PAGE_SIZE, PAGE_SIZE, TextureFormat::RGBA8, clear.data())) return false;
        // The block covers texels 2 to 5, so its centre is the corner at 4, where the neighbouring
        // texels are white as well.
        const float c = (PAD + WHITE_BLOCK / 2.0f) / PAGE_SIZE;
        tex->set_white_point({c, c});
        f._pages.push_back(tex);
        f._shelf_x = WHITE_BLOCK + PAD;
        f._shelf_y = 0;
        f._shelf_h = WHITE_BLOCK + PAD;
    }
    *page = static_cast<int>(f._pages.size()) - 1;
    *x = f._shelf_x + PAD;
    *y = f._shelf_y + PAD;
    f._shelf_x += w + PAD;
    f._shelf_h = std::max(f._shelf_h, h + PAD);
    return true;
}

Font::Glyph& Font::glyph(char32_t cp, bool outline) {
    int outline_px = outline ? _outline : 0;
    Glyph& g = _glyphs[{cp, outline_px}];
    if (g.loaded || !_face) return g;
    // Set before the work, so a glyph that fails stays cached as an empty one instead of being
    // retried at every draw.
    g.loaded = true;
    g.advance = advance_of(cp);
    auto& ft = *_face->_ft;
    ft.use_size(_size);
    if (FT_Load_Char(ft.face, cp, FT_LOAD_DEFAULT) != 0) return g;
    FT_Glyph shape = nullptr;
    if (FT_Get_Glyph(ft.face->glyph, &shape) != 0) return g;
    if (outline_px > 0) {
        FT_Stroker_Set(ft.stroker, outline_px * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Glyph_StrokeBorder(&shape, ft.stroker, false, true);  // outer border only: a filled silhouette
    }
    // On success the bitmap replaces the shape, which is freed; on failure the shape is still ours
    // to release.
    if (FT_Glyph_To_Bitmap(&shape, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
        FT_Done_Glyph(shape);
        return g;
    }
    auto* bm = reinterpret_cast<FT_BitmapGlyph>(shape);
    const FT_Bitmap& b = bm->bitmap;
    g.left = bm->left;
    g.top = bm->top;
    g.w = static_cast<int>(b.width);
    g.h = static_cast<int>(b.rows);
    if (g.w > 0 && g.h > 0) {
        if (!place(g.w, g.h, &g.page, &g.ax, &g.ay)) {
            log_warn_once("gfx.glyph.too_big", "gfx", "glyph of %dx%d px does not fit an atlas page", g.w, g.h);
            // An empty box makes layout() skip the quad but still advance the pen.
            g.w = g.h = 0;
        } else {
            std::vector<std::uint8_t> rgba(static_cast<size_t>(g.w) * g.h * 4);
            for (int y = 0; y < g.h; ++y) {
                // Rows are stepped by pitch, which may differ from the width.
                const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
                for (int x = 0; x < g.w; ++x) {
                    std::uint8_t* px = &rgba[(static_cast<size_t>(y) * g.w + x) * 4];
                    px[0] = px[1] = px[2] = 255;
                    // Coverage goes into alpha over white, so the text colour can be applied by
                    // modulation.
                    px[3] = row[x];
                }
            }
            _face->_pages[static_cast<size_t>(g.page)]->update(g.ax, g.ay, g.w, g.h, rgba.data());
        }
    }
    FT_Done_Glyph(shape);
    return g;
}

// The helper shares the face, and so its atlas pages. An outline never shrinks away: 2 px at scale
// 0.2 rounds to 0 and is raised to 1.
Font& Font::_at_pixel_size(int px, float scale) {
    const int outline_px = _outline > 0 ? std::max(1, static_cast<int>(std::lround(_outline * scale))) : 0;
    auto& slot = _sized[{px, outline_px}];
    if (!slot) {
        slot = std::make_unique<Font>(_face, px);
        slot->set_outline_size(outline_px);
    }
    return *slot;
}

void Font::layout(std::string_view utf8, Vec2 top_left, bool outline, const Transform2D& to_target,
                  std::vector<GlyphQuad>& out) {
    if (!_face) return;
    const Transform2D& t = to_target;
    const float scale = std::abs(t.a);
    // Target-sized glyphs need a map that keeps a pixel a pixel: a uniform scale, turned by 0 or 180 degrees.
    const bool on_grid = t.b == 0 && t.c == 0 && t.a * t.d > 0 && std::abs(std::abs(t.d) - scale) <= scale * 1e-4f;
    const bool sized = on_grid && scale < MIN_MINIFY && scale > 0;
    Font* drawn = this;
    // A 40 px font at scale 0.5 draws with 20 px glyphs. A raster 9 texels wide is 11 with its
    // ring, so its quad is 22 layout units, which the transform turns back into 11 pixels.
    if (sized) drawn = &_at_pixel_size(std::max(1, static_cast<int>(std::lround(_size * scale))), scale);
    const float inv = 1.0f / PAGE_SIZE;
    const float r = RING;
    float pen_x = top_left.x;
    float baseline = top_left.y + _ascent;
    for (char32_t cp : utf8_decode(utf8)) {
        if (cp == U'\n') {
            pen_x = top_left.x;
            baseline += _line_height;
            continue;
        }
        // Taken from this font, not from `drawn`, so line widths agree with text_size() at any
        // scale.
        const float advance = advance_of(cp);
        Glyph& g = drawn->glyph(cp, outline);
        if (g.w > 0 && g.page >= 0) {
            GlyphQuad q;
            if (sized) {
                // The pen on the nearest target pixel corner, brought back into layout units; the glyph's box
                // is its raster's size over the scale, so it covers whole target pixels, one texel each.
                const Vec2 at = t.apply({pen_x, baseline});
                const float x = (std::floor(at.x + 0.5f) - t.tx) / t.a;
                const float y = (std::floor(at.y + 0.5f) - t.ty) / t.d;
                const float k = 1.0f / scale;
                q.rect = {x + (static_cast<float>(g.left) - r) * k, y - (static_cast<float>(g.top) + r) * k,
                          (static_cast<float>(g.w) + 2 * r) * k, (static_cast<float>(g.h) + 2 * r) * k};
            } else {
                q.rect = {std::round(pen_x) + static_cast<float>(g.left) - r, baseline - static_cast<float>(g.top) - r,
                          static_cast<float>(g.w) + 2 * r, static_cast<float>(g.h) + 2 * r};
            }
            // The ring widens the UVs by the same texel as the rectangle; enlarging just one of
            // them would stretch the glyph.
            q.uv = {(g.ax - r) * inv, (g.ay - r) * inv, (g.w + 2 * r) * inv, (g.h + 2 * r) * inv};
            q.page = _face->_pages[static_cast<size_t>(g.page)];
            out.push_back(q);
        }
        pen_x += advance + static_cast<float>(_spacing);
    }
}

}  // namespace vxr

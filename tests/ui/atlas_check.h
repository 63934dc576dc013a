#pragma once
// What the atlas tests share: thumbnails whose edges and corners show any bleeding or misplacement, and a
// pixel comparison that allows the atlas's rounding.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"

namespace vxr::test {

// w x h with a coloured frame, a checker inside and one odd corner; `clip` and `generation` tell pictures
// apart.
inline std::shared_ptr<Texture> edged_thumb(int clip, int generation, int w = 16, int h = 9) {
    Image im = Image::blank(w, h, 0, 0, 0, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &im.rgba[static_cast<std::size_t>((y * w + x) * 4)];
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const int v = edge ? 40 + 37 * ((clip + generation) % 6) : ((x + y) % 2 ? 230 : 20);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(edge ? 200 - 60 * generation : 128);
            p[2] = static_cast<std::uint8_t>((clip * 29) % 256);
        }
    }
    im.rgba[0] = 255, im.rgba[1] = 255, im.rgba[2] = 0;  // top-left corner
    auto t = std::make_shared<Texture>();
    t->allocate(w, h, TextureFormat::RGBA8, im.rgba.data());
    return t;
}

// Pixels where a channel differs by more than `by`; -1 when the sizes differ.
inline int pixels_apart(const Image& a, const Image& b, int by) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        bool off = false;
        for (int k = 0; k < 4; ++k) off = off || std::abs(int{a.rgba[i + k]} - int{b.rgba[i + k]}) > by;
        n += off;
    }
    return n;
}

}  // namespace vxr::test

#pragma once
// The test pictures the video-link tests send: a horizontal ramp that `shift` moves (so frames differ), a
// vertical ramp, and a flat blue.
#include <cstdint>

#include "platform/gfx/image.h"

namespace vxr::test {

inline Image link_gradient(int w, int h, int shift, std::uint8_t blue) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>((x * 255 / w + shift) & 0xFF);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = blue;
        }
    return im;
}

}  // namespace vxr::test

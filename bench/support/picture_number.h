#pragma once
// A frame number (mod 16) written into a picture as a grey block in its top-left corner, coarse enough to
// survive JPEG and H.264, and read back from the received picture: the latency benches match what arrives
// with what was sent.
#include <cstdint>

#include "platform/gfx/image.h"

namespace vxr::bench {

inline void stamp_number(Image& im, int id) {
    const std::uint8_t g = static_cast<std::uint8_t>((id % 16) * 16 + 8);
    for (int y = 0; y < im.height / 3; ++y)
        for (int x = 0; x < im.width / 5; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = p[1] = p[2] = g;
        }
}

// -1 for an empty picture.
inline int number_of(const Image& im) {
    if (im.empty()) return -1;
    return im.pixel(im.width / 10, im.height / 6)[1] / 16;
}

}  // namespace vxr::bench

#pragma once
// Image: a CPU picture, 8-bit RGBA, rows top first, no padding. The plain value that decoders,
// encoders, GPU read-back and texture upload exchange.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxr {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    std::uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    static Image blank(int w, int h, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0,
                       std::uint8_t a = 255) {
        Image im;
        im.width = w;
        im.height = h;
        im.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < im.rgba.size(); i += 4) {
            im.rgba[i] = r;
            im.rgba[i + 1] = g;
            im.rgba[i + 2] = b;
            im.rgba[i + 3] = a;
        }
        return im;
    }
};

}  // namespace vxr

// Feeds arbitrary bytes to the image decoder with a drive thumbnail's limits: a picture that comes out
// keeps to them and holds exactly its pixels.
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vxr::ImageLimits limits;
    limits.max_side = 2048;
    limits.max_pixels = std::int64_t{1024} * 1024;
    vxr::Image im = vxr::decode_image(data, size, nullptr, limits);
    if (im.empty()) return 0;
    if (im.width <= 0 || im.height <= 0 || im.width > limits.max_side || im.height > limits.max_side ||
        std::int64_t{im.width} * im.height > limits.max_pixels ||
        im.rgba.size() != static_cast<std::size_t>(im.width) * im.height * 4)
        std::abort();
    return 0;
}

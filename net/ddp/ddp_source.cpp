/*
 * Scales a picture on the CPU in two steps when the result is asked for: the source is read back,
 * resampled into a 256-pixel square under the chosen fit, then averaged in 4 x 4 blocks. No
 * picture, or an empty one, gives no result.
 */
#include "net/ddp/ddp_source.h"

#include <algorithm>
#include <cmath>

namespace vxr {

Image CpuDdpScaler::fit_into(const Image& src, int side, DdpFitMode fit) {
    Image out = Image::blank(side, side, 0, 0, 0, 255);
    if (src.empty()) return out;
    // The rectangle of the output the picture covers, in output pixels.
    double w = side, h = side;
    // A 128 x 64 picture has aspect 2. With side 256, CROP makes w 512 and x0 -128, so both sides
    // fall outside; LETTERBOX makes h 128 and y0 64, leaving bars above and below. SQUASH keeps
    // the full square.
    double aspect = static_cast<double>(src.width) / src.height;
    if (fit == DdpFitMode::CROP) {
        if (aspect > 1) w = side * aspect;
        else h = side / aspect;
    } else if (fit == DdpFitMode::LETTERBOX) {
        if (aspect > 1) h = side / aspect;
        else w = side * aspect;
    }
    double x0 = (side - w) / 2, y0 = (side - h) / 2;
    for (int y = 0; y < side; ++y) {
        // Works backwards from the centre of each output pixel to a 0..1 position in the picture;
        // pixels outside that range keep the opaque black fill.
        double v = (y + 0.5 - y0) / h;
        if (v < 0 || v >= 1) continue;
        for (int x = 0; x < side; ++x) {
            double u = (x + 0.5 - x0) / w;
            if (u < 0 || u >= 1) continue;
            // Subtracting 0.5 puts samples on source pixel centres, and the clamp repeats the
            // border pixel instead of reading outside the image.
            double sx = std::clamp(u * src.width - 0.5, 0.0, src.width - 1.0);
            double sy = std::clamp(v * src.height - 0.5, 0.0, src.height - 1.0);
            int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
            int jx = std::min(ix + 1, src.width - 1), jy = std::min(iy + 1, src.height - 1);
            double fx = sx - ix, fy = sy - iy;
            std::uint8_t* o = out.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                double top = src.pixel(ix, iy)[c] * (1 - fx) + src.pixel(jx, iy)[c] * fx;
                double bot = src.pixel(ix, jy)[c] * (1 - fx) + src.pixel(jx, jy)[c] * fx;
                o[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bot * fy));
            }
        }
    }
    return out;
}

Image CpuDdpScaler::box_down(const Image& src, int factor) {
    Image out = Image::blank(src.width / factor, src.height / factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx) sum += src.pixel(x * factor + dx, y * factor + dy)[c];
                // Adding half the divisor rounds to nearest: with factor 4, a sum of 24 gives (24
                // + 8) / 16 = 2.
                out.pixel(x, y)[c] = static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor));
            }
    return out;
}

std::optional<Image> CpuDdpScaler::read_back() {
    if (!_source) return std::nullopt;
    std::optional<Image> src = _source->read_back();
    if (!src || src->empty()) return std::nullopt;
    return box_down(fit_into(*src, 256, _fit), 4);
}

}  // namespace vxr

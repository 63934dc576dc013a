#pragma once
// Image codecs and resampling for CPU pictures (image.h, RGBA8).
// Does: decode PNG (libpng), JPEG (TurboJPEG), WebP lossless and lossy (libwebp) and BMP (our own
// reader) chosen by the bytes' signature, never by file name, so a PNG saved under ".jpg" still loads;
// refuses pictures past the size caps from their headers, before any pixel memory is allocated;
// encode PNG, JPEG at a quality, lossless WebP; resize (area or bilinear) and cover-crop to a size.
// Does not: write files (callers write the bytes atomically), animation (first frame only for WebP),
// colour management, GPU upload. Pure functions, callable from any thread.
//
//   Image im = load_image_file(path);             // empty, with a "[image]" log line, on failure
//   Image thumb = cover_crop(im, 256, 144);
//   std::vector<uint8_t> webp = encode_webp_lossless(thumb, /*keep_alpha=*/false);
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace vxr {

enum class ImageFormat { UNKNOWN, PNG, JPEG, WEBP, BMP };
extern const char* const IMAGE_FORMAT_NAMES[5];

// What a decoder accepts: both sides at most max_side, and at most max_pixels in all.
struct ImageLimits {
    int max_side = 16384;  // px
    std::int64_t max_pixels = std::int64_t{8192} * 8192;
};

// The format the bytes begin with.
ImageFormat image_format_of(const std::uint8_t* data, std::size_t size);

// Decodes whatever format the bytes hold. Empty on failure, with a short reason in *error.
Image decode_image(const std::uint8_t* data, std::size_t size, std::string* error = nullptr,
                   const ImageLimits& limits = {});
inline Image decode_image(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                          const ImageLimits& limits = {}) {
    return decode_image(bytes.data(), bytes.size(), error, limits);
}

// Reads and decodes a file; on failure logs "[image] cannot load <path>: <reason>" and gives empty.
Image load_image_file(const std::string& path, const ImageLimits& limits = {});

// Encoders: empty bytes on failure (an empty image, or the library refusing).
std::vector<std::uint8_t> encode_png(const Image& image);
std::vector<std::uint8_t> encode_jpeg(const Image& image, int quality = 90);  // quality 1..100; alpha dropped
std::vector<std::uint8_t> encode_webp_lossless(const Image& image, bool keep_alpha = true);

enum class ResizeFilter {
    AREA,      // each output pixel averages the source area it covers; the right choice for shrinking
    BILINEAR,  // interpolates between the nearest four source pixels; smooth for enlarging
};

// A picture of w x h (both at least 1) from the whole source; empty for an empty source or bad size.
// Colours are averaged weighted by alpha, so transparent pixels do not darken their neighbours.
Image resize_image(const Image& src, int w, int h, ResizeFilter filter = ResizeFilter::AREA);

// Scales the source to cover w x h keeping its aspect ratio, and crops the overflow, centred.
Image cover_crop(const Image& src, int w, int h, ResizeFilter filter = ResizeFilter::AREA);

}  // namespace vxr

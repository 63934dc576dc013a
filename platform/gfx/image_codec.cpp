/*
 * Turns PNG, JPEG, WebP and BMP bytes into RGBA pictures, encodes pictures as PNG, JPEG or
 * lossless WebP, and resizes them. The format is chosen from the leading bytes, not from a file
 * name, and each decoder checks the size in the header against the limits before it allocates
 * pixels. A failed decode gives an empty Image with the reason in the optional error string; a
 * failed encode gives an empty vector. Resizing and cropping share one two-pass resampler that
 * reads a source window in fractional pixels.
 */
#include "platform/gfx/image_codec.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/os/log.h"

namespace vxr {

const char* const IMAGE_FORMAT_NAMES[5] = {"unknown", "png", "jpeg", "webp", "bmp"};

namespace {

// Returns false so that a check can record its reason and give its result in one statement. With a
// null error the text is dropped.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Sides come in as 64-bit so the product is exact for signed 32-bit header sizes: even 2^31 x 2^31
// is only 2^62. Callers run this before make_image(), so a tiny file that claims a huge picture is
// refused before its pixels are allocated.
bool within_limits(std::int64_t w, std::int64_t h, const ImageLimits& limits, std::string* error) {
    if (w <= 0 || h <= 0) return fail(error, "no pixels");
    if (w > limits.max_side || h > limits.max_side || w * h > limits.max_pixels)
        return fail(error, "too large (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    return true;
}

// The pixels start as transparent black, which resample() relies on where it skips a pixel.
Image make_image(int w, int h) {
    Image im;
    im.width = w;
    im.height = h;
    im.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    return im;
}

// ---- PNG ----------------------------------------------------------------------------------------------

Image decode_png(const std::uint8_t* data, size_t size, std::string* error, const ImageLimits& limits) {
    png_image png;
    // libpng's simplified API requires the struct zeroed and the version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        fail(error, std::string("png: ") + png.message);
        return {};
    }
    if (!within_limits(png.width, png.height, limits, error)) {
        // Only this exit frees by hand: the begin and finish calls release libpng's state
        // themselves, on failure as well as on success.
        png_image_free(&png);
        return {};
    }
    // Asks libpng to convert whatever the file holds, such as palette, grey or 16-bit samples, to
    // 8-bit RGBA. The row stride of 0 passed below means tightly packed rows, as Image has them.
    png.format = PNG_FORMAT_RGBA;
    Image im = make_image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, im.rgba.data(), 0, nullptr)) {
        fail(error, std::string("png: ") + png.message);
        return {};
    }
    return im;
}

// ---- JPEG ---------------------------------------------------------------------------------------------

struct TjHandle {
    // Owned by the struct, so each return path destroys it. It is null when TurboJPEG could not
    // start, which both users test before going on.
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

Image decode_jpeg(const std::uint8_t* data, size_t size, std::string* error, const ImageLimits& limits) {
    TjHandle tj(tjInitDecompress());
    if (!tj.h) {
        fail(error, "jpeg: no decoder");
        return {};
    }
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    // Reads the header only, which gives the size for the limit check before the costly decode.
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) != 0) {
        fail(error, std::string("jpeg: ") + tjGetErrorStr2(tj.h));
        return {};
    }
    if (!within_limits(w, h, limits, error)) return {};
    // The pitch of 0 in the call below means width * 4 bytes per row. JPEG has no alpha, and
    // TJPF_RGBA fills that byte with 255.
    Image im = make_image(w, h);
    // A warning (a file cut short, a corrupt segment) counts as failure: the picture would be partly grey.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(size), im.rgba.data(), w, 0, h, TJPF_RGBA, 0) != 0) {
        fail(error, std::string("jpeg: ") + tjGetErrorStr2(tj.h));
        return {};
    }
    return im;
}

// ---- WebP ---------------------------------------------------------------------------------------------

Image decode_webp(const std::uint8_t* data, size_t size, std::string* error, const ImageLimits& limits) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        fail(error, "webp: bad header");
        return {};
    }
    if (features.has_animation) {
        fail(error, "webp: animated pictures are not supported");
        return {};
    }
    if (!within_limits(features.width, features.height, limits, error)) return {};
    Image im = make_image(features.width, features.height);
    // The buffer's size goes along so that libwebp can refuse output that would not fit; a null
    // return means failure.
    if (!WebPDecodeRGBAInto(data, size, im.rgba.data(), im.rgba.size(), im.width * 4)) {
        fail(error, "webp: data does not decode");
        return {};
    }
    return im;
}

// ---- BMP ----------------------------------------------------------------------------------------------

std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
// Assembled from single bytes, so neither the host's byte order nor the field's alignment matters.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A channel mask's shift and width, to widen any field to 8 bits.
struct MaskField {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit MaskField(std::uint32_t m) : mask(m) {
        // A zero mask has no set bit for the search below to stop at, so it leaves here with bits
        // = 0.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    // Widens a field to 0..255 with rounding. Mask 0x7c00 has shift 10 and 5 bits, so max is 31,
    // and a field value of 16 becomes (16 * 255 + 15) / 31 = 132. The product is 64-bit because a
    // wide field times 255 would overflow 32 bits. `absent` stands in for a channel with no mask.
    std::uint8_t get(std::uint32_t px, std::uint8_t absent) const {
        if (!mask) return absent;
        std::uint32_t v = (px & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a full-width mask gets its maximum
        // directly.
        std::uint32_t max = bits >= 32 ? 0xffffffffu : ((1u << bits) - 1);
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
};

// Works out size, depth, channel masks and palette from the header, then checks that palette and
// pixel rows lie inside the file. The pixel loop relies on those checks and does no bounds tests
// on `data`, so they must stay ahead of it.
Image decode_bmp(const std::uint8_t* data, size_t size, std::string* error, const ImageLimits& limits) {
    // 26 bytes are the 14-byte file header plus the shortest info header of 12, which covers the
    // fields read in the os2 branch.
    if (size < 26) {
        fail(error, "bmp: file too short");
        return {};
    }
    const std::uint32_t pixel_offset = le32(data + 10);
    const std::uint32_t header_size = le32(data + 14);
    std::int64_t w = 0, h = 0;
    int bpp = 0;
    std::uint32_t compression = 0, colours_used = 0;
    bool os2 = header_size == 12;
    if (os2) {
        w = le16(data + 18);
        h = static_cast<std::int16_t>(le16(data + 20));
        bpp = le16(data + 24);
    } else {
        // With at least 40 header bytes present, the reads below, which end at byte 50, stay
        // inside the file.
        if (header_size < 40 || size < 14 + std::uint64_t{header_size}) {
            fail(error, "bmp: unknown or cut-off header");
            return {};
        }
        w = static_cast<std::int32_t>(le32(data + 18));
        h = static_cast<std::int32_t>(le32(data + 22));
        bpp = le16(data + 28);
        compression = le32(data + 30);
        colours_used = le32(data + 46);
    }
    // A negative height means the rows are stored top first. The value is 64-bit, so negating even
    // the lowest 32-bit height works.
    const bool top_down = h < 0;
    if (top_down) h = -h;
    if (!within_limits(w, h, limits, error)) return {};

    // Channel masks: the defaults for plain files, else from the header or just after it.
    std::uint32_t rm = 0, gm = 0, bm = 0, am = 0;
    // Paletted depths leave the masks at zero, since their pixels never go through MaskField.
    if (compression == 0) {
        if (bpp == 16) rm = 0x7c00, gm = 0x03e0, bm = 0x001f;
        if (bpp == 24 || bpp == 32) rm = 0xff0000, gm = 0xff00, bm = 0xff;
        if (bpp == 32) am = 0xff000000u;
    } else if (compression == 3 || compression == 6) {
        if (bpp != 16 && bpp != 32) {
            fail(error, "bmp: bit fields need 16 or 32 bits per pixel");
            return {};
        }
        // The masks sit at byte 54 either way: right after a 40-byte header, or as fields inside a
        // longer one.
        size_t masks_at = 14 + 40;
        if (size < masks_at + 16) {
            fail(error, "bmp: cut-off masks");
            return {};
        }
        rm = le32(data + masks_at), gm = le32(data + masks_at + 4), bm = le32(data + masks_at + 8);
        // The alpha mask ends at header byte 56 (40 + 4 * 4), so a shorter header has one only
        // with compression 6. Otherwise am stays 0 and pixels come out opaque.
        if (compression == 6 || header_size >= 56) am = le32(data + masks_at + 12);
    } else {
        fail(error, "bmp: compression " + std::to_string(compression) + " is not supported");
        return {};
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        fail(error, "bmp: " + std::to_string(bpp) + " bits per pixel is not supported");
        return {};
    }

    // Palette for 1, 4 and 8 bits: BGR0 entries (BGR for the old OS/2 header) after the header.
    std::vector<std::array<std::uint8_t, 3>> palette;
    if (bpp <= 8) {
        // Zero means a full palette, for example 16 entries at 4 bits. The cap holds since an
        // index of at most 8 bits cannot reach past 256.
        std::uint64_t entries = colours_used ? colours_used : (1u << bpp);
        if (entries > 256) entries = 256;
        const size_t entry = os2 ? 3 : 4;
        const std::uint64_t at = 14 + std::uint64_t{header_size};
        if (at + entries * entry > size) {
            fail(error, "bmp: cut-off palette");
            return {};
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint8_t* e = data + at + i * entry;
            // Entries are stored blue first, so the order is turned round to RGB here.
            palette.push_back({e[2], e[1], e[0]});
        }
    }

    // Rows are padded to a multiple of 4 bytes. Three pixels at 24 bits are 72 bits: (72 + 31) /
    // 32 = 3 words, so 12 bytes for 9 bytes of pixels.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
    // The offset is tested first; otherwise the unsigned subtraction size - pixel_offset could
    // wrap to a huge number and let the second test pass.
    if (pixel_offset > size || stride * static_cast<std::uint64_t>(h) > size - pixel_offset) {
        fail(error, "bmp: pixel data cut off");
        return {};
    }
    const MaskField r(rm), g(gm), b(bm), a(am);
    Image im = make_image(static_cast<int>(w), static_cast<int>(h));
    bool any_alpha = false;
    for (std::int64_t y = 0; y < h; ++y) {
        // Output rows go top first, so for a bottom-up file row 0 is read from the last stored
        // row, h - 1.
        const std::uint8_t* row = data + pixel_offset + stride * static_cast<std::uint64_t>(top_down ? y : h - 1 - y);
        std::uint8_t* out = im.pixel(0, static_cast<int>(y));
        for (std::int64_t x = 0; x < w; ++x, out += 4) {
            if (bpp <= 8) {
                const int per_byte = 8 / bpp;
                const std::uint8_t byte = row[x / per_byte];
                // The leftmost pixel is in the highest bits. At 4 bits, x = 0 gives shift 4 and x
                // = 1 gives shift 0.
                const int shift = 8 - bpp * (1 + static_cast<int>(x % per_byte));
                const unsigned idx = (byte >> shift) & ((1u << bpp) - 1);
                // A file may declare fewer colours than its depth can index; an index beyond them
                // becomes black instead of reading past the palette.
                const auto& c = idx < palette.size() ? palette[idx] : std::array<std::uint8_t, 3>{0, 0, 0};
                out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = 255;
                continue;
            }
            std::uint32_t px = 0;
            const std::uint8_t* p = row + x * (bpp / 8);
            if (bpp == 16) px = le16(p);
            if (bpp == 24) px = p[0] | (p[1] << 8) | (p[2] << 16);
            if (bpp == 32) px = le32(p);
            // A missing colour channel reads as 0, but missing alpha reads as 255, so 24-bit
            // pictures are opaque.
            out[0] = r.get(px, 0), out[1] = g.get(px, 0), out[2] = b.get(px, 0), out[3] = a.get(px, 255);
            any_alpha = any_alpha || out[3] != 0;
        }
    }
    // Many writers leave the fourth byte of a 32-bit pixel zero; a picture with no alpha at all is opaque.
    if (am && !any_alpha)
        for (size_t i = 3; i < im.rgba.size(); i += 4) im.rgba[i] = 255;
    return im;
}

// ---- Resampling ---------------------------------------------------------------------------------------

struct Tap {
    int index;
    float weight;
};
// For each output position, the source taps and their weights (summing to 1), for one axis.
// The source window is [origin, origin + span) in source pixels, of a source `size` pixels long.
std::vector<std::vector<Tap>> axis_taps(int out_size, double origin, double span, int size, ResizeFilter filter) {
    std::vector<std::vector<Tap>> taps(out_size);
    // Source pixels per output pixel: above 1 when shrinking, below 1 when enlarging.
    const double scale = span / out_size;
    for (int o = 0; o < out_size; ++o) {
        auto& t = taps[o];
        // Each output pixel averages the source span it covers. Going from 5 pixels to 2, scale is
        // 2.5 and output 0 covers 0 to 2.5: pixels 0, 1 and 2 with cover 1, 1 and 0.5, so weights
        // 0.4, 0.4 and 0.2.
        if (filter == ResizeFilter::AREA) {
            const double lo = origin + o * scale, hi = origin + (o + 1) * scale;
            int first = std::clamp(static_cast<int>(std::floor(lo)), 0, size - 1);
            int last = std::clamp(static_cast<int>(std::ceil(hi)) - 1, 0, size - 1);
            double total = 0;
            for (int i = first; i <= last; ++i) {
                double cover = std::min(hi, i + 1.0) - std::max(lo, double(i));
                if (cover <= 0) continue;
                t.push_back({i, static_cast<float>(cover)});
                total += cover;
            }
            // Happens when the span falls wholly outside the source, for instance by rounding at
            // the edge; the nearest edge pixel then counts in full, so no output position is left
            // without a tap.
            if (t.empty() || total <= 0) {
                t.assign(1, {first, 1.0f});
                continue;
            }
            // Divides by the cover actually found, not by the span, so a window that sticks out
            // past the edge does not darken the result.
            for (auto& tap : t) tap.weight = static_cast<float>(tap.weight / total);
        } else {
            // Linear blend of two neighbours, measured between pixel centres, hence both halves.
            // Going from 2 pixels to 4, output 1 lands at 1.5 * 0.5 - 0.5 = 0.25 and takes 0.75 of
            // pixel 0 and 0.25 of pixel 1.
            double s = origin + (o + 0.5) * scale - 0.5;
            // The outermost outputs can land before the first centre or after the last; they
            // repeat the edge pixel.
            s = std::clamp(s, 0.0, double(size - 1));
            int i0 = static_cast<int>(std::floor(s));
            int i1 = std::min(i0 + 1, size - 1);
            float f = static_cast<float>(s - i0);
            t.push_back({i0, 1.0f - f});
            // At the last pixel i1 equals i0, and the first tap already has the full weight.
            if (i1 != i0 && f > 0) t.push_back({i1, f});
        }
    }
    return taps;
}

// Filters the axes separately: rows first into `mid`, which is w wide and still src.height tall,
// then columns. The taps of each axis are computed once and reused for each row or column.
Image resample(const Image& src, double sx, double sy, double sw, double sh, int w, int h, ResizeFilter filter) {
    if (src.empty() || w <= 0 || h <= 0 || src.rgba.size() < static_cast<size_t>(src.width) * src.height * 4)
        return {};
    auto xt = axis_taps(w, sx, sw, src.width, filter);
    auto yt = axis_taps(h, sy, sh, src.height, filter);
    // Horizontal pass over every source row, premultiplied by alpha.
    std::vector<float> mid(static_cast<size_t>(w) * src.height * 4);
    for (int y = 0; y < src.height; ++y) {
        const std::uint8_t* row = src.pixel(0, y);
        float* out = &mid[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x, out += 4) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : xt[x]) {
                const std::uint8_t* p = row + t.index * 4;
                // Weighting colour by alpha keeps hidden colour in transparent pixels from
                // bleeding in. Averaging opaque red with a clear pixel gives alpha 127.5 and red
                // 0.5 * 255 * 255 = 32512.5; the later division returns red 255, not a darkened
                // 128.
                const float wa = t.weight * p[3];
                acc[0] += wa * p[0], acc[1] += wa * p[1], acc[2] += wa * p[2], acc[3] += wa;
            }
            std::copy(acc, acc + 4, out);
        }
    }
    Image im = make_image(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = im.pixel(0, y);
        for (int x = 0; x < w; ++x, out += 4) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : yt[y]) {
                const float* p = &mid[(static_cast<size_t>(t.index) * w + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * p[c];
            }
            if (acc[3] <= 0) continue;  // fully transparent: stays 0,0,0,0
            // Dividing by the summed alpha undoes the weighting. Adding 0.5 rounds to nearest, as
            // the cast alone would cut off.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(acc[c] / acc[3] + 0.5f, 0.0f, 255.0f));
            out[3] = static_cast<std::uint8_t>(std::clamp(acc[3] + 0.5f, 0.0f, 255.0f));
        }
    }
    return im;
}

}  // namespace

// Each test checks the size before it touches the bytes, so short input falls through to UNKNOWN.
ImageFormat image_format_of(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data) return ImageFormat::UNKNOWN;
    if (size >= 8 && std::memcmp(data, png_sig, 8) == 0) return ImageFormat::PNG;
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return ImageFormat::JPEG;
    // Bytes 4 to 7 of a RIFF file hold its length, which varies, so the two tags are compared
    // around them.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::WEBP;
    // Two letters are the whole signature, so other data can match by chance; decode_bmp() has to
    // reject it from the header.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::BMP;
    return ImageFormat::UNKNOWN;
}

Image decode_image(const std::uint8_t* data, std::size_t size, std::string* error, const ImageLimits& limits) {
    switch (image_format_of(data, size)) {
        case ImageFormat::PNG: return decode_png(data, size, error, limits);
        case ImageFormat::JPEG: return decode_jpeg(data, size, error, limits);
        case ImageFormat::WEBP: return decode_webp(data, size, error, limits);
        case ImageFormat::BMP: return decode_bmp(data, size, error, limits);
        case ImageFormat::UNKNOWN: break;
    }
    fail(error, size == 0 ? "empty file" : "not a PNG, JPEG, WebP or BMP picture");
    return {};
}

// Errors go to the log with the path, and the caller sees only an empty Image.
Image load_image_file(const std::string& path, const ImageLimits& limits) {
    std::string error;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_line("image", "cannot load %s: cannot open", path.c_str());
        return {};
    }
    // The largest compressed picture worth reading: an uncompressed one at the pixel cap, plus headers.
    const std::uint64_t max_bytes = static_cast<std::uint64_t>(limits.max_pixels) * 4 + (1u << 20);
    in.seekg(0, std::ios::end);
    // tellg() gives -1 when the seek failed, which the check below reports before the length is
    // used as a size.
    const std::streamoff len = in.tellg();
    in.seekg(0, std::ios::beg);
    if (len < 0 || static_cast<std::uint64_t>(len) > max_bytes) {
        log_line("image", "cannot load %s: %s", path.c_str(), len < 0 ? "not a file" : "file too large");
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<size_t>(len));
    // An empty file skips the read and goes on to decode_image(), whose message for it is "empty
    // file".
    if (len > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), len)) {
        log_line("image", "cannot load %s: read error", path.c_str());
        return {};
    }
    Image im = decode_image(bytes, &error, limits);
    if (im.empty()) log_line("image", "cannot load %s: %s", path.c_str(), error.c_str());
    return im;
}

std::vector<std::uint8_t> encode_png(const Image& image) {
    // The fields are public, so the buffer can be shorter than width and height claim; the encoder
    // would then read past its end. The other encoders open with the same test.
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // With a null buffer this call only finds the size needed; the second call writes the data and
    // sets `bytes` to the count used.
    if (!png_image_write_to_memory(&png, nullptr, &bytes, 0, image.rgba.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(bytes);
    if (!png_image_write_to_memory(&png, out.data(), &bytes, 0, image.rgba.data(), 0, nullptr)) return {};
    out.resize(bytes);
    return out;
}

std::vector<std::uint8_t> encode_jpeg(const Image& image, int quality) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return {};
    TjHandle tj(tjInitCompress());
    if (!tj.h) return {};
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // Alpha is ignored, not blended, so transparent pixels show whatever colour they hold. Quality
    // outside 1 to 100 is clamped.
    if (tjCompress2(tj.h, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &buf, &len, TJSAMP_420,
                    std::clamp(quality, 1, 100), 0) != 0) {
        tjFree(buf);
        return {};
    }
    // TurboJPEG allocated the buffer, so it is copied out and given back through tjFree(), as on
    // the failure path.
    std::vector<std::uint8_t> out(buf, buf + len);
    tjFree(buf);
    return out;
}

std::vector<std::uint8_t> encode_webp_lossless(const Image& image, bool keep_alpha) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return {};
    std::uint8_t* buf = nullptr;
    size_t len = 0;
    if (keep_alpha) {
        len = WebPEncodeLosslessRGBA(image.rgba.data(), image.width, image.height, image.width * 4, &buf);
    } else {
        std::vector<std::uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
        // Packs RGBA into RGB by copying 3 of every 4 bytes, which drops the alpha without
        // changing the colours.
        for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) std::copy_n(&image.rgba[i], 3, &rgb[j]);
        len = WebPEncodeLosslessRGB(rgb.data(), image.width, image.height, image.width * 3, &buf);
    }
    std::vector<std::uint8_t> out;
    // A length of 0 is libwebp's sign of failure and leaves the result empty.
    if (len > 0 && buf) out.assign(buf, buf + len);
    WebPFree(buf);
    return out;
}

Image resize_image(const Image& src, int w, int h, ResizeFilter filter) {
    return resample(src, 0, 0, src.width, src.height, w, h, filter);
}

// Fills w x h without distortion by cutting off the excess on one axis. For 400x300 to 100x100 the
// target ratio is 1, so the window is 300x300 and starts at x = 50, y = 0. The window may have
// fractional edges, which axis_taps() handles.
Image cover_crop(const Image& src, int w, int h, ResizeFilter filter) {
    if (src.empty() || w <= 0 || h <= 0) return {};
    // The largest source window with the target's aspect ratio, centred.
    const double target = double(w) / h, source = double(src.width) / src.height;
    double sw = src.width, sh = src.height;
    if (source > target) {
        sw = src.height * target;
    } else {
        sh = src.width / target;
    }
    return resample(src, (src.width - sw) / 2, (src.height - sh) / 2, sw, sh, w, h, filter);
}

}  // namespace vxr

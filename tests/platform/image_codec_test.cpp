/*
 * Checks the picture codecs, file loading and the resize helpers on pictures built in memory. The
 * sources are drawn pixel by pixel, BMP bytes are written by hand, and the PNG, JPEG and WebP
 * bytes come from the encoders under test, apart from one lossy WebP made with libwebp directly.
 * Round trips compare RGBA bytes exactly where the format is lossless and by mean error where it
 * is not. The failure tests cut, overwrite or oversize the same kinds of file, and a refused
 * picture shows as an empty Image.
 */
#include "platform/gfx/image_codec.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// A picture where every pixel differs, with varying alpha, so a channel swap or a row flip shows.
Image gradient(int w, int h, bool with_alpha = true) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            // The ramp spans 0 to 255 at whatever width: with w = 37, x = 18 gives 18 * 255 / 36 =
            // 127. The max keeps a one-pixel-wide picture from dividing by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xff);
            // Alpha stays between 56 and 255. At alpha 0, libwebp's lossless mode may change the
            // hidden colour unless told to be exact, which would upset the exact comparisons.
            p[3] = with_alpha ? static_cast<std::uint8_t>(255 - (x + y) % 200) : 255;
        }
    return im;
}

double mean_abs_rgb_error(const Image& a, const Image& b) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function returning double.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // EXPECT lets the function go on, so buffers of different sizes must leave here before the
    // loop indexes both. The result is far above every limit used.
    if (a.rgba.size() != b.rgba.size()) return 1e9;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        // Alpha is left out, so n counts three channels a pixel.
        if (i % 4 == 3) continue;
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        ++n;
    }
    // Two empty pictures give 0.0 / 0, a NaN, which also fails EXPECT_LT.
    return sum / n;
}

// ---- BMP fixtures, written the way common tools write them ----

void put16(std::string& s, unsigned v) { s += char(v & 0xff), s += char((v >> 8) & 0xff); }
// Low half first gives the little-endian order BMP uses: 0x0000ff00 is written as 00 ff 00 00.
void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xffff), put16(s, v >> 16); }

// Writes file header, info header, optional masks, palette and padded rows, in that order. `im`
// must cover w by h, as its pixels are read without a check. Depths of 8 bits and less need a
// palette, given as RGB; 32-bit pixels are laid out for the masks, so they go with `bitfields`.
std::string bmp_file(int w, int h, int bpp, bool top_down, const Image& im,
                     const std::vector<std::array<std::uint8_t, 3>>& palette = {}, bool bitfields = false) {
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes hold 15 bytes of colour.
    const std::uint32_t stride = ((w * bpp + 31) / 32) * 4;
    const std::uint32_t masks = bitfields ? 16 : 0;
    const std::uint32_t pal = static_cast<std::uint32_t>(palette.size() * 4);
    // Where the pixels start: a two-colour palette without masks gives 14 + 40 + 0 + 8 = 62.
    const std::uint32_t offset = 14 + 40 + masks + pal;
    std::string s = "BM";
    put32(s, offset + stride * h);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, w);
    // A negative height marks rows stored top first; the cast keeps its two's complement bits, so
    // -3 is written as 0xfffffffd.
    put32(s, static_cast<std::uint32_t>(top_down ? -h : h));
    put16(s, 1);
    put16(s, bpp);
    put32(s, bitfields ? 6 : 0);  // bit fields with an alpha mask
    put32(s, stride * h);
    put32(s, 2835), put32(s, 2835);
    put32(s, static_cast<std::uint32_t>(palette.size()));
    put32(s, 0);
    if (bitfields) put32(s, 0x0000ff00), put32(s, 0x00ff0000), put32(s, 0xff000000u), put32(s, 0x000000ff);
    // Palette entries are stored blue, green, red, then a reserved zero.
    for (auto& c : palette) s += char(c[2]), s += char(c[1]), s += char(c[0]), s += char(0);
    for (int row = 0; row < h; ++row) {
        // Bottom-up files begin with the last row: for h = 3, row 0 takes y = 2.
        int y = top_down ? row : h - 1 - row;
        std::string line(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = im.pixel(x, y);
            if (bpp == 24) line[x * 3] = char(p[2]), line[x * 3 + 1] = char(p[1]), line[x * 3 + 2] = char(p[0]);
            if (bpp == 32) {  // masks above: R in bits 8-15, G 16-23, B 24-31, A 0-7
                line[x * 4] = char(p[3]), line[x * 4 + 1] = char(p[0]), line[x * 4 + 2] = char(p[1]),
                line[x * 4 + 3] = char(p[2]);
            }
            if (bpp <= 8) {
                // A colour missing from the palette becomes index 0, and the last of several equal
                // entries wins.
                unsigned idx = 0;
                for (unsigned k = 0; k < palette.size(); ++k)
                    if (palette[k][0] == p[0] && palette[k][1] == p[1] && palette[k][2] == p[2]) idx = k;
                int per = 8 / bpp;
                // The leftmost pixel takes the highest bits, and the OR keeps pixels already
                // packed in the byte. At 4 bits, x = 3 lands in byte 1 with shift 8 - 4 * 2 = 0;
                // at 1 bit, x = 8 opens byte 1 with shift 7.
                line[x / per] = char(line[x / per] | (idx << (8 - bpp * (1 + x % per))));
            }
        }
        s += line;
    }
    return s;
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ImageCodec, LosslessRoundTripsAreExact) {
    const Image src = gradient(37, 21);
    auto png = encode_png(src);
    auto webp = encode_webp_lossless(src);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(webp.empty());
    EXPECT_EQ(image_format_of(png.data(), png.size()), ImageFormat::PNG);
    EXPECT_EQ(image_format_of(webp.data(), webp.size()), ImageFormat::WEBP);
    EXPECT_EQ(decode_image(png).rgba, src.rgba);
    EXPECT_EQ(decode_image(webp).rgba, src.rgba);

    // Without alpha (thumbnails): colours exact, every pixel opaque.
    Image rgb = decode_image(encode_webp_lossless(src, false));
    ASSERT_EQ(rgb.width, 37);
    for (size_t i = 0; i < rgb.rgba.size(); ++i) EXPECT_EQ(rgb.rgba[i], i % 4 == 3 ? 255 : src.rgba[i]) << i;
}

TEST(ImageCodec, LossyFormatsDecodeClose) {
    // Opaque, because JPEG carries no alpha.
    const Image src = gradient(64, 48, false);
    auto jpeg = encode_jpeg(src, 95);
    ASSERT_EQ(image_format_of(jpeg.data(), jpeg.size()), ImageFormat::JPEG);
    Image j = decode_image(jpeg);
    EXPECT_LT(mean_abs_rgb_error(j, src), 8.0);
    // Shows that the quality argument reaches the encoder.
    EXPECT_GT(encode_jpeg(src, 95).size(), encode_jpeg(src, 10).size());

    std::uint8_t* out = nullptr;
    size_t n = WebPEncodeRGBA(src.rgba.data(), src.width, src.height, src.width * 4, 90.0f, &out);
    // Copied first, since the buffer belongs to libwebp and is gone after WebPFree.
    std::vector<std::uint8_t> lossy(out, out + n);
    WebPFree(out);
    Image w = decode_image(lossy);
    EXPECT_LT(mean_abs_rgb_error(w, src), 10.0);
}

TEST(ImageCodec, BmpVariantsDecode) {
    const Image src = gradient(5, 3, false);  // odd width: rows need padding
    // Nine columns make the 1-bit rows spill into a second byte, and the black pixel at (8, 1)
    // lands there. The two rows differ, so a flip shows.
    Image two = Image::blank(9, 2, 255, 0, 0);
    two.pixel(0, 0)[0] = 0, two.pixel(3, 1)[0] = 0, two.pixel(8, 1)[0] = 0;
    const std::vector<std::array<std::uint8_t, 3>> red_black = {{0, 0, 0}, {255, 0, 0}};

    struct Case {
        const char* name;
        std::string file;
        // A reference, so the pictures must be declared before the table and outlive it.
        const Image& expect;
    };
    const Image alpha_src = gradient(5, 3, true);
    const std::vector<Case> cases = {
        {"24-bit bottom-up", bmp_file(5, 3, 24, false, src), src},
        {"24-bit top-down", bmp_file(5, 3, 24, true, src), src},
        {"32-bit bit fields with alpha", bmp_file(5, 3, 32, false, alpha_src, {}, true), alpha_src},
        {"1-bit palette", bmp_file(9, 2, 1, false, two, red_black), two},
        {"4-bit palette", bmp_file(9, 2, 4, false, two, red_black), two},
        {"8-bit palette", bmp_file(9, 2, 8, true, two, red_black), two},
    };
    for (const auto& c : cases) {
        std::string error;
        Image im = decode_image(bytes_of(c.file), &error);
        ASSERT_FALSE(im.empty()) << c.name << ": " << error;
        EXPECT_EQ(im.width, c.expect.width) << c.name;
        EXPECT_EQ(im.rgba, c.expect.rgba) << c.name;
    }
}

TEST(ImageCodec, FormatComesFromTheBytesNotTheName) {
    test::TempDir dir;
    const Image src = gradient(8, 8);
    auto png = encode_png(src);
    auto path = dir.write("mask_1700000000.jpg", std::string(png.begin(), png.end()));
    EXPECT_EQ(load_image_file(path.string()).rgba, src.rgba);
    auto jpeg = encode_jpeg(src);
    path = dir.write("picked.png", std::string(jpeg.begin(), jpeg.end()));
    // JPEG is lossy, so only the size is compared here.
    EXPECT_EQ(load_image_file(path.string()).width, 8);
}

TEST(ImageCodec, TruncatedAndGarbageFilesFailWithALogLine) {
    test::TempDir dir;
    const Image src = gradient(40, 30);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> whole = {
        {"png", encode_png(src)},
        {"jpeg", encode_jpeg(src)},
        {"webp", encode_webp_lossless(src)},
        {"bmp", bytes_of(bmp_file(40, 30, 24, false, src))},
    };
    std::vector<std::pair<std::string, std::string>> bad;
    for (auto& [name, bytes] : whole) {
        bad.push_back({"half " + name, std::string(bytes.begin(), bytes.begin() + bytes.size() / 2)});
        // Sixteen bytes keep the signature but stop before the dimensions in PNG, where they start
        // at byte 16, and in BMP, where they start at byte 18.
        bad.push_back({"header-only " + name, std::string(bytes.begin(), bytes.begin() + 16)});
    }
    std::string noise;
    // A fixed seed gives the same noise on each run with the same C library.
    std::srand(7);
    for (int i = 0; i < 3000; ++i) noise += char(std::rand() & 0xff);
    bad.push_back({"garbage", noise});
    bad.push_back({"png signature then garbage", std::string("\x89PNG\r\n\x1a\n", 8) + noise});
    bad.push_back({"empty", ""});
    bad.push_back({"text", "hello, this is not a picture"});

    int i = 0;
    for (const auto& [name, bytes] : bad) {
        auto path = dir.write("f" + std::to_string(i++) + ".png", bytes).string();
        // A new capture for each file, so an earlier file's line cannot satisfy this check.
        LogCapture cap;
        EXPECT_TRUE(load_image_file(path).empty()) << name;
        EXPECT_TRUE(cap.contains("[image] cannot load " + path + ": ")) << name << ": " << cap.text();
    }
    LogCapture cap;
    EXPECT_TRUE(load_image_file((dir / "none.png").string()).empty());
    EXPECT_TRUE(cap.contains("[image] cannot load"));
}

TEST(ImageCodec, SizeCapsRefuseBeforeDecoding) {
    const Image src = gradient(64, 32);
    const ImageLimits small{32, 4096};
    for (const auto& bytes : {encode_png(src), encode_jpeg(src), encode_webp_lossless(src),
                              bytes_of(bmp_file(64, 32, 24, false, src))}) {
        std::string error;
        EXPECT_TRUE(decode_image(bytes, &error, small).empty());
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
        // The same bytes decode under the default limits, so the refusal above came from the
        // limits and not from the data.
        EXPECT_FALSE(decode_image(bytes).empty());
    }
    // A BMP header claiming a gigapixel picture is refused from the header alone.
    std::string huge = bmp_file(1, 1, 24, false, Image::blank(1, 1));
    // Width is at bytes 18 to 21 and height at 22 to 25, low byte first, so a 1 in the third byte
    // alone means 1 << 16.
    for (int k = 0; k < 4; ++k) huge[18 + k] = huge[22 + k] = (k == 2 ? 1 : 0);  // 65536 x 65536
    std::string error;
    EXPECT_TRUE(decode_image(bytes_of(huge), &error).empty());
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(ImageCodec, CorruptedFilesNeverCrashTheDecoders) {
    // Random byte damage in headers and data: every decode either fails or gives a picture whose
    // buffer matches its size. Run under the sanitizers, this finds out-of-bounds reads.
    const Image src = gradient(23, 11);
    const std::vector<std::vector<std::uint8_t>> files = {
        encode_png(src), encode_jpeg(src), encode_webp_lossless(src), bytes_of(bmp_file(23, 11, 24, false, src)),
        bytes_of(bmp_file(23, 11, 32, true, src, {}, true)),
        bytes_of(bmp_file(9, 2, 4, false, Image::blank(9, 2), {{0, 0, 0}, {255, 0, 0}})),
    };
    std::srand(99);
    for (const auto& file : files) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bad = file;
            const int hits = 1 + std::rand() % 4;
            for (int k = 0; k < hits; ++k) {
                // Mostly the first 64 bytes, where the headers are.
                size_t at = (std::rand() % 3 ? std::rand() % std::min<size_t>(64, bad.size()) : std::rand() % bad.size());
                // The new byte may equal the old one, so a damaged file can still be valid and the
                // test cannot demand a failure.
                bad[at] = static_cast<std::uint8_t>(std::rand());
            }
            // Every tenth round also cuts the file, to anything from zero bytes to one short of
            // its length.
            if (round % 10 == 0) bad.resize(std::rand() % bad.size());
            Image im = decode_image(bad);
            if (!im.empty()) {
                // The cast comes first so that the whole product is computed in size_t and not in
                // int.
                ASSERT_EQ(im.rgba.size(), static_cast<size_t>(im.width) * im.height * 4);
            }
        }
    }
}

TEST(ImageResize, AreaAveragesAndBilinearInterpolates) {
    Image checker = Image::blank(4, 2, 0, 0, 0);
    // Three bytes are set, not four, so alpha keeps its value.
    for (int x = 0; x < 4; x += 2) std::memset(checker.pixel(x, 0), 255, 3), std::memset(checker.pixel(x + 1, 1), 255, 3);
    Image one = resize_image(checker, 1, 1, ResizeFilter::AREA);
    ASSERT_EQ(one.width, 1);
    // Four white pixels of eight average 4 * 255 / 8 = 127.5.
    EXPECT_NEAR(one.rgba[0], 128, 1);
    EXPECT_EQ(one.rgba[3], 255);

    Image ramp = Image::blank(2, 1, 0, 0, 0);
    ramp.pixel(1, 0)[0] = 255;
    Image up = resize_image(ramp, 4, 1, ResizeFilter::BILINEAR);
    // Samples are taken at pixel centres: (x + 0.5) * 2 / 4 - 0.5 gives -0.25, 0.25, 0.75 and
    // 1.25. The outer two clamp to the edge pixels, the inner two give 63.75 and 191.25.
    const int expect[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(up.pixel(x, 0)[0], expect[x], 1) << x;

    // A transparent neighbour does not darken a colour; it only lowers the alpha.
    Image half = Image::blank(2, 1, 0, 0, 0, 0);
    half.pixel(1, 0)[0] = 200, half.pixel(1, 0)[3] = 255;
    Image mixed = resize_image(half, 1, 1);
    // Colours are weighted by alpha: (0 * 0 + 200 * 255) / 255 = 200, where a plain mean would
    // give 100.
    EXPECT_EQ(mixed.rgba[0], 200);
    EXPECT_NEAR(mixed.rgba[3], 128, 1);

    EXPECT_TRUE(resize_image(checker, 0, 5).empty());
    EXPECT_TRUE(resize_image(Image{}, 5, 5).empty());
    EXPECT_EQ(resize_image(gradient(300, 200), 256, 144).width, 256);
}

TEST(ImageResize, CoverCropKeepsTheCentre) {
    // Three bands side by side: red | green | blue, the green band in the middle half.
    Image wide = Image::blank(400, 100, 0, 255, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            wide.pixel(x, y)[0] = 255, wide.pixel(x, y)[1] = 0;
            wide.pixel(399 - x, y)[2] = 255, wide.pixel(399 - x, y)[1] = 0;
        }
    for (auto filter : {ResizeFilter::AREA, ResizeFilter::BILINEAR}) {
        // A square out of 400x100 is the middle 100 columns, 150 to 249, well inside the green
        // band at 100 to 299.
        Image square = cover_crop(wide, 50, 50, filter);
        ASSERT_EQ(square.width, 50);
        ASSERT_EQ(square.height, 50);
        // Any red or blue mixed in from the outer bands would pull green below 255.
        for (size_t i = 0; i < square.rgba.size(); i += 4) ASSERT_EQ(square.rgba[i + 1], 255) << i;
    }
    // A tall picture is cropped top and bottom instead: rows keep their colours.
    Image tall = Image::blank(10, 100, 0, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 10; ++x) tall.pixel(x, y)[0] = static_cast<std::uint8_t>(y * 2);
    Image crop = cover_crop(tall, 10, 10);
    ASSERT_EQ(crop.height, 10);
    // The centre crop keeps rows 45 to 54, whose reds are 45 * 2 = 90 and 54 * 2 = 108.
    EXPECT_NEAR(crop.pixel(0, 0)[0], 90, 1);
    EXPECT_NEAR(crop.pixel(0, 9)[0], 108, 1);
}

}  // namespace
}  // namespace vxr

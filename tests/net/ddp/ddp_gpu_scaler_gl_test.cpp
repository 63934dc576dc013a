/*
 * Draws known pictures through the GPU scaler and checks the 64 x 64 result pixel by pixel, with
 * the CPU scaler as the reference for each fit mode. A scaler gets an input and is set updating;
 * rendering the frame graph then runs its two targets, intermediate and panel, and read_back()
 * returns what they hold. The later tests cover when those targets draw, whether a change in the
 * source arrives within the same frame, and what DdpOutput sends over a loopback socket in its two
 * modes.
 */
#include "net/ddp/ddp_gpu_scaler.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>

#include "engine/life_source.h"
#include "net/ddp/ddp_output.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using test::BLACK;
using test::BLUE;
using test::GREEN;
using test::RED;
using test::WHITE;

// Four quadrants of distinct colours, split off-centre so a mirrored or shifted placement shows.
Image quadrants(int w, int h) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For 320 x 160 the split falls at x = 200 and y = 60, which a squash to 64 x 64 moves
            // to column 40 and row 24. Probes near the corners therefore stay clear of the blended
            // edge.
            bool right = x >= w * 5 / 8, bottom = y >= h * 3 / 8;
            std::uint8_t* p = im.pixel(x, y);
            p[0] = right && bottom ? 255 : !right && !bottom ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = bottom ? 255 : 0;
        }
    return im;  // top-left red, top-right green, bottom-left blue, bottom-right white
}

// Every fourth column white: an average over each 4 x 4 block reads a quarter grey, a sampler that
// skips texels reads black.
Image comb(int w, int h) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 4) std::fill_n(im.pixel(x, y), 3, 255);
    return im;
}

// Largest difference in any colour channel, alpha ignored. The loops run over a's size, so b must
// be at least as large.
int max_rgb_diff(const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]));
    return worst;
}

class GpuDdpScalerTest : public test::GlTest {};

TEST_F(GpuDdpScalerTest, MatchesTheCpuStagesForEveryFit) {
    struct Case {
        Image (*picture)(int, int);
        DdpFitMode fit;
        int w, h;
        // The probe is independent of the CPU result, so a placement mistake shared by both
        // scalers still fails.
        int probe_x, probe_y;  // a 64 x 64 pixel whose colour shows the placement
        std::uint32_t expect;
    };
    // Letterboxing 320 x 160 gives 64 x 32 with 16 rows of bar above and below: row 4 is bar, row
    // 18 is the picture's row 2, and row 45 its row 29. The tall picture does the same with
    // columns. For the comb, 4 of 16 texels are white, and 255 / 4 = 63.75 rounds to 0x40.
    const Case cases[] = {
        {quadrants, DdpFitMode::SQUASH, 320, 160, 2, 2, RED},
        {quadrants, DdpFitMode::SQUASH, 320, 160, 61, 61, WHITE},
        {quadrants, DdpFitMode::CROP, 320, 160, 2, 2, RED},          // covered to the edge, no bar
        {quadrants, DdpFitMode::CROP, 320, 160, 61, 2, GREEN},
        {quadrants, DdpFitMode::LETTERBOX, 320, 160, 32, 4, BLACK},  // bars above and below a wide picture
        {quadrants, DdpFitMode::LETTERBOX, 320, 160, 2, 18, RED},
        {quadrants, DdpFitMode::LETTERBOX, 320, 160, 61, 45, WHITE},
        {quadrants, DdpFitMode::LETTERBOX, 160, 320, 4, 32, BLACK},  // bars beside a tall one
        {quadrants, DdpFitMode::LETTERBOX, 160, 320, 18, 61, BLUE},
        {quadrants, DdpFitMode::CROP, 160, 320, 2, 61, BLUE},
        {comb, DdpFitMode::SQUASH, 256, 256, 32, 32, 0x404040FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fit " << static_cast<int>(c.fit) << " " << c.w << "x" << c.h);
        Image pic = c.picture(c.w, c.h);
        ImageDdpSource cpu_src(pic);
        CpuDdpScaler cpu;
        cpu.set_input(&cpu_src);
        cpu.set_fit_mode(c.fit);
        // The CPU scaler needs neither set_updating() nor a rendered frame before its picture can
        // be read.
        std::optional<Image> want = cpu.read_back();
        ASSERT_TRUE(want);

        auto tex = std::make_shared<Texture>();
        ASSERT_TRUE(tex->upload_image(pic, false));
        TextureDdpSource gpu_src(tex, c.w, c.h);
        // The texture path, and a CPU-only picture uploaded by the stage itself.
        for (DdpPictureSource* src : {static_cast<DdpPictureSource*>(&gpu_src),
                                      static_cast<DdpPictureSource*>(&cpu_src)}) {
            // A new scaler for each source, so a picture left from the texture path cannot pass
            // for the uploaded one.
            GpuDdpScaler gpu(*gfx);
            gpu.set_input(src);
            gpu.set_fit_mode(c.fit);
            gpu.set_updating(true);
            gfx->graph().render_frame();
            std::optional<Image> got = gpu.read_back();
            ASSERT_TRUE(got);
            ASSERT_EQ(got->width, 64);
            ASSERT_EQ(got->height, 64);
            // Filtering on the GPU may round differently from the CPU, hence a tolerance of 4
            // levels per channel; the probe below must match exactly.
            EXPECT_LE(max_rgb_diff(*got, *want), 4);
            EXPECT_EQ(px(*got, c.probe_x, c.probe_y), c.expect);
        }
    }
}

TEST_F(GpuDdpScalerTest, DrawsOnlyWhileUpdating) {
    auto tex = std::make_shared<Texture>();
    ASSERT_TRUE(tex->upload_image(quadrants(320, 180), false));
    TextureDdpSource src(tex, 320, 180);
    GpuDdpScaler gpu(*gfx);
    gpu.set_input(&src);
    // An input alone must not cause drawing, so this frame leaves both the counter and the
    // read-back empty.
    gfx->graph().render_frame();
    EXPECT_EQ(gpu.intermediate().frames_drawn(), 0u);  // off until asked
    EXPECT_FALSE(gpu.read_back());

    gpu.set_updating(true);
    for (int i = 0; i < 2; ++i) gfx->graph().render_frame();
    EXPECT_EQ(gpu.intermediate().frames_drawn(), 2u);
    EXPECT_EQ(gpu.panel().frames_drawn(), 2u);

    gpu.set_updating(false);
    for (int i = 0; i < 3; ++i) gfx->graph().render_frame();
    EXPECT_EQ(gpu.intermediate().frames_drawn(), 2u);
    EXPECT_EQ(gpu.panel().frames_drawn(), 2u);
    EXPECT_TRUE(gpu.read_back());  // the last picture stays readable

    // Dropping the input also drops the held picture, unlike switching updating off.
    gpu.set_input(nullptr);
    EXPECT_FALSE(gpu.read_back());
}

TEST_F(GpuDdpScalerTest, SourceChangeShowsInTheSameFrame) {
    GpuDdpScaler gpu(*gfx);
    // Made after the stages, so only the dependency puts it first.
    RenderTarget deck(gfx->graph(), "deck", 320, 180);
    Color top = COLOR_WHITE, bottom = COLOR_BLACK;
    // The colours are captured by reference, so each pass of the loop below changes what the next
    // frame draws.
    deck.set_draw([&] {
        gfx->canvas().draw_rect({0, 0, 320, 90}, top);
        gfx->canvas().draw_rect({0, 90, 320, 90}, bottom);
    });
    TargetDdpSource src(&deck);
    gpu.set_input(&src);
    gpu.set_updating(true);

    const std::pair<Color, Color> frames[] = {{Color{1, 0, 0, 1}, Color{0, 1, 0, 1}},
                                              {Color{0, 0, 1, 1}, COLOR_WHITE}};
    const std::pair<std::uint32_t, std::uint32_t> expect[] = {{RED, GREEN}, {BLUE, WHITE}};
    // A stage running one frame behind would read the white and black starting colours on the
    // first pass and red and green on the second. The fit mode is left at its default; with bars,
    // 320 x 180 would become 64 x 36 and rows 4 and 60 would both be black.
    for (int i = 0; i < 2; ++i) {
        top = frames[i].first;
        bottom = frames[i].second;
        gfx->graph().render_frame();
        std::optional<Image> got = gpu.read_back();
        ASSERT_TRUE(got);
        EXPECT_EQ(px(*got, 32, 4), expect[i].first);  // the picture's top row comes first
        EXPECT_EQ(px(*got, 32, 60), expect[i].second);
    }
}

TEST_F(GpuDdpScalerTest, OutputSendsTheScaledDeckAndTheLifeTargetDirectly) {
    FakeClock clock;
    UdpSocket panel;
    // Port 0 lets the system pick a free port, which local_port() then hands to the output.
    ASSERT_TRUE(panel.open("127.0.0.1", 0));
    auto owned = std::make_unique<GpuDdpScaler>(*gfx);
    // Kept because the output takes ownership below; the pointer is good only as long as ddp
    // lives.
    GpuDdpScaler* scaler = owned.get();
    DdpOutput ddp(clock, "127.0.0.1", "127.0.0.1", std::move(owned));
    ddp.target_ip = "127.0.0.1";
    ddp.target_port = panel.local_port();

    RenderTarget deck(gfx->graph(), "deck", 320, 180);
    deck.set_draw([&] {
        gfx->canvas().draw_rect({0, 0, 320, 90}, Color{1, 0, 0, 1});
        gfx->canvas().draw_rect({0, 90, 320, 90}, Color{0, 0, 1, 1});
    });
    LifeSource life(gfx.get(), clock, 7);
    life.reseed();
    TargetDdpSource deck_src(&deck), life_src(life.get_viewport_source());
    ddp.set_source(&deck_src);
    ddp.set_independent_source(&life_src);
    ddp.set_enabled(true);
    ASSERT_TRUE(ddp.enabled());

    // Runs one output frame in its required order: process() before the render, on_frame_drawn()
    // after it, when the targets hold the new picture. It then collects the pixel bytes that
    // reached the socket.
    auto send_frame = [&] {
        clock.advance_sec(1.0);
        ddp.process(1.0);
        gfx->graph().render_frame();
        ddp.on_frame_drawn();
        std::vector<std::uint8_t> rgb;
        pollfd p{panel.fd(), POLLIN, 0};
        // The frame spans a number of packets not known here, so reading stops once 20 ms pass
        // with nothing waiting. Payloads are joined in order of arrival.
        while (::poll(&p, 1, 20) > 0) {
            auto d = panel.receive();
            if (!d) break;
            // The size check also keeps begin() + DDP_HEADER_BYTES inside the packet; packets
            // starting with 0x42 are not counted as pixels.
            if (d->bytes.size() > DDP_HEADER_BYTES && d->bytes[0] != 0x42)
                rgb.insert(rgb.end(), d->bytes.begin() + DDP_HEADER_BYTES, d->bytes.end());
        }
        return rgb;
    };
    // Three bytes per pixel, 64 pixels per row, packed as 0xRRGGBB: (10, 63) starts at byte (63 *
    // 64 + 10) * 3 = 12126. The size must be checked first, as nothing here guards the index.
    auto rgb_at = [](const std::vector<std::uint8_t>& rgb, int x, int y) {
        const std::uint8_t* p = rgb.data() + (y * 64 + x) * 3;
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    };

    // The test never calls set_updating() itself; enabling the output in its starting mode has
    // switched the scaler on.
    EXPECT_TRUE(scaler->updating());
    std::vector<std::uint8_t> mirror = send_frame();
    ASSERT_EQ(mirror.size(), DdpOutput::FRAME_BYTES);
    EXPECT_EQ(rgb_at(mirror, 10, 0), 0xFF0000u);
    EXPECT_EQ(rgb_at(mirror, 10, 63), 0x0000FFu);

    ddp.set_mode(DdpOutput::Mode::INDEPENDENT);
    EXPECT_FALSE(scaler->updating());  // a 64 x 64 source is read as it is
    std::vector<std::uint8_t> independent = send_frame();
    ASSERT_EQ(independent.size(), DdpOutput::FRAME_BYTES);
    // Read with no clock step or render since the send, so these are the cells that were sent. No
    // scaling lies between, so the bytes must be equal, without a tolerance.
    Image cells = life.read_pixels();
    ASSERT_EQ(cells.width, 64);
    EXPECT_EQ(independent, DdpOutput::panel_bytes(cells, false, false));
}

}  // namespace
}  // namespace vxr

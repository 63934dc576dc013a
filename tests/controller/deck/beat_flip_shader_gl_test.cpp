// The beat flip's shader, pixel by pixel on a 4 x 2 picture of distinct colours, for every axis, driving
// half and treatment; off is the identity.
#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"
#include "platform/gfx/material.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

// The halves rest on this size: expected() splits columns at a literal 2, which is W / 2, and with
// H at 2 a row number is also the number of its half. A new size means reworking both.
constexpr int W = 4, H = 2;

class BeatFlipShaderGl : public test::GlTest {
protected:
    std::shared_ptr<Texture> picture() {
        Image im = Image::blank(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = im.pixel(x, y);
                // Red is 40, 100, 160 or 220 by column and green 50 or 200 by row, so the two
                // together tell which source pixel was copied.
                p[0] = static_cast<std::uint8_t>(40 + 60 * x);
                p[1] = static_cast<std::uint8_t>(50 + 150 * y);
                p[2] = 90;
                p[3] = 255;
            }
        auto tex = std::make_shared<Texture>();
        EXPECT_TRUE(tex->allocate(W, H, TextureFormat::RGBA8, im.rgba.data()));
        return tex;
    }
    Image render(const Material& m, const std::shared_ptr<Texture>& input) {
        RenderTarget target(gfx->graph(), "flip_test", W, H);
        target.set_draw([&] { gfx->canvas().draw_texture_rect(input, {0, 0, float(W), float(H)}, FitMode::STRETCH,
                                                              COLOR_WHITE, &m); });
        gfx->graph().render_frame();
        return read_back(target);
    }
};

// Which source pixel lands at (x, y).
struct Src {
    int x, y;
};
// Axis 0 splits the picture into left and right, axis 1 into rows. The driving half stays as it
// is, and the other half reads from it. For axis 0 and src 0, the pixel (3, 0) reads (0, 1) under
// treatment 1, (1, 0) under 3 and (0, 0) under 0.
Src expected(bool on, int axis, int src, int treatment, int x, int y) {
    if (!on) return {x, y};
    const bool driving = axis == 0 ? (src == 0 ? x < 2 : x >= 2) : y == src;
    if (driving) return {x, y};
    switch (treatment) {
        case 1: return {W - 1 - x, H - 1 - y};
        // A shift keeps the order of the columns, where the default mirrors them. The driving half
        // of axis 1 is a single row, so its number is src itself.
        case 3: return axis == 0 ? Src{x + (src == 0 ? -2 : 2), y} : Src{x, src};
        default: return axis == 0 ? Src{W - 1 - x, y} : Src{x, H - 1 - y};
    }
}

TEST_F(BeatFlipShaderGl, EachAxisHalfAndTreatmentCopiesTheDrivingHalfAsTold) {
    auto input = picture();
    // The reference goes through the same drawing and read-back as the flipped picture, so
    // whatever that path does to a colour cancels out of the comparison.
    Image plain = render(*gfx->shaders().make_material("passthrough"), input);
    auto m = gfx->shaders().make_material("beat_flip");
    for (bool on : {false, true})
        for (int axis : {0, 1})
            for (int src : {0, 1})
                for (int treatment : {0, 1, 3}) {
                    SCOPED_TRACE(::testing::Message() << "on " << on << " axis " << axis << " src " << src
                                                      << " treatment " << treatment);
                    m->set_uniform("flip_on", on);
                    m->set_uniform("axis", axis);
                    m->set_uniform("src_half", src);
                    m->set_uniform("treatment", treatment);
                    Image out = render(*m, input);
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x) {
                            const Src s = expected(on, axis, src, treatment, x, y);
                            EXPECT_EQ(px(out, x, y), px(plain, s.x, s.y)) << x << "," << y;
                        }
                }
}

}  // namespace
}  // namespace vxr

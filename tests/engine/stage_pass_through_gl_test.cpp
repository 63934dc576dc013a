// The effect stage stands in for its input when it would only copy it (the passthrough shader at any
// quality, no history, no slices, an overlay that draws nothing): it then draws no pass, and
// what its consumer (the output warp into the output world) shows is the same picture, pixel for pixel,
// as when the stage draws. Whatever changes the picture makes it draw again, in the same frame.
#include <gtest/gtest.h>

#include "engine/quad_warp.h"
#include "engine/shader_slot.h"
#include "platform/gfx/material.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class StagePassGl : public GlTest {
protected:
    static constexpr int W = 48, H = 27;
    void SetUp() override {
        GlTest::SetUp();
        // The deck's picture as the decoders give it: opaque where a picture is, a transparent band
        // where none is yet.
        Image im = Image::blank(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = im.pixel(x, y);
                p[0] = static_cast<std::uint8_t>(x * 5);
                p[1] = static_cast<std::uint8_t>(y * 9);
                p[2] = static_cast<std::uint8_t>((x ^ y) * 7);
                p[3] = y < 3 ? 0 : 255;
                if (y < 3) p[0] = p[1] = p[2] = 0;
            }
        input = std::make_shared<Texture>();
        ASSERT_TRUE(input->upload_image(im, false));
    }
    struct Chain {
        ShaderSlot stage;
        QuadWarp warp;
        RenderTarget output;
        Chain(GfxDevice& gfx, std::shared_ptr<Texture> in, Vec2 corner)
            : stage(gfx, W, H), output(gfx.graph(), "output", W, H) {
            stage.set_input(std::move(in));
            stage.target().set_parent(&output);
            warp.fill_rect({W, H});
            warp.set_corner(2, corner);  // a keystone: the warp resamples what it is given
            warp.set_source(stage.texture());
            output.set_draw([this, &gfx] { warp.draw(gfx.canvas()); });
        }
    };
    Image frame(Chain& c) {
        c.stage.process(1.0 / 60);
        gfx->graph().render_frame();
        return read_back(c.output);
    }
    static int differing(const Image& a, const Image& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) n += px(a, x, y) != px(b, x, y);
        return n;
    }
    std::shared_ptr<Texture> input;
};

TEST_F(StagePassGl, StandsInForItsInputWithTheSamePictureAndDrawsWhenItWouldChangeIt) {
    for (Vec2 corner : {Vec2{W, H}, Vec2{W - 7.5f, H - 4.0f}}) {  // an identity warp and a bent one
        Chain c(*gfx, input, corner);
        const Image passed = frame(c);
        EXPECT_TRUE(c.stage.passes_through());
        EXPECT_EQ(c.stage.target().frames_drawn(), 1u);  // counted as drawn, notifications and all
        // Forced to draw (an overlay that draws something invisible): the same pixels.
        c.stage.set_overlay([](Canvas& cv) { cv.draw_rect({0, 0, 1, 1}, Color{0, 0, 0, 0}); });
        const Image drawn = frame(c);
        EXPECT_FALSE(c.stage.passes_through());
        EXPECT_EQ(differing(passed, drawn), 0);
        EXPECT_EQ(differing(read_back(*c.stage.texture()), read_back(*input)), 0);
        c.stage.set_overlay([](Canvas&) {});  // set but drawing nothing: stands in again
        EXPECT_EQ(differing(frame(c), passed), 0);
        EXPECT_TRUE(c.stage.passes_through());
    }

    // Each of these changes the picture, so the stage draws, in the frame of the change.
    Chain c(*gfx, input, {W, H});
    frame(c);
    ASSERT_TRUE(c.stage.passes_through());
    const struct {
        const char* what;
        std::function<void()> on, off;
    } cases[] = {
        {"an effect", [&] { c.stage.set_shader(gfx->shaders().load("solarize")); },
         [&] { c.stage.set_shader(gfx->shaders().passthrough()); }},
        {"history", [&] { c.stage.set_history_enabled(true); }, [&] { c.stage.set_history_enabled(false); }},
        {"slices", [&] { c.stage.set_slice_history_enabled(true); }, [&] { c.stage.set_slice_history_enabled(false); }},
        {"an overlay that draws (the test grid)", [&] { c.stage.set_overlay([](Canvas& cv) { cv.draw_rect({2, 2, 4, 4}, COLOR_WHITE); }); },
         [&] { c.stage.set_overlay({}); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.on();
        frame(c);
        EXPECT_FALSE(c.stage.passes_through());
        EXPECT_NE(c.stage.texture()->gl_handle(), input->gl_handle());
        k.off();
        frame(c);
        EXPECT_TRUE(c.stage.passes_through());
    }
    // A smaller quality with nothing to draw stands in too: no pass of its own, and the output is the
    // picture of full quality, pixel for pixel; an effect then draws at the smaller size.
    const Image full = frame(c);
    c.stage.set_size(W / 2, H / 2);
    EXPECT_EQ(differing(frame(c), full), 0);
    EXPECT_TRUE(c.stage.passes_through());
    c.stage.set_shader(gfx->shaders().load("solarize"));
    frame(c);
    EXPECT_FALSE(c.stage.passes_through());
    EXPECT_EQ(c.stage.texture()->width(), W / 2);
    c.stage.set_shader(gfx->shaders().passthrough());
    c.stage.set_size(W, H);

    // Its own picture as its input can never stand in.
    c.stage.set_input(c.stage.texture());
    frame(c);
    EXPECT_FALSE(c.stage.passes_through());
}

}  // namespace
}  // namespace vxr

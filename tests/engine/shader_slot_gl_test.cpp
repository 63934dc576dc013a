// The effect stage: the effect material, the previous-frame buffer and the slit-scan atlas, on llvmpipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "engine/shader_slot.h"
#include "platform/gfx/material.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

class ShaderSlotGl : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        input = std::make_shared<Texture>();
        set_colour(0);
    }
    // The input becomes one solid colour, a different one for each frame number.
    void set_colour(int k) {
        Image im = Image::blank(4, 4, static_cast<std::uint8_t>(40 * (k % 6)), static_cast<std::uint8_t>(200 - 30 * (k % 6)),
                                static_cast<std::uint8_t>(k * 17 % 256), 255);
        ASSERT_TRUE(input->upload_image(im, false));
    }
    static std::uint32_t colour_of(int k) {
        return (std::uint32_t(40 * (k % 6)) << 24) | (std::uint32_t(200 - 30 * (k % 6)) << 16) |
               (std::uint32_t(k * 17 % 256) << 8) | 0xFF;
    }
    void frame(ShaderSlot& s) {
        s.process(1.0 / 60);
        gfx->graph().render_frame();
    }
    template <typename T>
    static T value(const Material& m, const char* name) {
        auto v = m.uniform(name);
        EXPECT_TRUE(v.has_value()) << name;
        if (!v || !std::holds_alternative<T>(*v)) return T{};
        return std::get<T>(*v);
    }
    std::shared_ptr<Texture> input;
};

TEST_F(ShaderSlotGl, PassthroughDrawsTheInputStretchedAtTheStageSizeWithOverlayOnTop) {
    ShaderSlot s(*gfx, 24, 12);
    s.set_input(input);
    s.set_overlay([](Canvas& c) { c.draw_rect({0, 0, 4, 4}, COLOR_WHITE); });
    frame(s);
    Image im = read_back(*s.texture());
    ASSERT_EQ(im.width, 24);
    EXPECT_EQ(px(im, 20, 10), colour_of(0));
    EXPECT_EQ(px(im, 1, 1), WHITE);
    s.set_size(10, 6);
    frame(s);
    EXPECT_EQ(read_back(*s.texture()).width, 10);
}

TEST_F(ShaderSlotGl, HistoryHoldsThePreviousFrameAndFollowsTheEffectSwitch) {
    ShaderSlot s(*gfx, 16, 8);
    s.set_input(input);
    // Left half: the input now; right half: the left half of the stage's previous output.
    auto trails = gfx->shaders().build(
        "test_history",
        "uniform sampler2D prev_frame;\nuniform bool history_bound = false;\n"
        "void main() {\n"
        "  if (UV.x < 0.5) COLOR = texture(TEXTURE, UV);\n"
        "  else COLOR = history_bound ? texture(prev_frame, vec2(UV.x - 0.5, UV.y)) : vec4(1.0, 0.0, 1.0, 1.0);\n"
        "}\n");
    ASSERT_NE(trails, nullptr);
    s.set_shader(trails);
    s.set_history_enabled(true);
    ASSERT_NE(s.history_target(), nullptr);
    EXPECT_TRUE(value<bool>(*s.get_shader_material(), "history_bound"));
    for (int k = 1; k <= 3; ++k) {
        set_colour(k);
        frame(s);
        Image im = read_back(*s.texture());
        EXPECT_EQ(px(im, 2, 4), colour_of(k)) << k;
        if (k > 1) {
            EXPECT_EQ(px(im, 12, 4), colour_of(k - 1)) << k;
        }
    }
    // Another effect without history: unbound and stopped; back again: bound and running.
    s.set_shader(gfx->shaders().passthrough());
    s.set_history_enabled(false);
    EXPECT_FALSE(value<bool>(*s.get_shader_material(), "history_bound"));
    EXPECT_EQ(s.history_target()->update_mode(), UpdateMode::DISABLED);
    RenderTarget* buffer = s.history_target();
    s.set_shader(trails);
    s.set_history_enabled(true);
    EXPECT_EQ(s.history_target(), buffer);  // made once, reused
    EXPECT_EQ(s.history_target()->update_mode(), UpdateMode::ALWAYS);
    EXPECT_TRUE(value<bool>(*s.get_shader_material(), "history_bound"));
}

TEST_F(ShaderSlotGl, SliceBandsIndexAndPrimeFollowTheirRules) {
    ShaderSlot s(*gfx, 8, 8);
    s.set_input(input);
    s.set_slice_bands(2);
    s.set_slice_history_enabled(true);
    EXPECT_TRUE(value<bool>(*s.get_shader_material(), "slices_bound"));
    const Material& fx = *s.get_shader_material();
    struct Step {
        int band;
        bool prime;
        int written;  // which of the two atlas targets
    };
    const Step want[] = {{1, true, 0}, {0, false, 1}, {1, false, 0}, {0, false, 1}};
    for (const Step& w : want) {
        frame(s);
        EXPECT_EQ(value<int>(fx, "write_index"), w.band);
        EXPECT_EQ(value<int>(fx, "bands"), 2);
        const Material& writer = *s.slice_writer_material(w.written);
        EXPECT_EQ(value<int>(writer, "band_index"), w.band);
        EXPECT_EQ(value<bool>(writer, "prime"), w.prime);
        EXPECT_EQ(value<std::shared_ptr<Texture>>(fx, "slices"), s.slice_target(w.written)->texture());
        EXPECT_EQ(value<std::shared_ptr<Texture>>(writer, "prev_atlas"), s.slice_target(1 - w.written)->texture());
        EXPECT_EQ(s.slice_target(1 - w.written)->update_mode(), UpdateMode::DISABLED);
    }
    // The present count again (or one clamped to it): no reset, no prime.
    s.set_slice_bands(2);
    s.set_slice_bands(1);
    frame(s);
    EXPECT_EQ(value<int>(fx, "write_index"), 1);
    EXPECT_FALSE(value<bool>(*s.slice_writer_material(0), "prime"));
    // A new count: clamped, index reset, primed: the next write goes to band 1.
    s.set_slice_bands(300);
    EXPECT_EQ(s.slice_bands(), 256);
    frame(s);
    EXPECT_EQ(value<int>(fx, "write_index"), 1);
    EXPECT_TRUE(value<bool>(*s.slice_writer_material(1), "prime"));
    s.set_slice_axis(7);
    EXPECT_EQ(s.slice_axis(), 1);
    frame(s);
    EXPECT_TRUE(value<bool>(*s.slice_writer_material(0), "prime"));
    EXPECT_EQ(value<int>(*s.slice_writer_material(0), "axis"), 1);

    // A new shader while slices run is bound at once, before the next frame.
    auto other = gfx->shaders().build("test_other", "uniform sampler2D slices;\nvoid main() { COLOR = texture(slices, UV); }\n");
    s.set_shader(other);
    EXPECT_EQ(value<std::shared_ptr<Texture>>(fx, "slices"), s.slice_target(0)->texture());
    EXPECT_TRUE(value<bool>(fx, "slices_bound"));
    s.set_slice_history_enabled(false);
    EXPECT_FALSE(value<bool>(fx, "slices_bound"));
    frame(s);
    EXPECT_EQ(s.slice_target(0)->update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(s.slice_target(1)->update_mode(), UpdateMode::DISABLED);
}

TEST_F(ShaderSlotGl, SlitScanStripsGrowOlderFromTheTopOrLeftWithThisFrameFirstInAFixedOrder) {
    struct Case {
        int axis;
        int w, h;
    };
    for (const Case& c : {Case{0, 8, 16}, Case{1, 16, 8}}) {
        SCOPED_TRACE(c.axis);
        ShaderSlot s(*gfx, c.w, c.h);
        s.set_input(input);
        s.set_shader(gfx->shaders().load("slit_scan"));
        s.get_shader_material()->set_uniform("direction", c.axis);
        s.set_slice_bands(4);
        s.set_slice_axis(c.axis);
        s.set_slice_history_enabled(true);
        // Frame 1 primes the atlas with its picture; from then on strip d shows frame k - d (frame 1 where
        // that is earlier), the same order at every frame: no seam wanders through the picture.
        for (int k = 1; k <= 9; ++k) {
            set_colour(k);
            frame(s);
            if (k < 3) continue;
            Image im = read_back(*s.texture());
            for (int strip = 0; strip < 4; ++strip) {
                const int along = strip * 4 + 2;
                const int x = c.axis == 0 ? 3 : along, y = c.axis == 0 ? along : 3;
                EXPECT_EQ(px(im, x, y), colour_of(std::max(1, k - strip))) << "frame " << k << ", strip " << strip;
            }
        }
    }
}

}  // namespace
}  // namespace vxr

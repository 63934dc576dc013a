#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controller/kit/effect_table.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/material.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

constexpr int W = 96, H = 54;

// Uniforms that the effect panel's sliders and the modulation write on top of the apply-time ones.
std::vector<std::string> panel_and_mod_uniforms(const std::string& effect) {
    if (effect == "RGB Shift") return {"amount"};
    if (effect == "Kaleidoscope") return {"segments"};
    if (effect == "Feedback") return {"zoom", "rotation", "decay"};
    if (effect == "Pixelate") return {"coarse_blocks"};
    if (effect == "Chroma") return {"amount", "jitter"};
    if (effect == "HUD") return {"hud_scale", "weight"};
    if (effect == "HUD Rings") return {"ring_scale", "steps", "rings", "thickness"};
    if (effect == "Crowd") return {"reach", "push"};
    return {};
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Diff {
    int max = 0;
    double changed = 0.0;  // fraction of pixels whose largest channel difference exceeds 24
};

Diff diff(const Image& a, const Image& b) {
    Diff d;
    int changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int m = 0;
            for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
            d.max = std::max(d.max, m);
            changed += m > 24;
        }
    }
    d.changed = double(changed) / (a.width * a.height);
    return d;
}

double mean_luma(const Image& im, int x0, int x1) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < im.height; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = im.pixel(x, y);
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++n;
        }
    }
    return sum / n;
}

class EffectShadersGl : public test::GlTest {
protected:
    // Coloured 8 px checks under a brightness ramp, with a white patch for the bright-pass effects.
    std::shared_ptr<Texture> picture() {
        Image im = Image::blank(W, H);
        const std::uint8_t palette[4][3] = {{230, 40, 40}, {40, 200, 60}, {50, 60, 230}, {220, 210, 60}};
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const std::uint8_t* c = palette[((x / 8) + 2 * (y / 8)) % 4];
                float ramp = 0.35f + 0.65f * float(x) / (W - 1);
                std::uint8_t* p = im.pixel(x, y);
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(c[k] * ramp);
                if (x >= 60 && x < 72 && y >= 8 && y < 20) p[0] = p[1] = p[2] = 255;
            }
        }
        auto tex = std::make_shared<Texture>();
        EXPECT_TRUE(tex->allocate(W, H, TextureFormat::RGBA8, im.rgba.data()));
        return tex;
    }

    Image render(const Material& m, const std::shared_ptr<Texture>& input, int w = W, int h = H) {
        RenderTarget target(gfx->graph(), "effect_test", w, h);
        target.set_draw([&] {
            gfx->canvas().set_time(1.25);
            gfx->canvas().draw_texture_rect(input, {0, 0, float(w), float(h)}, FitMode::STRETCH, COLOR_WHITE, &m);
        });
        gfx->graph().render_frame();
        return read_back(target);
    }

    // A material on the effect's shader with what the controller writes when it is chosen.
    std::shared_ptr<Material> chosen(int effect, float intensity, const EffectValues& values = {}) {
        auto m = gfx->shaders().make_material(effect_list()[std::size_t(effect)].shader);
        apply_uniform_writes(*m, effect_param_writes(effect, values));
        m->set_uniform("intensity", intensity);
        return m;
    }
};

TEST_F(EffectShadersGl, EveryEffectShaderBuildsAndDeclaresWhatTheShowWrites) {
    const EffectList& list = effect_list();
    for (int i = 1; i < EFFECT_COUNT; ++i) {
        const EffectEntry& e = list[std::size_t(i)];
        SCOPED_TRACE(e.name);
        ShaderSource src = parse_shader_source(read_text(VXR_SOURCE_DIR "/shaders/" + e.shader + ".glsl"));
        EXPECT_TRUE(src.errors.empty()) << src.errors.front();
        std::string log;
        auto program = ShaderProgram::build(e.shader, src, &log);
        ASSERT_NE(program, nullptr) << log;

        std::set<std::string> wanted = {"intensity"};
        for (const auto& w : effect_param_writes(i, EffectValues{})) wanted.insert(w.name);
        for (const auto& u : panel_and_mod_uniforms(e.name)) wanted.insert(u);
        if (effect_takes_crowd(i)) wanted.insert({"crowd", "crowd_n", "aspect"});
        if (e.history) wanted.insert({"prev_frame", "history_bound"});
        if (e.slices) wanted.insert({"slices", "write_index", "bands", "slices_bound"});
        // Active, not just declared: a uniform the compiler dropped would ignore its writes.
        for (const std::string& name : wanted) EXPECT_NE(program->find(name), nullptr) << name;
        EXPECT_TRUE(program->default_value("intensity").has_value());
    }
}

// Intensity 1 must visibly change the picture and intensity 0 leave it as it was; the values the
// controller writes must fit the declared types (no "wrong type" warnings).
TEST_F(EffectShadersGl, IntensityOneChangesThePictureAndZeroLeavesIt) {
    auto input = picture();
    Image plain = render(*gfx->shaders().make_material("passthrough"), input);
    LogCapture logs;
    for (int i = 1; i < EFFECT_COUNT; ++i) {
        SCOPED_TRACE(effect_list()[std::size_t(i)].name);
        Diff on = diff(render(*chosen(i, 1.0f), input), plain);
        EXPECT_GT(on.changed, 0.03) << "max " << on.max;
        Diff off = diff(render(*chosen(i, 0.0f), input), plain);
        EXPECT_LE(off.max, 3);
    }
    EXPECT_FALSE(logs.contains("wrong type")) << logs.text();
}

TEST_F(EffectShadersGl, TrailsReadsThePreviousFrameAndSlitScanTheAtlasWhileBound) {
    auto input = picture();
    auto other = Texture::solid(W, H, 0, 0, 0, 255);
    const int trails = effect_index("Trails"), slit = effect_index("Slit-Scan");

    auto t = chosen(trails, 1.0f);
    Image unbound = render(*t, input);
    t->set_uniform("prev_frame", other);
    EXPECT_EQ(diff(render(*t, input), unbound).max, 0);  // not live until bound
    t->set_uniform("history_bound", true);
    Image mixed = render(*t, input);
    // Mix with a black last frame at decay 0.9: the picture sinks to about a tenth.
    EXPECT_LT(mean_luma(mixed, 0, W), 0.2 * mean_luma(render(*gfx->shaders().make_material("passthrough"), input), 0, W));
    t->set_uniform("blend", 1);  // Max keeps the brighter: the new picture wins over black
    EXPECT_LE(diff(render(*t, input), render(*gfx->shaders().make_material("passthrough"), input)).max, 3);

    auto s = chosen(slit, 1.0f);
    s->set_uniform("slices", other);
    s->set_uniform("bands", 8);
    s->set_uniform("write_index", 0);
    s->set_uniform("slices_bound", true);
    Image atlas = render(*s, input);
    EXPECT_LT(mean_luma(atlas, 0, W), 20.0);  // the (black) atlas is what shows
}

TEST_F(EffectShadersGl, CrowdSpotlightFollowsTheTrackedPoint) {
    auto white = Texture::solid(W, H, 255, 255, 255, 255);
    const int crowd = effect_index("Crowd");
    auto m = chosen(crowd, 1.0f);
    m->set_uniform("mode", 0);  // Spotlight: the lit pool is where the person is
    std::array<CrowdPoint, CROWD_POINTS> points{};
    points[0] = {0.2f, 0.5f, 0.3f, 1.0f};
    apply_uniform_writes(*m, crowd_uniform_writes(points, 1, crowd_aspect(1920, 1080)));
    Image left = render(*m, white);
    points[0].x = 0.8f;
    apply_uniform_writes(*m, crowd_uniform_writes(points, 1, crowd_aspect(1920, 1080)));
    Image right = render(*m, white);
    EXPECT_GT(mean_luma(left, 0, W / 3), 2.0 * mean_luma(left, 2 * W / 3, W));
    EXPECT_GT(mean_luma(right, 2 * W / 3, W), 2.0 * mean_luma(right, 0, W / 3));
}

// The glyph bitmaps reach the screen the right way round: "L" lights its left column and bottom row.
TEST_F(EffectShadersGl, AsciiCustomTextDrawsItsGlyphs) {
    constexpr int S = 60;
    auto white = Texture::solid(S, S, 255, 255, 255, 255);
    EffectValues v;
    const int ascii = effect_index("ASCII");
    v.set(ascii, "columns", 6);  // 10 px cells, 2 px glyph dots without spacing
    v.set(ascii, "spacing", 0);
    v.set(ascii, "mode", 3);
    v.set_text(ascii, "L");
    Image im = render(*chosen(effect_index("ASCII"), 1.0f, v), white, S, S);
    auto lit = [&](int x, int y) { return im.pixel(x, y)[0] > 128; };
    EXPECT_TRUE(lit(1, 1));    // top-left dot
    EXPECT_TRUE(lit(1, 5));    // left column
    EXPECT_FALSE(lit(9, 1));   // top-right dot is dark
    EXPECT_FALSE(lit(5, 5));   // inside is dark
    EXPECT_TRUE(lit(9, 9));    // bottom row, right end
    EXPECT_TRUE(lit(11, 1));   // the next cell repeats the text
}

// A drawn region's ASCII gets only "intensity": it still draws glyphs, not an empty grid.
TEST_F(EffectShadersGl, AsciiWithoutItsTablesStillDrawsGlyphs) {
    constexpr int S = 60;
    auto white = Texture::solid(S, S, 255, 255, 255, 255);
    auto region = gfx->shaders().make_material("ascii");
    region->set_uniform("intensity", 1.0f);
    region->set_uniform("columns", 6.0f);
    Image im = render(*region, white, S, S);
    int lit = 0;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) lit += im.pixel(x, y)[0] > 128;
    EXPECT_GT(lit, S * S / 5);
    // And it matches the table the controller writes.
    Image written = render(*chosen(effect_index("ASCII"), 1.0f, [] {
        EffectValues v;
        v.set(effect_index("ASCII"), "columns", 6);
        return v;
    }()), white, S, S);
    EXPECT_EQ(diff(im, written).max, 0);
}

// A slider's value on one effect must not reach another effect that declares the same uniform.
TEST_F(EffectShadersGl, UniformStoreKeepsSharedNamesApart) {
    auto input = picture();
    const int rgb = effect_index("RGB Shift"), chroma = effect_index("Chroma");
    auto stage = gfx->shaders().make_material("rgb_shift");  // the stage's one material
    EffectUniformStore stores;
    stores.switch_effect(*stage, EFFECT_OFF, rgb);
    stage->set_uniform("amount", 0.05f);
    stage->set_uniform("intensity", 1.0f);

    stage->set_shader(gfx->shaders().load("chromatic_aberration"));
    stores.switch_effect(*stage, rgb, chroma);
    EXPECT_NEAR(present_uniform_float(*stage, "amount", -1.0f), 0.025f, 1e-6);  // Chroma's own default
    auto fresh = gfx->shaders().make_material("chromatic_aberration");
    fresh->set_uniform("intensity", 1.0f);
    EXPECT_EQ(diff(render(*stage, input), render(*fresh, input)).max, 0);

    stage->set_shader(gfx->shaders().load("rgb_shift"));
    stores.switch_effect(*stage, chroma, rgb);
    EXPECT_FLOAT_EQ(present_uniform_float(*stage, "amount", -1.0f), 0.05f);
}

}  // namespace
}  // namespace vxr

// Materials and shader files on GL: identity across shader changes, file defaults, fallbacks, arrays.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/gfx/material.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using namespace test;

// Checks uniform values where they end up, by drawing through small test shaders and comparing the
// centre pixel with a colour worked out by hand. shade() is the route: it makes a temporary
// target, runs one graph frame and reads the pixel back. Programs come from source strings through
// the device's library, or from .glsl files that the tests write into the fixture's folder before
// opening a ShaderLibrary on it. Expected colours read as 0xRRGGBBAA, with each channel the
// shader's output times 255, rounded.
class MaterialGl : public GlTest {
protected:
    // Draws a 4x4 white rect through `material` and returns the centre pixel.
    std::uint32_t shade(const Material& material, std::shared_ptr<Texture> tex = nullptr) {
        RenderTarget rt(gfx->graph(), "probe", 4, 4);
        // The lambda refers to this call's arguments and runs inside render_frame() below. The
        // target dies on return, so no later frame can call it with dead references.
        rt.set_draw([&] {
            if (tex) gfx->canvas().draw_texture_rect(tex, {0, 0, 4, 4}, FitMode::STRETCH, COLOR_WHITE, &material);
            else gfx->canvas().draw_rect({0, 0, 4, 4}, COLOR_WHITE, &material);
        });
        gfx->graph().render_frame();
        return px(read_back(rt), 2, 2);
    }
    void write_shader(const std::string& name, const std::string& text) {
        dir.write(name + ".glsl", text);
    }
    TempDir dir;
};

TEST_F(MaterialGl, NewShaderKeepsIdentityAndValuesAndAppliesOnlyWhatItDeclares) {
    auto red = gfx->shaders().build("red_by", "uniform float level;\nvoid main() { COLOR = vec4(level, 0.0, 0.0, 1.0); }");
    auto green = gfx->shaders().build(
        "green_by", "uniform float level;\nuniform vec2 mix_ab;\n"
                    "void main() { COLOR = vec4(mix_ab.x, level, mix_ab.y, 1.0); }");
    ASSERT_TRUE(red && green);
    Material m(red);
    m.set_uniform("level", 0.8f);
    m.set_uniform("mix_ab", Vec2{0.2f, 0.4f});   // not declared by `red`: kept, not applied
    m.set_uniform("no_such_uniform", 3);          // ignored without error
    EXPECT_EQ(shade(m), 0xCC0000FFu);
    const Material* identity = &m;
    m.set_shader(green);
    EXPECT_EQ(&m, identity);
    // 0.2, 0.8 and 0.4 times 255 are 51, 204 and 102, hence 33 CC 66. mix_ab was set while `red`
    // was in use, so red and blue here show that the material stored it and applied it once a
    // shader declared it.
    EXPECT_EQ(shade(m), 0x33CC66FFu);
    EXPECT_EQ(std::get<float>(*m.uniform("level")), 0.8f);
}

TEST_F(MaterialGl, SharedProgramDoesNotLeakValuesBetweenMaterials) {
    auto prog = gfx->shaders().build("lvl", "uniform float level = 0.25;\nvoid main() { COLOR = vec4(level, 0.0, 0.0, 1.0); }");
    ASSERT_TRUE(prog);
    Material a(prog), b(prog);
    a.set_uniform("level", 1.0f);
    // `a` has to draw first: GL keeps uniform values in the program object, so its 1.0 is what `b`
    // would inherit if its own draw did not put the declared default back.
    EXPECT_EQ(shade(a), RED);
    EXPECT_EQ(shade(b), 0x400000FFu);  // b falls back to the file's default, not a's leftover
}

TEST_F(MaterialGl, ShaderFileDefaultsReachAFreshMaterial) {
    write_shader("tinted",
                 "uniform float intensity = 0.5;\n"
                 "uniform int steps = 3;\n"
                 "uniform bool invert = true;\n"
                 "uniform vec4 tint = vec4(0.0, 0.0, 1.0, 1.0);\n"
                 "void main() {\n"
                 "    float s = float(steps) / 12.0;\n"
                 "    COLOR = vec4(invert ? 1.0 - intensity * 0.5 : intensity, s, tint.b, 1.0);\n"
                 "}\n");
    // The library gets the temporary folder as its root, so "tinted" resolves to the file written
    // above and not to one of the project's shaders.
    ShaderLibrary lib(dir.path().string());
    auto m = lib.make_material("tinted");
    EXPECT_EQ(m->shader()->name(), "tinted");
    EXPECT_EQ(std::get<float>(*m->uniform("intensity")), 0.5f);
    EXPECT_EQ(shade(*m), 0xBF40FFFFu);  // 0.75, 0.25, 1.0
    m->set_uniform("invert", false);
    m->set_uniform("steps", 6.0f);  // a float into an int uniform converts
    // With invert off, red is intensity itself, 0.5, and green is 6 / 12 = 0.5; both round from
    // 127.5 to 0x80.
    EXPECT_EQ(shade(*m), 0x8080FFFFu);
}

TEST_F(MaterialGl, BrokenOrMissingShadersFallBackToPassthrough) {
    write_shader("broken", "void main() { COLOR = vec4(undefined_thing); }\n");
    ShaderLibrary lib(dir.path().string());
    struct Case {
        const char* name;
        const char* log;
    };
    // Three separate ways to fail: a file that does not compile, a name with no file, and a name
    // that climbs out of the folder. Each has its own log text, so a case that failed for another
    // case's reason would be noticed.
    const Case cases[] = {{"broken", "compile error"}, {"absent", "no file"}, {"../etc/passwd", "refused"}};
    for (const Case& c : cases) {
        // Made anew for each case, so a message logged for an earlier name cannot satisfy the
        // checks for a later one.
        LogCapture log;
        bool fell_back = false;
        auto prog = lib.load(c.name, &fell_back);
        EXPECT_TRUE(fell_back) << c.name;
        ASSERT_TRUE(prog) << c.name;
        EXPECT_EQ(prog->name(), "passthrough") << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
        EXPECT_TRUE(log.contains("falling back to passthrough"));
    }
    // The folder has no passthrough file either: the built-in one draws the texture.
    auto m = lib.make_material("broken");
    EXPECT_EQ(shade(*m, Texture::solid(2, 2, 0, 255, 0, 255)), GREEN);
}

TEST_F(MaterialGl, ArraysSamplersAndBuiltins) {
    auto prog = gfx->shaders().build(
        "arrays",
        "uniform int text_chars[64];\n"
        "uniform int alphabet[37];\n"
        "uniform float weights[4];\n"
        "uniform sampler2D mask_tex;\n"
        "void main() {\n"
        "    float a = float(text_chars[63] + alphabet[36]) / 255.0;\n"
        "    COLOR = vec4(a, weights[3], texture(mask_tex, UV).b + ITEM_SIZE.x / 255.0, 1.0);\n"
        "}\n");
    ASSERT_TRUE(prog);
    Material m(prog);
    // The sizes match the declared lengths, 64 and 37, and only the last elements are set. An
    // upload that stopped short of the end would lose them and lower the red channel.
    std::vector<int> chars(64, 0), alpha(37, 0);
    chars[63] = 100;
    alpha[36] = 55;
    m.set_uniform("text_chars", chars);
    m.set_uniform("alphabet", alpha);
    m.set_uniform("weights", std::vector<float>{0, 0, 0, 0.5f});
    // mask_tex unset: black, so blue is ITEM_SIZE.x = 4 only.
    EXPECT_EQ(shade(m), 0x9B8004FFu);
    m.set_uniform("mask_tex", Texture::solid(1, 1, 0, 0, 200, 255));
    // The mask's blue of 200 plus the item width of 4 gives 204, 0xCC.
    EXPECT_EQ(shade(m), 0x9B80CCFFu);
    LogCapture log;
    m.set_uniform("mask_tex", 1.0f);  // wrong kind: black, warned
    EXPECT_EQ(shade(m), 0x9B8004FFu);
    EXPECT_TRUE(log.contains("wrong type"));
}

TEST_F(MaterialGl, TexturePixelSizeAndTimeReachTheShader) {
    auto prog = gfx->shaders().build(
        "builtins", "void main() { COLOR = vec4(TEXTURE_PIXEL_SIZE.x * 2.0, TEXTURE_PIXEL_SIZE.y * 4.0, TIME / 10.0, 1.0); }");
    ASSERT_TRUE(prog);
    Material m(prog);
    gfx->canvas().set_time(5.0);
    // The sides and factors differ on purpose: with x and y swapped, red and green would both come
    // out at 0.5.
    EXPECT_EQ(shade(m, Texture::solid(8, 4, 0, 0, 0, 255)), 0x40FF80FFu);  // 1/8*2, 1/4*4, 0.5
}

}  // namespace
}  // namespace vxr

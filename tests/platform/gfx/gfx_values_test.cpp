// The GL-free pieces of the drawing layer: shader-file defaults, UTF-8, fit rectangles, mesh grids.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/mesh.h"
#include "platform/gfx/shader.h"

namespace vxr {
namespace {

// The parser moves each uniform's default out of the source and stores it under the uniform's
// name, in the C++ type that matches the declaration.
TEST(ShaderSource, DefaultsAreParsedAndStripped) {
    ShaderSource s = parse_shader_source(
        "uniform float intensity = 0.5;\n"
        "uniform highp int steps = 32; // rings\n"
        "  uniform bool invert=true;\n"
        "uniform vec2 cells = vec2(8.0, 4.5);\n"
        "uniform vec3 tint = vec3(0.25);\n"
        "uniform vec4 colour = vec4(1.0, 0.5, 0.25, 1.0);\n"
        "uniform float weight = 3.5e-3;\n"
        "uniform sampler2D mask_tex;\n"
        "uniform int text_chars[64];\n"
        "void main() { float a = 1.0; }\n");
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(std::get<float>(s.defaults.at("intensity")), 0.5f);
    EXPECT_EQ(std::get<int>(s.defaults.at("steps")), 32);
    EXPECT_EQ(std::get<bool>(s.defaults.at("invert")), true);
    EXPECT_EQ(std::get<Vec2>(s.defaults.at("cells")), (Vec2{8.0f, 4.5f}));
    // A single constructor argument fills all three components, as in GLSL.
    EXPECT_EQ(std::get<Vec3>(s.defaults.at("tint")), (Vec3{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(std::get<Vec4>(s.defaults.at("colour")), (Vec4{1.0f, 0.5f, 0.25f, 1.0f}));
    // 0.0035 has no exact binary form, unlike the other float defaults here, hence the tolerant
    // comparison.
    EXPECT_FLOAT_EQ(std::get<float>(s.defaults.at("weight")), 0.0035f);
    // Nine uniforms are declared, but the sampler and the array have no default and get no entry.
    EXPECT_EQ(s.defaults.size(), 7u);
    EXPECT_EQ(std::count(s.code.begin(), s.code.end(), '='), 1) << s.code;  // only the body's '=' is left
    EXPECT_NE(s.code.find("uniform highp int steps; // rings"), std::string::npos);
    EXPECT_NE(s.code.find("uniform int text_chars[64];"), std::string::npos);
}

TEST(ShaderSource, BadDefaultsAreReportedAndStripped) {
    // In turn: not a number, a fraction for an int, the wrong vector type, a number for a bool,
    // and too many components. Each must give exactly one error and no default.
    for (const char* line : {"uniform float k = abc;", "uniform int n = 1.5;", "uniform vec2 v = vec3(1.0, 2.0);",
                             "uniform bool b = 1;", "uniform vec2 v = vec2(1.0, 2.0, 3.0);"}) {
        ShaderSource s = parse_shader_source(line);
        EXPECT_TRUE(s.defaults.empty()) << line;
        ASSERT_EQ(s.errors.size(), 1u) << line;
        EXPECT_EQ(s.code.find('='), std::string::npos) << line;  // GLSL ES would refuse the initialiser
    }
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        const char* text;
        std::u32string want;
    };
    // A malformed sequence costs one U+FFFD per bad byte and decoding resumes at the next byte. In
    // the last case E2 and 82 are replaced singly and the Z after them survives.
    const Case cases[] = {
        {"AZ", U"AZ"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x8E\xB5", U"\U0001F3B5"},
        {"a\xFFz", U"a\uFFFDz"},
        {"\xC3", U"\uFFFD"},                  // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},        // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xE2\x82Z", U"\uFFFD\uFFFDZ"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_decode(c.text), c.want) << c.text;
}

TEST(FitTexture, StretchCoverAndContain) {
    struct Case {
        int tw, th;
        FitMode fit;
        Rect2 rect, uv;
    };
    // The origin is off zero so that a result which forgets to add it fails. CONTAIN of 100x400
    // scales by 0.25 to 25x100 and centres it at x = 10 + (100 - 25) / 2 = 47.5; COVER of 200x100
    // shows the middle half, u from 0.25 to 0.75.
    const Rect2 dst{10, 20, 100, 100};
    const Case cases[] = {
        {200, 100, FitMode::STRETCH, dst, {0, 0, 1, 1}},
        {200, 100, FitMode::COVER, dst, {0.25f, 0, 0.5f, 1}},    // wide picture: sides cropped
        {100, 400, FitMode::COVER, dst, {0, 0.375f, 1, 0.25f}},  // tall picture: top and bottom cropped
        {200, 100, FitMode::CONTAIN, {10, 45, 100, 50}, {0, 0, 1, 1}},
        {100, 400, FitMode::CONTAIN, {47.5f, 20, 25, 100}, {0, 0, 1, 1}},
        {0, 0, FitMode::COVER, dst, {0, 0, 1, 1}},  // no texture yet
    };
    for (const Case& c : cases) {
        FitResult r = fit_texture(c.tw, c.th, dst, c.fit);
        EXPECT_EQ(r.rect, c.rect) << c.tw << "x" << c.th;
        EXPECT_EQ(r.uv, c.uv) << c.tw << "x" << c.th;
    }
}

TEST(Mesh2D, LargestGridFitsSixteenBitIndices) {
    Mesh2D mesh;
    mesh.set_grid(Mesh2D::MAX_GRID, Mesh2D::MAX_GRID, {0, 0, 280, 140});
    // The largest grid is 29 by 29 points, 841 vertices, far below the 65536 that 16-bit indices
    // can address. Its 28 * 28 cells of two triangles make the 1568 below.
    EXPECT_EQ(mesh.vertices().size(), 841u);
    EXPECT_EQ(mesh.indices().size(), 1568u * 3);
    EXPECT_TRUE(mesh.valid());
    EXPECT_EQ(mesh.vertices().back().position, (Vec2{280, 140}));
    EXPECT_EQ(mesh.vertices().back().uv, (Vec2{1, 1}));
    // An unchanged data pointer shows that the smaller grid reuses the storage instead of
    // allocating again.
    const auto* before = mesh.vertices().data();
    mesh.set_grid(3, 3, {0, 0, 10, 10});  // refilled in place
    EXPECT_EQ(mesh.vertices().data(), before);
    // A 3 by 3 grid has vertices 0 to 8, so index 9 points past the end; it also leaves a count
    // that is no multiple of three.
    mesh.indices().push_back(9);
    EXPECT_FALSE(mesh.valid());
}

}  // namespace
}  // namespace vxr

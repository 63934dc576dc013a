/*
 * Exercises the effect table and the uniform values that follow from it, without a renderer. The
 * table's order gives each effect its id, so the tests look ids up by name and feed them to the
 * functions that build uniform writes. Those writes are checked for names, order, stored types and
 * values, then against the descriptions and the defaults declared in the shader files. Later tests
 * cover ASCII text and glyph encoding and the packing of crowd points. The last ones drive one
 * material through a series of effect switches, where each step depends on what the earlier ones
 * parked.
 */
#include "controller/kit/effect_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/gfx/material.h"
#include "platform/gfx/shader.h"

namespace vxr {
namespace {

// Keeps the order and any duplicates, so comparing the result with a list also catches a reordered
// or extra write.
std::vector<std::string> names_of(const UniformWrites& writes) {
    std::vector<std::string> out;
    for (const auto& w : writes) out.push_back(w.name);
    return out;
}

// Returns a pointer into the given writes, or null when the name is absent; the first match wins.
// The writes must outlive the pointer: a temporary passed inside one EXPECT_EQ lasts just long
// enough.
const UniformValue* find(const UniformWrites& writes, const std::string& name) {
    for (const auto& w : writes) {
        if (w.name == name) return &w.value;
    }
    return nullptr;
}

// Pins the order as well as the contents: an effect's position is its id, so inserting or moving
// an entry shifts the ids after it.
TEST(EffectTable, SixteenEntriesWithTheirShadersAndFlags) {
    struct Row {
        const char* name;
        const char* shader;
        bool history;
        bool slices;
    };
    const Row rows[] = {
        {"Off", "", false, false},
        {"RGB Shift", "rgb_shift", false, false},
        {"Kaleidoscope", "kaleidoscope", false, false},
        {"Feedback", "feedback", false, false},
        {"Pixelate", "pixelate", false, false},
        {"Chroma", "chromatic_aberration", false, false},
        {"ASCII", "ascii", false, false},
        {"Glitch", "glitch", false, false},
        {"Bloom", "bloom", false, false},
        {"Displace", "displace", false, false},
        {"Trails", "trails", true, false},
        {"Slit-Scan", "slit_scan", false, true},
        {"Solarize", "solarize", false, false},
        {"Crowd", "crowd", false, false},
        {"HUD", "hud", false, false},
        {"HUD Rings", "hud_rings", false, false},
    };
    EffectList list = make_effect_list();
    // Must stop the test on a mismatch, because the loop runs to the list's size while indexing
    // rows.
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(list[i].name, rows[i].name);
        EXPECT_EQ(list[i].shader, rows[i].shader);
        EXPECT_EQ(list[i].history, rows[i].history);
        EXPECT_EQ(list[i].slices, rows[i].slices);
        EXPECT_EQ(effect_index(rows[i].name), static_cast<int>(i));
    }
    // Lookup goes by the table's own name, here "Chroma"; the longer form resembling its shader's
    // name is unknown and gives -1.
    EXPECT_EQ(effect_index("Chromatic Aberration"), -1);
    // Clamping lands on the nearest end of 0..15: 40 becomes 15, the last of sixteen, and -3
    // becomes 0.
    EXPECT_EQ(clamp_effect_index(40), 15);
    EXPECT_EQ(clamp_effect_index(-3), 0);
    EXPECT_TRUE(effect_takes_crowd(effect_index("Crowd")));
    EXPECT_TRUE(effect_takes_crowd(effect_index("HUD Rings")));
    EXPECT_FALSE(effect_takes_crowd(effect_index("ASCII")));
}

// Indexes outside the quality table take the nearest end: 9 gives the same 960 width as 2, and -1
// the 1920 of 0.
TEST(EffectTable, QualitySizesAndSliceBands) {
    EXPECT_EQ(quality_size(0).width, 1920);
    EXPECT_EQ(quality_size(1).height, 720);
    EXPECT_EQ(quality_size(2).width, 960);
    EXPECT_EQ(quality_size(9).width, 960);   // a stored index past the table
    EXPECT_EQ(quality_size(-1).width, 1920);
    const EffectDescription& slit = effect_descriptions()[std::size_t(effect_index("Slit-Scan"))];
    const EffectParam& span = slit.params[std::size_t(effect_param_index(slit, "span"))];
    ASSERT_EQ(span.slice, SliceRole::BANDS);
    EXPECT_EQ(slice_bands(span, 32.0), 32);
    // The band count drops the fraction instead of rounding, so 32.9 stays 32. 200 is held to 90,
    // and a NaN, which no ordinary range comparison would catch, still gives a usable 32.
    EXPECT_EQ(slice_bands(span, 32.9), 32);
    EXPECT_EQ(slice_bands(span, 200.0), 90);
    EXPECT_EQ(slice_bands(span, std::nan("")), 32);
}

// Lists exactly which uniforms are written for each effect, in order. An empty list means nothing
// is written on choosing, so such a shader runs on its declared defaults until something else sets
// a value.
TEST(EffectTable, ParameterWritesPerEffect) {
    struct Row {
        const char* effect;
        std::vector<std::string> uniforms;
    };
    const Row rows[] = {
        {"Off", {}},
        {"RGB Shift", {}},
        {"Kaleidoscope", {}},
        {"Feedback", {}},
        {"Pixelate", {}},
        {"Chroma", {}},
        {"ASCII", {"columns", "spacing", "mode", "text_len", "text_chars", "alphabet"}},
        {"Glitch", {"block_count", "block_size", "block_aspect"}},
        {"Bloom", {"threshold", "radius"}},
        {"Displace", {"pattern", "scale", "speed"}},
        {"Trails", {"blend", "decay"}},
        {"Slit-Scan", {"direction"}},
        {"Solarize", {"mode", "threshold"}},
        {"Crowd", {"mode", "reach", "sink", "push"}},
        {"HUD", {"mode", "hud_scale", "weight", "readout"}},
        {"HUD Rings", {"steps", "rings", "ring_scale"}},
    };
    EffectValues values;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.effect);
        EXPECT_EQ(names_of(effect_param_writes(effect_index(row.effect), values)), row.uniforms);
    }
    // 16 and -1 are the first ids past either end of 0..15; they yield no writes instead of being
    // clamped to a neighbour.
    EXPECT_TRUE(effect_param_writes(16, values).empty());
    EXPECT_TRUE(effect_param_writes(-1, values).empty());
}

TEST(EffectTable, ParameterWritesCarryTheControllersValuesAndTheFixedOnes) {
    // Values are stored per effect and key. ASCII's "mode" is set to 3 here while HUD's "mode"
    // must still read 1 below, so equal keys of two effects do not mix.
    EffectValues v;
    v.set(effect_index("Glitch"), "block_size", 12.5);
    v.set(effect_index("Displace"), "pattern", 1);
    v.set(effect_index("Slit-Scan"), "direction", 1);
    v.set_text(effect_index("ASCII"), "Hi");
    v.set(effect_index("ASCII"), "mode", 3);

    auto glitch = effect_param_writes(effect_index("Glitch"), v);
    // std::get throws if the variant holds another type, so these lines check the stored type too.
    // 12.5 is exact in a float, which makes plain equality fit.
    EXPECT_EQ(std::get<float>(*find(glitch, "block_size")), 12.5f);
    EXPECT_EQ(std::get<float>(*find(glitch, "block_count")), 110.0f);
    EXPECT_EQ(std::get<int>(*find(effect_param_writes(effect_index("Displace"), v), "pattern")), 1);
    EXPECT_EQ(std::get<int>(*find(effect_param_writes(effect_index("Slit-Scan"), v), "direction")), 1);

    auto ascii = effect_param_writes(effect_index("ASCII"), v);
    EXPECT_EQ(std::get<int>(*find(ascii, "mode")), 3);
    EXPECT_EQ(std::get<int>(*find(ascii, "text_len")), 2);
    // Both tables have a fixed size whatever the text: "Hi" still sends 64 codes, with text_len 2
    // telling how many count. The alphabet has 37 entries, 36 glyphs and the blank.
    EXPECT_EQ(std::get<std::vector<int>>(*find(ascii, "text_chars")).size(), 64u);
    EXPECT_EQ(std::get<std::vector<int>>(*find(ascii, "alphabet")).size(), 37u);

    auto hud = effect_param_writes(effect_index("HUD"), v);
    EXPECT_EQ(std::get<int>(*find(hud, "mode")), 1);
    EXPECT_EQ(std::get<float>(*find(hud, "hud_scale")), 1.0f);
    EXPECT_EQ(std::get<float>(*find(hud, "weight")), 0.0035f);
    EXPECT_EQ(std::get<int>(*find(hud, "readout")), 0);
    auto rings = effect_param_writes(effect_index("HUD Rings"), v);
    EXPECT_EQ(std::get<int>(*find(rings, "steps")), 32);
    EXPECT_EQ(std::get<int>(*find(rings, "rings")), 5);
    EXPECT_EQ(std::get<float>(*find(rings, "ring_scale")), 1.6f);
    auto crowd = effect_param_writes(effect_index("Crowd"), v);
    EXPECT_EQ(std::get<int>(*find(crowd, "mode")), 3);
    EXPECT_EQ(std::get<float>(*find(crowd, "reach")), 0.45f);
    EXPECT_EQ(std::get<float>(*find(crowd, "sink")), 0.75f);
    EXPECT_EQ(std::get<float>(*find(crowd, "push")), 0.06f);
}

// Each description holds together: its saved keys are kept values within their ranges whose uniforms are
// written on choosing with their defaults; a choice has a message per name; a row that follows a choice
// has a caption per value of it; only an effect with saved keys has a section.
TEST(EffectTable, DescriptionsHoldTogether) {
    // Nothing is set on it, so each get below has to fall back to the description's default.
    const EffectValues v;
    const EffectDescriptions& list = effect_descriptions();
    ASSERT_EQ(list.size(), std::size_t(EFFECT_COUNT));
    for (int e = 0; e < EFFECT_COUNT; ++e) {
        const EffectDescription& d = list[std::size_t(e)];
        SCOPED_TRACE(d.entry.name);
        EXPECT_EQ(d.section.empty(), d.saved.empty());
        const UniformWrites writes = effect_param_writes(e, v);
        for (const std::string& key : d.saved) {
            SCOPED_TRACE(key);
            const int i = effect_param_index(d, key);
            // Stops here on a saved key with no parameter, since the index is used straight away
            // on the next line.
            ASSERT_GE(i, 0);
            const EffectParam& p = d.params[std::size_t(i)];
            ASSERT_TRUE(p.kept());
            EXPECT_LE(p.min, p.def);
            EXPECT_LE(p.def, p.max);
            EXPECT_DOUBLE_EQ(v.get(e, key), p.def);
            if (p.uniform.empty()) continue;  // the span sizes the slice ring, not a uniform
            const UniformValue* w = find(writes, p.uniform);
            ASSERT_NE(w, nullptr);
            // A whole-number parameter is written as an int and any other as a float. Going
            // through float loses digits of a default such as 0.0035, hence the small tolerance
            // below.
            double written = p.whole() ? std::get<int>(*w) : std::get<float>(*w);
            EXPECT_NEAR(written, p.def, 1e-6);
        }
        for (const EffectParam& p : d.params) {
            SCOPED_TRACE(p.key);
            EXPECT_LT(p.min, p.max);
            EXPECT_GT(p.step, 0.0);
            if (p.whole()) {
                EXPECT_EQ(p.messages.size(), p.names.size());
                // A choice's value is an index into its names, so four names mean a range of 0..3.
                // A name added without raising max could not be reached.
                EXPECT_DOUBLE_EQ(p.max, double(p.names.size()) - 1.0);
            }
            if (!p.follows.empty()) {
                const int c = effect_param_index(d, p.follows);
                // The followed key must belong to the same effect; its position is then used to
                // count that choice's names.
                ASSERT_GE(c, 0);
                EXPECT_EQ(p.captions.size(), d.params[std::size_t(c)].names.size());
            } else if (p.kept() && !p.whole()) {
                // With no choice to follow, the row has one fixed caption.
                EXPECT_EQ(p.captions.size(), 1u);
            }
        }
    }
}

// A drawn region's effect gets only "intensity", so each shader's declared defaults must be the values
// the controller writes when the effect is chosen with its defaults: a region looks as the deck does.
TEST(EffectTable, ShaderDefaultsAreTheValuesWrittenOnChoosing) {
    const EffectList& list = effect_list();
    // Starts at 1 because entry 0, Off, has an empty shader name and so no file to read.
    for (int i = 1; i < EFFECT_COUNT; ++i) {
        SCOPED_TRACE(list[std::size_t(i)].name);
        std::ifstream in(VXR_SOURCE_DIR "/shaders/" + list[std::size_t(i)].shader + ".glsl");
        std::stringstream text;
        text << in.rdbuf();
        ShaderSource src = parse_shader_source(text.str());
        ASSERT_TRUE(src.errors.empty());
        // A file that cannot be opened leaves the text empty, so it fails at these assertions
        // instead of passing with nothing compared.
        ASSERT_TRUE(src.defaults.count("intensity"));
        for (const UniformWrite& w : effect_param_writes(i, EffectValues{})) {
            // The glyph and text tables (and the text's length with them) come only with the controller's write.
            if (std::holds_alternative<std::vector<int>>(w.value) || w.name == "text_len") continue;
            auto d = src.defaults.find(w.name);
            // The iterator is dereferenced below, so a uniform without a declared default has to
            // end the test here.
            ASSERT_NE(d, src.defaults.end()) << w.name;
            // Brings both sides to a double, so an int default of 1 matches a float write of 1.0.
            // Types not handled come out as -1e9, far from any real setting.
            auto as_double = [](const UniformValue& v) {
                if (auto f = std::get_if<float>(&v)) return double(*f);
                if (auto n = std::get_if<int>(&v)) return double(*n);
                if (auto b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
                return -1e9;
            };
            EXPECT_NEAR(as_double(d->second), as_double(w.value), 1e-6) << w.name;
        }
    }
}

// Letters map to 0..25 regardless of case, digits to 26..35, and the rest to the blank, 36. In
// "Love 2 U!" the L is 11, the 2 is 26 + 2 = 28, and the "!" becomes a blank that still counts
// towards the length of 9.
TEST(AsciiText, CodesAndLength) {
    struct Row {
        std::string text;
        std::vector<int> head;  // the first codes; the rest must be blanks
        int len;
    };
    const Row rows[] = {
        {"Love 2 U!", {11, 14, 21, 4, 36, 28, 36, 20, 36}, 9},
        {"", {}, 0},
        {"az09", {0, 25, 26, 35}, 4},
        {"\xc3\xa9t\xc3\xa9", {36, 19, 36}, 3},  // accented letters are one blank each, not two
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<int> codes = ascii_text_codes(row.text);
        ASSERT_EQ(codes.size(), 64u);
        std::vector<int> expect = row.head;
        // Pads with the blank code up to 64, so the comparison also proves that the tail holds no
        // leftover letters.
        expect.resize(64, 36);
        EXPECT_EQ(codes, expect);
        EXPECT_EQ(ascii_text_len(row.text), row.len);
    }
    // Marks both sides of the cut: index 63 is C, code 2, and must survive; index 64 is D and must
    // be dropped, leaving a length of 64.
    std::string seventy(70, 'B');
    seventy[63] = 'C';
    seventy[64] = 'D';
    std::vector<int> codes = ascii_text_codes(seventy);
    ASSERT_EQ(codes.size(), 64u);
    EXPECT_EQ(codes[62], 1);
    EXPECT_EQ(codes[63], 2);  // the 64th character is the last one used
    EXPECT_EQ(ascii_text_len(seventy), 64);
}

// A glyph is a 5 by 5 grid with bit = row * 5 + column, row 0 at the top and column 0 at the left.
// The A has bits 1, 2, 3 for its top and 10 to 14 for its crossbar. Index 27 is the digit 1, as
// digits start at 26.
TEST(AsciiGlyphs, BitLayout) {
    auto alphabet = ascii_alphabet();
    int a = 0;
    for (int bit : {1, 2, 3, 5, 9, 10, 11, 12, 13, 14, 15, 19, 20, 24}) a |= 1 << bit;
    EXPECT_EQ(alphabet[0], a);
    int one = 0;
    for (int bit : {2, 6, 7, 12, 17, 21, 22, 23}) one |= 1 << bit;
    EXPECT_EQ(alphabet[27], one);
    EXPECT_EQ(alphabet[36], 0);
    // Every glyph but the blank is lit and distinct, so no two characters read alike.
    for (int i = 0; i < 36; ++i) {
        EXPECT_NE(alphabet[i], 0) << i;
        for (int j = i + 1; j < 36; ++j) EXPECT_NE(alphabet[i], alphabet[j]) << i << " " << j;
    }
}

// Each point takes four consecutive floats and there is room for eight points, giving 32. Point 2
// therefore starts at index 8, and is packed although its fourth value is 0: the count decides,
// not that value.
TEST(CrowdUniforms, PackingClampAndAspect) {
    std::array<CrowdPoint, CROWD_POINTS> points{};
    points[0] = {0.2f, 0.8f, 0.3f, 1.0f};
    points[1] = {0.5f, 0.5f, 0.1f, 1.0f};
    points[2] = {0.9f, 0.1f, 0.2f, 0.0f};
    points[5] = {0.7f, 0.7f, 0.7f, 1.0f};  // beyond the count: must not show
    auto writes = crowd_uniform_writes(points, 3, crowd_aspect(1920, 1080));
    ASSERT_EQ(names_of(writes), (std::vector<std::string>{"crowd", "crowd_n", "aspect"}));
    const auto& packed = std::get<std::vector<float>>(*find(writes, "crowd"));
    ASSERT_EQ(packed.size(), 32u);
    EXPECT_EQ(packed[0], 0.2f);
    EXPECT_EQ(packed[1], 0.8f);
    EXPECT_EQ(packed[2], 0.3f);
    EXPECT_EQ(packed[3], 1.0f);
    EXPECT_EQ(packed[8], 0.9f);
    // Three points fill 3 * 4 = 12 floats. Point 5 would have landed at 20 to 23, so zeros there
    // show the count was respected.
    for (std::size_t i = 12; i < 32; ++i) EXPECT_EQ(packed[i], 0.0f) << i;
    EXPECT_EQ(std::get<int>(*find(writes, "crowd_n")), 3);
    EXPECT_NEAR(std::get<float>(*find(writes, "aspect")), 1920.0f / 1080.0f, 1e-6);

    // The count is held to 0..8, so the shader never gets a negative count or one beyond the
    // packed array.
    EXPECT_EQ(std::get<int>(*find(crowd_uniform_writes(points, 12, 1.0f), "crowd_n")), 8);
    EXPECT_EQ(std::get<int>(*find(crowd_uniform_writes(points, -2, 1.0f), "crowd_n")), 0);
    // A zero height cannot be divided by, so a fixed 1.777 is used.
    EXPECT_FLOAT_EQ(crowd_aspect(1280, 0), 1.777f);
}

// Switching parks the values of the effect being left and brings back those of the one being
// chosen. "amount" exists in two effects here, so without parking one slider's value would carry
// over into the other.
TEST(EffectUniformStore, ValuesStayWithTheirEffect) {
    Material m;  // no shader: only the values matter here
    EffectUniformStore stores;
    const int rgb = effect_index("RGB Shift"), chroma = effect_index("Chroma"), trails = effect_index("Trails");

    stores.switch_effect(m, EFFECT_OFF, rgb);
    m.set_uniform("amount", 0.05f);  // a slider on RGB Shift
    m.set_uniform("intensity", 1.4f);
    m.set_uniform("history_bound", false);

    stores.switch_effect(m, rgb, chroma);
    EXPECT_FALSE(m.has_own_value("amount"));  // Chroma starts from its own shader's default
    EXPECT_EQ(std::get<float>(*m.uniform("intensity")), 1.4f);  // the deck's, shared
    EXPECT_TRUE(m.has_own_value("history_bound"));              // the stage's, shared
    m.set_uniform("amount", 0.07f);

    // Neither of the two parked "amount" values belongs to Trails, so the material ends up with
    // none of its own.
    stores.switch_effect(m, chroma, trails);
    EXPECT_FALSE(m.has_own_value("amount"));
    stores.switch_effect(m, trails, rgb);
    EXPECT_EQ(std::get<float>(*m.uniform("amount")), 0.05f);
    stores.switch_effect(m, rgb, rgb);  // re-choosing keeps the values
    EXPECT_EQ(std::get<float>(*m.uniform("amount")), 0.05f);
    stores.switch_effect(m, rgb, chroma);
    EXPECT_EQ(std::get<float>(*m.uniform("amount")), 0.07f);
    // The parked copy stays readable while another effect is active. "intensity" is shared, so it
    // stays on the material and is not parked.
    EXPECT_EQ(std::get<float>(*stores.parked(rgb, "amount")), 0.05f);
    EXPECT_FALSE(stores.parked(rgb, "intensity").has_value());

    // Bad ids park and restore nothing, and lose nothing already parked.
    stores.switch_effect(m, chroma, 99);
    // Chroma's 0.07 was still parked on the way out, although 99 is no effect; the switch back
    // from -1 below finds it.
    EXPECT_FALSE(m.has_own_value("amount"));
    stores.switch_effect(m, -1, chroma);
    EXPECT_EQ(std::get<float>(*m.uniform("amount")), 0.07f);
}

// An int uniform is converted, so 32 reads as 32.0f. The last argument is returned only when the
// material has no such value, as with "ring_scale".
TEST(EffectUniformStore, PresentValueForSliders) {
    Material m;
    m.set_uniform("hud_scale", 1.0f);
    m.set_uniform("steps", 32);
    EXPECT_EQ(present_uniform_float(m, "hud_scale", 3.0f), 1.0f);
    EXPECT_EQ(present_uniform_float(m, "steps", 8.0f), 32.0f);
    EXPECT_EQ(present_uniform_float(m, "ring_scale", 4.0f), 4.0f);
}

}  // namespace
}  // namespace vxr

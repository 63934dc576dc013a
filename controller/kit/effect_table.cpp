#include "controller/kit/effect_table.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/gfx/font.h"
#include "platform/gfx/material.h"

namespace vxr {

namespace {

EffectList build_effect_list() {
    return {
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
}

// Effect ids by name, for the writes below.
enum : int {
    ID_ASCII = 6,
    ID_GLITCH = 7,
    ID_BLOOM = 8,
    ID_DISPLACE = 9,
    ID_TRAILS = 10,
    ID_SLITSCAN = 11,
    ID_SOLARIZE = 12,
    ID_CROWD = 13,
    ID_HUD = 14,
    ID_HUD_RINGS = 15,
};

float f(double v) { return static_cast<float>(v); }

// Names the stage and the frame loop write for whichever effect is on.
constexpr const char* SHARED_UNIFORMS[] = {"prev_frame", "history_bound", "slices", "write_index", "bands",
                                           "slices_bound", "intensity", "crowd", "crowd_n", "aspect"};

}  // namespace

EffectList make_effect_list() { return build_effect_list(); }

const EffectList& effect_list() {
    static const EffectList list = build_effect_list();
    return list;
}

int effect_index(std::string_view name) {
    const EffectList& list = effect_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int clamp_effect_index(long long id) { return static_cast<int>(std::clamp<long long>(id, 0, EFFECT_LAST)); }

bool effect_takes_crowd(int effect) { return effect == ID_CROWD || effect == ID_HUD || effect == ID_HUD_RINGS; }

QualitySize quality_size(long long quality) {
    return QUALITY_SIZES[std::clamp<long long>(quality, 0, QUALITY_COUNT - 1)];
}

int slitscan_bands(double span) {
    if (!std::isfinite(span)) span = SlitScanSettings{}.span;
    return static_cast<int>(std::clamp(span, SLITSCAN_SPAN_MIN, SLITSCAN_SPAN_MAX));
}

UniformWrites effect_param_writes(int effect, const EffectValues& v) {
    switch (effect) {
        case ID_ASCII: {
            std::vector<int> alphabet(ASCII_GLYPHS);
            auto glyphs = ascii_alphabet();
            std::copy(glyphs.begin(), glyphs.end(), alphabet.begin());
            return {{"columns", f(v.ascii.columns)},
                    {"spacing", f(v.ascii.spacing)},
                    {"mode", v.ascii.mode},
                    {"text_len", ascii_text_len(v.ascii.text)},
                    {"text_chars", ascii_text_codes(v.ascii.text)},
                    {"alphabet", std::move(alphabet)}};
        }
        case ID_GLITCH:
            return {{"block_count", f(v.glitch.block_count)},
                    {"block_size", f(v.glitch.block_size)},
                    {"block_aspect", f(v.glitch.block_aspect)}};
        case ID_BLOOM:
            return {{"threshold", f(v.bloom.threshold)}, {"radius", f(v.bloom.radius)}};
        case ID_DISPLACE:
            return {{"scale", f(v.displace.scale)}, {"speed", f(v.displace.speed)}, {"pattern", v.displace.pattern}};
        case ID_TRAILS:
            return {{"decay", f(v.trails.decay)}, {"blend", v.trails.blend}};
        case ID_SLITSCAN:
            return {{"direction", v.slitscan.direction}};
        case ID_SOLARIZE:
            return {{"mode", v.solarize.mode}, {"threshold", f(v.solarize.threshold)}};
        case ID_HUD_RINGS:
            return {{"steps", HUD_RINGS_STEPS}, {"rings", HUD_RINGS_RINGS}, {"ring_scale", HUD_RINGS_RING_SCALE}};
        case ID_HUD:
            return {{"mode", HUD_MODE}, {"hud_scale", HUD_SCALE}, {"weight", HUD_WEIGHT}, {"readout", HUD_READOUT}};
        case ID_CROWD:
            return {{"mode", CROWD_MODE}, {"reach", CROWD_REACH}, {"sink", CROWD_SINK}, {"push", CROWD_PUSH}};
        default:
            return {};
    }
}

void apply_uniform_writes(Material& material, const UniformWrites& writes) {
    for (const UniformWrite& w : writes) material.set_uniform(w.name, w.value);
}

const EffectSettingKey EFFECT_SETTING_KEYS[EFFECT_SETTING_KEY_COUNT] = {
    {ID_GLITCH, "glitch", "block_count", "block_count", false, 110.0, GLITCH_COUNT_MIN, GLITCH_COUNT_MAX},
    {ID_GLITCH, "glitch", "block_size", "block_size", false, 4.5, GLITCH_SIZE_MIN, GLITCH_SIZE_MAX},
    {ID_GLITCH, "glitch", "block_aspect", "block_aspect", false, 0.0, GLITCH_ASPECT_MIN, GLITCH_ASPECT_MAX},
    {ID_BLOOM, "bloom", "threshold", "threshold", false, 0.6, BLOOM_THRESHOLD_MIN, BLOOM_THRESHOLD_MAX},
    {ID_BLOOM, "bloom", "radius", "radius", false, 2.5, BLOOM_RADIUS_MIN, BLOOM_RADIUS_MAX},
    {ID_DISPLACE, "displace", "scale", "scale", false, 3.0, DISPLACE_SCALE_MIN, DISPLACE_SCALE_MAX},
    {ID_DISPLACE, "displace", "speed", "speed", false, 1.0, DISPLACE_SPEED_MIN, DISPLACE_SPEED_MAX},
    {ID_DISPLACE, "displace", "pattern", "pattern", true, 0.0, 0.0, 1.0},
    {ID_TRAILS, "trails", "decay", "decay", false, 0.9, TRAILS_DECAY_MIN, TRAILS_DECAY_MAX},
    {ID_TRAILS, "trails", "blend", "blend", true, 0.0, 0.0, 1.0},
    {ID_SLITSCAN, "slitscan", "direction", "direction", true, 0.0, 0.0, 1.0},
    {ID_SLITSCAN, "slitscan", "span", "", false, 32.0, SLITSCAN_SPAN_MIN, SLITSCAN_SPAN_MAX},
    {ID_SOLARIZE, "solarize", "mode", "mode", true, 0.0, 0.0, 1.0},
    {ID_SOLARIZE, "solarize", "threshold", "threshold", false, 0.5, SOLARIZE_THRESHOLD_MIN, SOLARIZE_THRESHOLD_MAX},
};

// ---- ASCII ----

const char* const ASCII_GLYPH_ROWS[ASCII_GLYPHS][5] = {
    {".###.", "#...#", "#####", "#...#", "#...#"},  // A
    {"####.", "#...#", "####.", "#...#", "####."},  // B
    {".####", "#....", "#....", "#....", ".####"},  // C
    {"####.", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "####.", "#....", "#####"},  // E
    {"#####", "#....", "####.", "#....", "#...."},  // F
    {".####", "#....", "#..##", "#...#", ".####"},  // G
    {"#...#", "#...#", "#####", "#...#", "#...#"},  // H
    {"#####", "..#..", "..#..", "..#..", "#####"},  // I
    {"..###", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "###..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},  // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "####.", "#....", "#...."},  // P
    {".###.", "#...#", "#.#.#", ".###.", "...##"},  // Q
    {"####.", "#...#", "####.", "#..#.", "#...#"},  // R
    {".####", "#....", ".###.", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},  // W
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // X
    {"#...#", ".#.#.", "..#..", "..#..", "..#.."},  // Y
    {"#####", "...#.", "..#..", ".#...", "#####"},  // Z
    {".###.", "#..##", "#.#.#", "##..#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "..##.", ".#...", "#####"},  // 2
    {"####.", "....#", "..##.", "....#", "####."},  // 3
    {"...#.", "..##.", ".#.#.", "#####", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "####."},  // 5
    {".###.", "#....", "####.", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#..."},  // 7
    {".###.", "#...#", ".###.", "#...#", ".###."},  // 8
    {".###.", "#...#", ".####", "....#", ".###."},  // 9
    {".....", ".....", ".....", ".....", "....."},  // blank
};

std::array<int, ASCII_GLYPHS> ascii_alphabet() {
    std::array<int, ASCII_GLYPHS> out{};
    for (int k = 0; k < ASCII_GLYPHS; ++k) {
        int bits = 0;
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                if (ASCII_GLYPH_ROWS[k][r][c] == '#') bits |= 1 << (r * 5 + c);
            }
        }
        out[static_cast<std::size_t>(k)] = bits;
    }
    return out;
}

std::vector<int> ascii_text_codes(std::string_view text) {
    std::vector<int> codes;
    codes.reserve(ASCII_TEXT_CODES);
    for (char32_t ch : utf8_decode(text)) {
        if (codes.size() == static_cast<std::size_t>(ASCII_TEXT_CODES)) break;
        if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
        if (ch >= U'A' && ch <= U'Z') {
            codes.push_back(static_cast<int>(ch - U'A'));
        } else if (ch >= U'0' && ch <= U'9') {
            codes.push_back(26 + static_cast<int>(ch - U'0'));
        } else {
            codes.push_back(ASCII_BLANK);
        }
    }
    codes.resize(ASCII_TEXT_CODES, ASCII_BLANK);
    return codes;
}

int ascii_text_len(std::string_view text) {
    return static_cast<int>(std::min<std::size_t>(utf8_decode(text).size(), ASCII_TEXT_CODES));
}

// ---- crowd ----

float crowd_aspect(int output_width, int output_height) {
    if (output_height == 0) return 1.777f;
    return static_cast<float>(output_width) / static_cast<float>(std::max(output_height, 1));
}

UniformWrites crowd_uniform_writes(const std::array<CrowdPoint, CROWD_POINTS>& points, int count, float aspect) {
    int n = std::clamp(count, 0, CROWD_POINTS);
    std::vector<float> packed(static_cast<std::size_t>(CROWD_POINTS) * 4, 0.0f);
    for (int i = 0; i < n; ++i) {
        const CrowdPoint& p = points[static_cast<std::size_t>(i)];
        float* dst = &packed[static_cast<std::size_t>(i) * 4];
        dst[0] = p.x;
        dst[1] = p.y;
        dst[2] = p.size;
        dst[3] = p.weight;
    }
    return {{"crowd", std::move(packed)}, {"crowd_n", n}, {"aspect", aspect}};
}

// ---- per-effect store ----

EffectUniformStore::EffectUniformStore(int effect_count) : _parked(static_cast<std::size_t>(std::max(effect_count, 0))) {}

bool EffectUniformStore::is_shared(const std::string& name) {
    for (const char* s : SHARED_UNIFORMS) {
        if (name == s) return true;
    }
    return false;
}

void EffectUniformStore::switch_effect(Material& material, int from, int to) {
    const int count = static_cast<int>(_parked.size());
    std::vector<std::string> own;
    for (const auto& [name, value] : material.values()) {
        if (!is_shared(name)) own.push_back(name);
    }
    if (from >= 0 && from < count) {
        auto& store = _parked[static_cast<std::size_t>(from)];
        store.clear();
        for (const std::string& name : own) store[name] = *material.uniform(name);
    }
    for (const std::string& name : own) material.clear_uniform(name);
    if (to >= 0 && to < count) {
        for (const auto& [name, value] : _parked[static_cast<std::size_t>(to)]) material.set_uniform(name, value);
    }
}

std::optional<UniformValue> EffectUniformStore::parked(int effect, const std::string& name) const {
    if (effect < 0 || effect >= static_cast<int>(_parked.size())) return std::nullopt;
    const auto& store = _parked[static_cast<std::size_t>(effect)];
    auto it = store.find(name);
    if (it == store.end()) return std::nullopt;
    return it->second;
}

float present_uniform_float(const Material& material, const std::string& name, float fallback) {
    std::optional<UniformValue> v = material.uniform(name);
    if (!v) return fallback;
    if (auto x = std::get_if<float>(&*v)) return *x;
    if (auto x = std::get_if<int>(&*v)) return static_cast<float>(*x);
    if (auto x = std::get_if<bool>(&*v)) return *x ? 1.0f : 0.0f;
    return fallback;
}

}  // namespace vxr

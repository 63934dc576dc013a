#pragma once
// The effect table the whole show shares, and the values the controller writes into an effect's shader.
// Does: the sixteen effects (index = effect id everywhere: [deck] effect, a region's effect index), the
// effects' own values with their defaults and ranges, the uniform writes made when an effect is chosen
// (as data, for `_apply_effect_params`), the saved effect-settings keys, the ASCII effect's glyph table and
// text codes, the packing of the crowd uniforms, the effect stage's quality sizes, and a per-effect store
// of uniform values so that two effects sharing a uniform name ("amount", "mode", "threshold"...) never
// see each other's values on the stage's one material.
// Does not: own the effect stage, panels or modulation; touch GL. Plain values, main thread.
//
//   EffectList effects = make_effect_list();                 // the controller's _effects
//   EffectUniformStore stores;
//   stores.switch_effect(*material, old_index, new_index);   // park the old effect's values, restore the new
//   const std::string& name = effects[new_index].shader;    // "" for Off
//   stage.set_shader(name.empty() ? shaders.passthrough() : shaders.load(name));
//   apply_uniform_writes(*material, effect_param_writes(new_index, values));
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/shader.h"

// The effect record belongs to the effect stage (the region compositor reads it too).
#include "engine/shader_slot.h"

namespace vxr {

class Material;

// ---- the table ----

inline constexpr int EFFECT_COUNT = 16;
inline constexpr int EFFECT_OFF = 0;
inline constexpr int EFFECT_LAST = EFFECT_COUNT - 1;

// The sixteen in id order. Built once at start-up, before the settings are read.
EffectList make_effect_list();
// The same table, built once for readers that need no copy (tests, tools).
const EffectList& effect_list();
// The id of the effect with this exact name, -1 when none.
int effect_index(std::string_view name);
// Clamps a stored or typed id into 0..15.
int clamp_effect_index(long long id);
// "Crowd", "HUD" and "HUD Rings" get the crowd uniforms every frame.
bool effect_takes_crowd(int effect);

// ---- the effect stage's size ----

enum class Quality { FULL, HALF, FAST };
inline constexpr int QUALITY_COUNT = 3;
struct QualitySize {
    int width;
    int height;
};
inline constexpr QualitySize QUALITY_SIZES[QUALITY_COUNT] = {{1920, 1080}, {1280, 720}, {960, 540}};
inline constexpr const char* QUALITY_NAMES[QUALITY_COUNT] = {"Full", "Half", "Fast"};
// The size for a stored quality index, clamped into the table.
QualitySize quality_size(long long quality);

// ---- the effects' own values (defaults; ranges of the panel rows and the settings reader) ----

inline constexpr const char* ASCII_MODE_NAMES[4] = {"Brightness", "Binary 0/1", "Random", "Custom"};
inline constexpr const char* DISPLACE_PATTERN_NAMES[2] = {"Noise", "Radial"};
inline constexpr const char* TRAILS_BLEND_NAMES[2] = {"Mix", "Max"};
inline constexpr const char* SLITSCAN_DIR_NAMES[2] = {"Horizontal", "Vertical"};
inline constexpr const char* SOLARIZE_MODE_NAMES[2] = {"Invert", "Solarize"};

inline constexpr double ASCII_COLUMNS_MIN = 40.0, ASCII_COLUMNS_MAX = 240.0;
inline constexpr double ASCII_SPACING_MIN = 0.0, ASCII_SPACING_MAX = 2.0;
inline constexpr int ASCII_MODE_MAX = 3;
inline constexpr double GLITCH_COUNT_MIN = 0.0, GLITCH_COUNT_MAX = 250.0;
inline constexpr double GLITCH_SIZE_MIN = 1.0, GLITCH_SIZE_MAX = 35.0;
inline constexpr double GLITCH_ASPECT_MIN = -4.0, GLITCH_ASPECT_MAX = 4.0;
inline constexpr double BLOOM_THRESHOLD_MIN = 0.0, BLOOM_THRESHOLD_MAX = 1.0;
inline constexpr double BLOOM_RADIUS_MIN = 0.5, BLOOM_RADIUS_MAX = 10.0;
inline constexpr double DISPLACE_SCALE_MIN = 0.5, DISPLACE_SCALE_MAX = 12.0;
inline constexpr double DISPLACE_SPEED_MIN = 0.0, DISPLACE_SPEED_MAX = 3.0;
inline constexpr double TRAILS_DECAY_MIN = 0.5, TRAILS_DECAY_MAX = 0.97;
inline constexpr double SLITSCAN_SPAN_MIN = 8.0, SLITSCAN_SPAN_MAX = 90.0;
inline constexpr double SOLARIZE_THRESHOLD_MIN = 0.0, SOLARIZE_THRESHOLD_MAX = 1.0;

struct AsciiSettings {  // not saved: they last for the run
    double columns = 120.0;
    double spacing = 1.0;
    int mode = 0;  // ASCII_MODE_NAMES
    std::string text = "LOVE";
    bool operator==(const AsciiSettings&) const = default;
};
struct GlitchSettings {
    double block_count = 110.0;
    double block_size = 4.5;   // percent of the picture's height
    double block_aspect = 0.0; // - tall, + wide
    bool operator==(const GlitchSettings&) const = default;
};
struct BloomSettings {
    double threshold = 0.6;
    double radius = 2.5;  // percent of the picture's width
    bool operator==(const BloomSettings&) const = default;
};
struct DisplaceSettings {
    double scale = 3.0;
    double speed = 1.0;
    int pattern = 0;  // DISPLACE_PATTERN_NAMES
    bool operator==(const DisplaceSettings&) const = default;
};
struct TrailsSettings {
    double decay = 0.9;
    int blend = 0;  // TRAILS_BLEND_NAMES
    bool operator==(const TrailsSettings&) const = default;
};
struct SlitScanSettings {
    int direction = 0;    // SLITSCAN_DIR_NAMES; also the stage's slice axis
    double span = 32.0;   // bands of the slice ring; the stage gets it as a whole number
    bool operator==(const SlitScanSettings&) const = default;
};
struct SolarizeSettings {
    int mode = 0;  // SOLARIZE_MODE_NAMES
    double threshold = 0.5;
    bool operator==(const SolarizeSettings&) const = default;
};

// Everything `_apply_effect_params` reads. The controller owns one; the settings file fills the saved parts.
struct EffectValues {
    AsciiSettings ascii;
    GlitchSettings glitch;
    BloomSettings bloom;
    DisplaceSettings displace;
    TrailsSettings trails;
    SlitScanSettings slitscan;
    SolarizeSettings solarize;
    bool operator==(const EffectValues&) const = default;
};

// The band count the stage gets for a span: the whole number.
int slitscan_bands(double span);

// Fixed values written when these effects are chosen. The panel's sliders open at the uniform's present
// value, so the numbers here are also where they start.
inline constexpr int HUD_RINGS_STEPS = 32;
inline constexpr int HUD_RINGS_RINGS = 5;
inline constexpr float HUD_RINGS_RING_SCALE = 1.6f;
inline constexpr int HUD_MODE = 1;  // Reticle 0, Full 1, Target 2
inline constexpr float HUD_SCALE = 1.0f;
inline constexpr float HUD_WEIGHT = 0.0035f;
inline constexpr int HUD_READOUT = 0;
inline constexpr int CROWD_MODE = 3;  // Spotlight 0, Markers 1, Warp 2, Blob 3
inline constexpr float CROWD_REACH = 0.45f;
inline constexpr float CROWD_SINK = 0.75f;
inline constexpr float CROWD_PUSH = 0.06f;

// ---- parameter writes ----

struct UniformWrite {
    std::string name;
    UniformValue value;
};
using UniformWrites = std::vector<UniformWrite>;

// What `_apply_effect_params` writes for this effect, in order; empty for the effects it leaves to their
// shader's defaults (Off, RGB Shift, Kaleidoscope, Feedback, Pixelate, Chroma) and for a bad id.
UniformWrites effect_param_writes(int effect, const EffectValues& values);
void apply_uniform_writes(Material& material, const UniformWrites& writes);

// One saved effect setting: its section and key in settings.cfg, the uniform it feeds ("" for the
// slit-scan span, which sizes the slice ring instead), whether it is stored as an integer, its default
// and its range.
struct EffectSettingKey {
    int effect;
    const char* section;
    const char* key;
    const char* uniform;
    bool integer;
    double def;
    double min;
    double max;
};
inline constexpr int EFFECT_SETTING_KEY_COUNT = 14;
extern const EffectSettingKey EFFECT_SETTING_KEYS[EFFECT_SETTING_KEY_COUNT];

// ---- ASCII: glyphs and text codes ----

inline constexpr int ASCII_TEXT_CODES = 64;  // "text_chars" holds exactly this many
inline constexpr int ASCII_GLYPHS = 37;      // "alphabet": A-Z 0..25, 0-9 26..35, blank 36
inline constexpr int ASCII_BLANK = 36;
// Rows top to bottom, '#' lit, '.' dark, per glyph code.
extern const char* const ASCII_GLYPH_ROWS[ASCII_GLYPHS][5];

// Glyph k as an int: bit r*5+c set when row r (0 = top), column c (0 = left) is lit.
std::array<int, ASCII_GLYPHS> ascii_alphabet();
// The text upper-cased, one code per character (UTF-8 code point): A-Z 0..25, 0-9 26..35, anything
// else 36; the first 64, padded with 36 to exactly 64.
std::vector<int> ascii_text_codes(std::string_view text);
// "text_len": the text's length in characters, at most 64.
int ascii_text_len(std::string_view text);

// ---- crowd uniforms ----

inline constexpr int CROWD_POINTS = 8;
struct CrowdPoint {
    float x = 0.0f, y = 0.0f;  // 0..1 of the picture, (0,0) top-left
    float size = 0.0f;         // fraction of the picture's height
    float weight = 0.0f;       // 1 present, 0 absent
};
// "aspect": output width / max(height, 1); 1.777 when the height is 0.
float crowd_aspect(int output_width, int output_height);
// "crowd" (a float[32] in the shaders: x, y, size, weight per point, absent points all 0), "crowd_n"
// (clamped to 0..8) and "aspect".
UniformWrites crowd_uniform_writes(const std::array<CrowdPoint, CROWD_POINTS>& points, int count, float aspect);

// ---- one uniform store per effect ----

// The stage has one material for the run and keeps its values when given a new shader, so a value a
// slider or the modulation wrote for one effect would otherwise reach the next effect that declares the
// same name. switch_effect parks the leaving effect's values and gives the material the arriving effect's
// own (names it never had fall back to its shader's defaults). Uniforms the stage and the frame loop keep
// writing for whichever effect is on (history and slices, "intensity", the crowd values) are shared and
// never parked.
class EffectUniformStore {
public:
    explicit EffectUniformStore(int effect_count = EFFECT_COUNT);

    // `from` and `to` may be equal (re-choosing keeps the values). Bad ids: nothing parked or restored.
    void switch_effect(Material& material, int from, int to);
    // A parked value, empty when the effect has none for that name.
    std::optional<UniformValue> parked(int effect, const std::string& name) const;

    static bool is_shared(const std::string& name);

private:
    std::vector<std::map<std::string, UniformValue>> _parked;
};

// The value a slider or a modulation row starts from: the material's own value or its shader's default,
// as a float; `fallback` when there is none or it is not a number.
float present_uniform_float(const Material& material, const std::string& name, float fallback);

}  // namespace vxr

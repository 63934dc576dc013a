#pragma once
// The effect table the whole show shares, and the values the controller writes into an effect's shader.
// Does: one description per effect (index = effect id everywhere: [deck] effect, a region's effect
// index) holding its name, shader, flags, panel rows (captions, ranges, steps, choices), saved settings
// keys and defaults, and fixed writes; the kept values with their defaults; the uniform writes made when
// an effect is chosen (as data, for `apply_effect_params`); the ASCII effect's glyph table and text
// codes, the packing of the crowd uniforms, the effect stage's quality sizes, and a per-effect store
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

// ---- uniform writes ----

struct UniformWrite {
    std::string name;
    UniformValue value;
};
using UniformWrites = std::vector<UniformWrite>;

// ---- the table ----

inline constexpr int EFFECT_COUNT = 16;
inline constexpr int EFFECT_OFF = 0;
inline constexpr int EFFECT_LAST = EFFECT_COUNT - 1;

// The sixteen in id order (the entries of effect_descriptions()). Built once at start-up, before the
// settings are read.
EffectList make_effect_list();
// The same table, built once for readers that need no copy (tests, tools).
const EffectList& effect_list();
// The id of the effect with this exact name, -1 when none.
int effect_index(std::string_view name);
// Clamps a stored or typed id into 0..15.
int clamp_effect_index(long long id);
// Whether the effect gets the crowd uniforms every frame ("Crowd", "HUD" and "HUD Rings"); false for a bad id.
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

// ---- one description per effect ----

// How a parameter of an effect reaches its shader, and the row the effects panel shows for it.
enum class EffectParamKind {
    SHADER,  // a slider straight onto the shader's uniform: opens at the uniform's present value, kept nowhere
    KEPT,    // a slider onto a value the chain keeps (EffectValues), written into the uniform while the effect is on
    CHOICE,  // one button per name onto a kept whole value (the index of the name)
};
// What a kept value does to the effect stage's slice ring while its effect is on.
enum class SliceRole { NONE, BANDS, AXIS };

struct EffectParam {
    EffectParamKind kind = EffectParamKind::SHADER;
    std::string key;      // the value's name in EffectValues and, when saved, its settings key
    std::string uniform;  // the uniform it feeds; "" when it feeds none (the slit-scan span)
    // The slider's caption. One, or one per value of the choice named by `follows` ("" hides the row for
    // that value). Empty for a shader slider: its caption is made from the uniform's name.
    std::vector<std::string> captions;
    std::string follows;
    double def = 0.0;  // a kept value's default; a shader slider's start without a present value
    double min = 0.0;
    double max = 0.0;
    double step = 1.0;
    std::string suffix;
    std::vector<std::string> names;     // a choice's names, in index order
    std::vector<std::string> messages;  // a choice's status-line text, per name
    SliceRole slice = SliceRole::NONE;

    bool kept() const { return kind != EffectParamKind::SHADER; }
    bool whole() const { return kind == EffectParamKind::CHOICE; }
};

// Everything the show knows of one effect. The effects panel builds its settings rows from `params`
// (in order) and the flags; the settings table saves `saved` under `section`; the chain writes the kept
// values, the glyph text and `fixed` when the effect is chosen.
struct EffectDescription {
    EffectEntry entry;                // name, shader and flags, as the stage and the region compositor read them
    std::vector<EffectParam> params;  // the panel's rows in order; none (and no text): "NO SETTINGS"
    std::string section;              // its settings section; "" when nothing is saved
    std::vector<std::string> saved;   // keys of kept `params` saved in `section`, in the file's order
    UniformWrites fixed;              // written on every choosing, after the kept values
    std::optional<std::string> text;  // a glyph text (its default): the TEXT row and the text uniforms
    bool quality_row = false;         // the stage's render quality is offered among its rows
    bool intensity_note = false;      // "INTENSITY: FADER / AUDIO" closes its rows
    bool takes_crowd = false;         // gets the crowd uniforms every frame
};
using EffectDescriptions = std::vector<EffectDescription>;

// The sixteen in id order, built once.
const EffectDescriptions& effect_descriptions();
// The index of the parameter `key` in the description, -1 when none.
int effect_param_index(const EffectDescription& d, std::string_view key);

// The kept values of every effect (its KEPT and CHOICE params, and its glyph text), at their defaults
// until set. The chain owns one; the settings record carries one for the saved keys.
struct EffectValues {
    EffectValues();  // every value at its description's default

    // By key; NaN and nothing stored for a key the effect does not keep.
    double get(int effect, std::string_view key) const;
    void set(int effect, std::string_view key, double value);  // stored as given (a choice truncated)
    // By parameter index, for readers that walk a description.
    double& real(int effect, int param);
    int& whole(int effect, int param);
    const double& real(int effect, int param) const;
    const int& whole(int effect, int param) const;
    // The glyph text of an effect that has one ("" for the others).
    const std::string& text(int effect) const;
    void set_text(int effect, std::string text);
    // The values of the saved keys from `other`; the rest (the values for the run) stay.
    void take_saved(const EffectValues& other);

    bool operator==(const EffectValues&) const = default;

private:
    struct Slot {
        double real = 0.0;
        int whole = 0;
        bool operator==(const Slot&) const = default;
    };
    std::vector<std::vector<Slot>> _slots;  // by effect, by parameter
    std::vector<std::string> _texts;        // by effect
};

// The caption the row of parameter `param` of `effect` shows with `values` (Displace's follow its
// pattern); "" when the row is hidden for those values. A shader slider's is its uniform's name,
// "coarse_blocks" -> "Coarse Blocks".
std::string effect_param_caption(const EffectDescription& d, int effect, int param, const EffectValues& values);

// The band count the stage gets from the value of a BANDS parameter: the whole number within its range
// (its default when not finite).
int slice_bands(const EffectParam& bands, double value);

// ---- parameter writes ----

// What choosing this effect writes, in order: its kept values with a uniform, its glyph text's uniforms,
// then its fixed writes; empty for the effects left to their shader's defaults (Off, RGB Shift,
// Kaleidoscope, Feedback, Pixelate, Chroma) and for a bad id.
UniformWrites effect_param_writes(int effect, const EffectValues& values);
void apply_uniform_writes(Material& material, const UniformWrites& writes);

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

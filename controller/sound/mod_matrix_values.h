#pragma once
// The modulation matrix as plain values and pure maths: its sources, targets, polarities and curves with
// their captions, the slot record, the two modulatable parameters of each effect, the five recipes, and
// the evaluation (slot value, target sums, deck intensity, playback speed, the FX parameters' base
// tracking). No GL, no interface, no services: ModMatrix (mod_matrix.h) reads the services into a
// ModInputs once a frame and applies what these functions answer. Main thread.
//
//   ModInputs in;  in.value[int(ModSource::LEVEL)] = bus.level;  ...
//   double sum = mod_target_sum(slots, in, master, ModTarget::INTENSITY);
//   double intensity = mod_intensity(base, sum);
#include <array>
#include <map>
#include <optional>
#include <string>

namespace vxr {

enum class ModSource {
    NONE = 0,
    LEVEL,
    PULSE,
    BEAT,
    TRACK,
    HAND,
    CROWD_COUNT,
    CROWD_X,
    CROWD_SPREAD,
    CROWD_ENERGY,
    CROWD_NEAREST,
    CROWD_BALANCE,
    LOW,
    MID,
    HIGH,
    HIT,
    BRIGHT,
    STEP,
};
inline constexpr int MOD_SOURCE_COUNT = 18;
inline constexpr std::array<const char*, MOD_SOURCE_COUNT> MOD_SOURCE_NAMES = {
    "\u2014", "LEVEL",   "PULSE",   "BEAT", "TRACK", "HAND", "CROWD N", "CROWD X", "SPREAD",
    "CROWD E", "NEAREST", "BALANCE", "LOW",  "MID",   "HIGH", "HIT",     "BRIGHT",  "STEP"};

enum class ModPolarity { NORM = 0, INV = 1 };

enum class ModTarget { INTENSITY = 0, FX_A = 1, FX_B = 2, SPEED = 3 };
inline constexpr int MOD_TARGET_COUNT = 4;
inline constexpr std::array<const char*, MOD_TARGET_COUNT> MOD_TARGET_NAMES = {"INTENSITY", "FX A", "FX B", "SPEED"};

enum class ModCurve { LIN = 0, SQR = 1, SQRT = 2 };
inline constexpr int MOD_CURVE_COUNT = 3;
inline constexpr std::array<const char*, MOD_CURVE_COUNT> MOD_CURVE_NAMES = {"LIN", "SQR", "SQRT"};

inline constexpr int MOD_SLOT_COUNT = 4;
inline constexpr double MOD_DEPTH_MAX = 2.0;    // largest depth
inline constexpr double MOD_CEIL = 2.0;         // ceiling of the intensity sum (relative)
inline constexpr double SPEED_MAX_CEIL = 10.0;  // ceiling of playback speed (relative)
inline constexpr double SPEED_EPS = 0.005;      // a computed speed this close to the decoder's is not written
inline constexpr double FX_WRITE_EPS = 0.0001;  // an FX value this close to the material's is not written
inline constexpr double FX_MOVED_EPS = 0.000001;  // the material differs from our last write: someone moved it

struct ModSlot {
    ModSource src = ModSource::NONE;
    double depth = 0.0;  // 0..MOD_DEPTH_MAX
    ModPolarity pol = ModPolarity::NORM;
    ModTarget dst = ModTarget::INTENSITY;
    ModCurve curve = ModCurve::LIN;
    bool operator==(const ModSlot&) const = default;
};
using ModSlots = std::array<ModSlot, MOD_SLOT_COUNT>;

// The defaults set before the settings are read: slot 1 = LEVEL -> INTENSITY at `amount`, the rest off.
ModSlots mod_default_slots(double amount);

// Clamped readings of stored or cycled integers.
ModSource mod_source(long long v);
ModTarget mod_target(long long v);
ModCurve mod_curve(long long v);
ModPolarity mod_polarity(long long v);

// The sources' raw values this frame, by ModSource (NONE's entry is unused).
struct ModInputs {
    std::array<double, MOD_SOURCE_COUNT> value{};
    double& operator[](ModSource s) { return value[static_cast<std::size_t>(s)]; }
    double operator[](ModSource s) const { return value[static_cast<std::size_t>(s)]; }
};
// STEP: the ramp within the current beat, fract(clamp(phase, 0, 1) x beats_per_bar).
double mod_step_ramp(double bar_phase, int beats_per_bar);

// 0 for NONE; else the source clamped to 0..1 (non-finite reads 0), inverted for INV,
// curved, times depth and master.
double mod_slot_value(const ModSlot& slot, const ModInputs& in, double master);
// The slot values routed to `dst`, not clamped.
double mod_target_sum(const ModSlots& slots, const ModInputs& in, double master, ModTarget dst);
// A slot with a source routes to `dst`.
bool mod_routes(const ModSlots& slots, ModTarget dst);
// Clamp(base + INTENSITY sum, 0, MOD_CEIL).
double mod_intensity(double base, double intensity_sum);
// The playback speed a drive asks for: clamp(1 + drive x (speed_max - 1), 1, SPEED_MAX_CEIL).
double mod_speed(double drive, double speed_max);
// Whether the matrix asks for the microphone: a slot listens to the microphone (LEVEL, PULSE, LOW, MID, HIGH, HIT, BRIGHT).
bool mod_hears_mic(const ModSlots& slots);

// ---- the effects' modulatable parameters ----

struct ModFxParam {
    const char* uniform;
    double min;
    double max;
};
struct ModFxEntry {
    int effect;       // effect id
    const char* name; // the effect's name in the table, checked against it
    ModFxParam a;
    std::optional<ModFxParam> b;
};
// The entry of an effect id; null for Off, Slit-Scan and bad ids.
const ModFxEntry* mod_fx_entry(int effect);
// FX A (t = 0) or FX B (t = 1) of an effect; empty when it has none.
std::optional<ModFxParam> mod_fx_param(int effect, int t);

// The matrix's hold on the FX parameters: the user's value each one is modulated around, and what the
// matrix wrote last. Both are emptied when the effect changes and after a pass with the matrix off.
struct ModFxState {
    std::map<std::string, double> base;
    std::map<std::string, double> written;
    void clear() {
        base.clear();
        written.clear();
    }
};
// One parameter's pass: `current` is the material's value now; `sum` the FX_A/FX_B sum (0 with the
// matrix off). Updates the base (a value moved by someone else since our last write is the new base) and
// answers the value to write, or nothing when the material already holds it within FX_WRITE_EPS.
std::optional<double> mod_fx_step(ModFxState& state, const ModFxParam& param, double current, double sum);

// ---- recipes ----

struct ModRecipeRow {
    ModSource src;
    ModTarget dst;
    double depth;
    ModPolarity pol;
    ModCurve curve;
};
struct ModRecipe {
    const char* name;
    int rows;
    std::array<ModRecipeRow, 3> row;
};
inline constexpr int MOD_RECIPE_COUNT = 5;
extern const std::array<ModRecipe, MOD_RECIPE_COUNT> MOD_RECIPES;
// `ModMatrix::apply_recipe`'s slot fill: row k into slot k, the rest cleared; answers whether the matrix is to
// be on (the recipe has rows). False and nothing changed for an index outside the recipes.
bool mod_apply_recipe(ModSlots& slots, int recipe, bool* enabled);

// ---- labels (shown upper-cased) ----

// "SLOT %d   %s" with the slot number 1..4 and the source's caption.
std::string mod_slot_label(int slot, const ModSlot& s);
// FX A / FX B with the current effect's parameter ("FX A · BLOCK SIZE") or
// "(NONE ON THIS EFFECT)"; INTENSITY and SPEED as their caption.
std::string mod_target_label(ModTarget dst, int effect);
// "  → %s" with the target label.
std::string mod_dst_label(const ModSlot& s, int effect);
// "  CURVE   %s".
std::string mod_curve_label(const ModSlot& s);

}  // namespace vxr

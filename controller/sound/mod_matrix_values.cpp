/*
 * Turns the matrix's slots and one set of source readings into numbers. Each slot's source is
 * clamped, inverted, curved and scaled; slots sharing a target are added up, and the sum becomes
 * an intensity, a playback speed or an offset to an effect parameter. The functions keep no state
 * of their own: what must last between frames lives in the ModFxState the caller passes to
 * mod_fx_step. Constant tables supply the parameter ranges per effect and the recipes' slots.
 */
#include "controller/sound/mod_matrix_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/kit/text_case.h"

namespace vxr {
namespace {

// Relies on enumerators running from 0 without gaps. Out-of-range numbers stop at the nearest end
// and do not wrap: for a curve (count 3), 7 gives SQRT and -1 gives LIN.
template <class E>
E clamped(long long v, int count) {
    return static_cast<E>(std::clamp<long long>(v, 0, count - 1));
}

// The finite test comes first because std::clamp would pass a NaN through; infinity therefore
// reads 0, not 1.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// Keyed by effect id; each name is checked against the effect table by the tests.
const ModFxEntry MOD_FX[] = {
    {1, "RGB Shift", {"amount", 0.0, 0.05}, std::nullopt},
    {2, "Kaleidoscope", {"segments", 2.0, 16.0}, std::nullopt},
    {3, "Feedback", {"zoom", 0.0, 0.2}, ModFxParam{"rotation", 0.0, 0.4}},
    {4, "Pixelate", {"coarse_blocks", 4.0, 64.0}, std::nullopt},
    {5, "Chroma", {"amount", 0.0, 0.08}, ModFxParam{"jitter", 0.0, 0.02}},
    {6, "ASCII", {"columns", 40.0, 240.0}, ModFxParam{"spacing", 0.0, 2.0}},
    {7, "Glitch", {"block_size", 1.0, 35.0}, ModFxParam{"block_count", 0.0, 250.0}},
    {8, "Bloom", {"threshold", 0.0, 1.0}, ModFxParam{"radius", 0.5, 10.0}},
    {9, "Displace", {"scale", 0.5, 12.0}, ModFxParam{"speed", 0.0, 3.0}},
    {10, "Trails", {"decay", 0.5, 0.97}, std::nullopt},
    {12, "Solarize", {"threshold", 0.0, 1.0}, std::nullopt},
    {13, "Crowd", {"reach", 0.05, 1.5}, ModFxParam{"push", 0.0, 0.3}},
    {14, "HUD", {"hud_scale", 0.2, 8.0}, ModFxParam{"weight", 0.0005, 0.02}},
    {15, "HUD Rings", {"ring_scale", 0.3, 10.0}, ModFxParam{"thickness", 0.002, 0.05}},
};

// "block_size" -> "BLOCK SIZE".
std::string param_caption(const char* uniform) {
    std::string s(uniform);
    std::replace(s.begin(), s.end(), '_', ' ');
    return upper_utf8(s);
}

}  // namespace

// A row lists target before depth, unlike ModSlot. The number after the name must match the rows
// filled in, since mod_apply_recipe copies that many.
const std::array<ModRecipe, MOD_RECIPE_COUNT> MOD_RECIPES = {{
    {"PUMP", 2, {{{ModSource::LOW, ModTarget::INTENSITY, 1.2, ModPolarity::NORM, ModCurve::SQR},
                  {ModSource::HIT, ModTarget::FX_A, 0.8, ModPolarity::NORM, ModCurve::LIN}}}},
    {"SHIMMER", 3, {{{ModSource::HIGH, ModTarget::FX_A, 1.0, ModPolarity::NORM, ModCurve::LIN},
                     {ModSource::BRIGHT, ModTarget::FX_B, 0.8, ModPolarity::NORM, ModCurve::LIN},
                     {ModSource::LEVEL, ModTarget::INTENSITY, 0.8, ModPolarity::NORM, ModCurve::LIN}}}},
    {"BREATHE", 1, {{{ModSource::BEAT, ModTarget::INTENSITY, 1.0, ModPolarity::INV, ModCurve::SQRT}}}},
    {"HITS", 2, {{{ModSource::HIT, ModTarget::INTENSITY, 1.4, ModPolarity::NORM, ModCurve::LIN},
                  {ModSource::HIT, ModTarget::SPEED, 1.0, ModPolarity::NORM, ModCurve::SQR}}}},
    {"CLEAR", 0, {}},
}};

ModSlots mod_default_slots(double amount) {
    // Value-initialised slots have source NONE, so the other three contribute nothing.
    ModSlots s{};
    s[0] = {ModSource::LEVEL, amount, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN};
    return s;
}

ModSource mod_source(long long v) { return clamped<ModSource>(v, MOD_SOURCE_COUNT); }
ModTarget mod_target(long long v) { return clamped<ModTarget>(v, MOD_TARGET_COUNT); }
ModCurve mod_curve(long long v) { return clamped<ModCurve>(v, MOD_CURVE_COUNT); }
ModPolarity mod_polarity(long long v) { return clamped<ModPolarity>(v, 2); }

// Phase 0.6 in a bar of 4 gives 2.4, so 0.4 into the third beat. Phase 1.0 gives exactly 4 and
// wraps to 0.
double mod_step_ramp(double bar_phase, int beats_per_bar) {
    double x = unit(bar_phase) * std::max(beats_per_bar, 1);
    return x - std::floor(x);
}

double mod_slot_value(const ModSlot& slot, const ModInputs& in, double master) {
    if (slot.src == ModSource::NONE) return 0.0;
    double x = unit(in[slot.src]);
    // Inversion precedes the curve: 0.25 with INV and SQR gives 0.75 squared, 0.5625, not 1 -
    // 0.0625. A silent inverted source therefore drives its slot fully.
    if (slot.pol == ModPolarity::INV) x = 1.0 - x;
    switch (slot.curve) {
        case ModCurve::SQR: x = x * x; break;
        case ModCurve::SQRT: x = std::sqrt(x); break;
        case ModCurve::LIN: break;
    }
    double v = x * slot.depth * master;
    return std::isfinite(v) ? v : 0.0;
}

double mod_target_sum(const ModSlots& slots, const ModInputs& in, double master, ModTarget dst) {
    double sum = 0.0;
    for (const ModSlot& s : slots)
        if (s.dst == dst) sum += mod_slot_value(s, in, master);
    return sum;
}

// Tests the routing, not the amount: a slot with depth 0 or a silent source still counts, which a
// sum of 0 could not tell apart from no slot.
bool mod_routes(const ModSlots& slots, ModTarget dst) {
    return std::any_of(slots.begin(), slots.end(),
                       [dst](const ModSlot& s) { return s.src != ModSource::NONE && s.dst == dst; });
}

// Base 0.15 with a sum of 0.8 gives 0.95; a non-finite sum leaves the base alone.
double mod_intensity(double base, double intensity_sum) {
    double v = base + intensity_sum;
    return std::isfinite(v) ? std::clamp(v, 0.0, MOD_CEIL) : std::clamp(base, 0.0, MOD_CEIL);
}

// Drive 0 is normal speed and drive 1 is speed_max: with speed_max 3, drive 0.5 gives 2.0. The
// result never drops below 1.
double mod_speed(double drive, double speed_max) {
    double v = 1.0 + drive * (speed_max - 1.0);
    return std::isfinite(v) ? std::clamp(v, 1.0, SPEED_MAX_CEIL) : 1.0;
}

// Depth is ignored, so a microphone source at depth 0 still counts. A new microphone source needs
// its own case here, or it falls to the default.
bool mod_hears_mic(const ModSlots& slots) {
    return std::any_of(slots.begin(), slots.end(), [](const ModSlot& s) {
        switch (s.src) {
            case ModSource::LEVEL:
            case ModSource::PULSE:
            case ModSource::LOW:
            case ModSource::MID:
            case ModSource::HIGH:
            case ModSource::HIT:
            case ModSource::BRIGHT: return true;
            default: return false;
        }
    });
}

const ModFxEntry* mod_fx_entry(int effect) {
    for (const ModFxEntry& e : MOD_FX)
        if (e.effect == effect) return &e;
    return nullptr;
}

std::optional<ModFxParam> mod_fx_param(int effect, int t) {
    const ModFxEntry* e = mod_fx_entry(effect);
    if (!e) return std::nullopt;
    return t == 0 ? std::optional<ModFxParam>(e->a) : t == 1 ? e->b : std::nullopt;
}

// State is keyed by uniform name alone, and effects share names ("amount" is in both RGB Shift and
// Chroma), so the caller must clear it when the effect changes. Otherwise one effect's base would
// be used for another.
std::optional<double> mod_fx_step(ModFxState& state, const ModFxParam& param, double current, double sum) {
    if (!std::isfinite(current)) return std::nullopt;
    const std::string name = param.uniform;
    auto w = state.written.find(name);
    // Compared with the last write, not the base, so the matrix's own modulation is not mistaken
    // for a new user value.
    if (w != state.written.end() && std::fabs(current - w->second) > FX_MOVED_EPS) {
        state.base[name] = current;  // the user, a preset or a reload moved it
    } else if (!state.base.count(name)) {
        state.base[name] = current;
    }
    // A sum of 1 moves the parameter by half its range. RGB Shift's amount (0 to 0.05) with base
    // 0.01 and sum 0.8 goes to 0.03; sum 0 leads back to the base.
    const double span = (param.max - param.min) / 2.0;
    double v = state.base[name] + (std::isfinite(sum) ? sum : 0.0) * span;
    // As the material holds it (a float), so the next frame does not take our own rounding for a move.
    v = static_cast<double>(static_cast<float>(std::clamp(v, param.min, param.max)));
    // Returns before `written` is touched, so that entry keeps matching what the material really
    // holds.
    if (std::fabs(v - current) <= FX_WRITE_EPS) return std::nullopt;
    state.written[name] = v;
    return v;
}

// Replaces all four slots. CLEAR has no rows, so it empties them and answers `enabled` false;
// `enabled` may be null.
bool mod_apply_recipe(ModSlots& slots, int recipe, bool* enabled) {
    if (recipe < 0 || recipe >= MOD_RECIPE_COUNT) return false;
    const ModRecipe& r = MOD_RECIPES[static_cast<std::size_t>(recipe)];
    for (int k = 0; k < MOD_SLOT_COUNT; ++k) {
        if (k < r.rows) {
            const ModRecipeRow& row = r.row[static_cast<std::size_t>(k)];
            slots[static_cast<std::size_t>(k)] = {row.src, row.depth, row.pol, row.dst, row.curve};
        } else {
            slots[static_cast<std::size_t>(k)] = ModSlot{};
        }
    }
    if (enabled) *enabled = r.rows > 0;
    return true;
}

std::string mod_slot_label(int slot, const ModSlot& s) {
    return "SLOT " + std::to_string(slot + 1) + "   " + MOD_SOURCE_NAMES[static_cast<std::size_t>(s.src)];
}

std::string mod_target_label(ModTarget dst, int effect) {
    const std::string caption = MOD_TARGET_NAMES[static_cast<std::size_t>(dst)];
    if (dst != ModTarget::FX_A && dst != ModTarget::FX_B) return caption;
    // A slot may keep a target the current effect lacks: FX B on Pixelate shows the "none" text.
    std::optional<ModFxParam> p = mod_fx_param(effect, dst == ModTarget::FX_A ? 0 : 1);
    return caption + " \u00B7 " + (p ? param_caption(p->uniform) : std::string("(NONE ON THIS EFFECT)"));
}

std::string mod_dst_label(const ModSlot& s, int effect) { return "  \u2192 " + mod_target_label(s.dst, effect); }

std::string mod_curve_label(const ModSlot& s) {
    return std::string("  CURVE   ") + MOD_CURVE_NAMES[static_cast<std::size_t>(s.curve)];
}

}  // namespace vxr

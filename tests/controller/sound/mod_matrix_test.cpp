// The modulation matrix's maths as tables: source -> polarity -> curve -> depth x master, the target sums
// and their ceilings, the FX parameters' base tracking, the recipes, and the captions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/kit/effect_table.h"
#include "controller/sound/mod_matrix_values.h"

namespace vxr {
namespace {

// Names one source explicitly and leaves the others at their ModInputs starting values, so a
// case's result comes from the single source its slot reads.
ModInputs with(ModSource s, double v) {
    ModInputs in;
    in[s] = v;
    return in;
}

TEST(ModMath, SlotValueRunsSourceClampPolarityCurveDepthAndMaster) {
    struct Case {
        ModSlot slot;
        double source, master, want;
    };
    // NaN is replaced by 0 before the polarity is applied, which is why the NORM row expects 0 and
    // the INV row expects 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {{ModSource::NONE, 2.0, ModPolarity::INV, ModTarget::INTENSITY, ModCurve::LIN}, 0.7, 1.0, 0.0},  // off, not its depth
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}, 0.5, 1.0, 0.5},
        {{ModSource::LEVEL, 1.0, ModPolarity::INV, ModTarget::INTENSITY, ModCurve::LIN}, 0.2, 1.0, 0.8},
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::SQR}, 0.5, 1.0, 0.25},
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::SQRT}, 0.25, 1.0, 0.5},
        {{ModSource::LEVEL, 1.0, ModPolarity::INV, ModTarget::INTENSITY, ModCurve::SQR}, 0.5, 1.0, 0.25},  // inverted first
        {{ModSource::LEVEL, 2.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}, 0.5, 0.5, 0.5},  // depth x master
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}, 3.0, 1.0, 1.0},  // source clamped
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}, -1.0, 1.0, 0.0},
        {{ModSource::LEVEL, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}, nan, 1.0, 0.0},  // non-finite reads 0
        {{ModSource::LEVEL, 1.0, ModPolarity::INV, ModTarget::INTENSITY, ModCurve::LIN}, nan, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "src " << int(c.slot.src) << " pol " << int(c.slot.pol) << " curve "
                                        << int(c.slot.curve) << " x " << c.source);
        // For the NONE row the value goes into LEVEL, so the inputs do carry a signal and the 0
        // has to come from the slot being off.
        EXPECT_NEAR(mod_slot_value(c.slot, with(c.slot.src == ModSource::NONE ? ModSource::LEVEL : c.slot.src, c.source),
                                   c.master),
                    c.want, 1e-12);
    }
}

TEST(ModMath, TargetsAddUpAndStopAtTheirCeilings) {
    ModSlots slots{};
    slots[0] = {ModSource::LOW, 1.5, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN};
    slots[1] = {ModSource::HIT, 1.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN};
    // This slot shares HIT with the one above but aims at SPEED. A sum that ignored the target
    // would give 1.5 + 1 + 2 = 4.5 instead of 2.5.
    slots[2] = {ModSource::HIT, 2.0, ModPolarity::NORM, ModTarget::SPEED, ModCurve::LIN};
    ModInputs in;
    in[ModSource::LOW] = 1.0;
    in[ModSource::HIT] = 1.0;
    EXPECT_DOUBLE_EQ(mod_target_sum(slots, in, 1.0, ModTarget::INTENSITY), 2.5);  // the sum itself is not clamped
    // 0.15 + 2.5 = 2.65 is cut to the ceiling of 2; the -1 base below gives -0.8 and is raised to
    // 0.
    EXPECT_DOUBLE_EQ(mod_intensity(0.15, 2.5), 2.0);                              // the intensity is
    EXPECT_DOUBLE_EQ(mod_intensity(0.15, 0.0), 0.15);                             // every slot off: the base
    EXPECT_DOUBLE_EQ(mod_intensity(-1.0, 0.2), 0.0);
    EXPECT_TRUE(mod_routes(slots, ModTarget::SPEED));
    EXPECT_FALSE(mod_routes(slots, ModTarget::FX_B));
    slots[3] = {ModSource::NONE, 2.0, ModPolarity::NORM, ModTarget::FX_B, ModCurve::LIN};
    EXPECT_FALSE(mod_routes(slots, ModTarget::FX_B));  // a slot without a source routes nothing

    // Speed: 1 + sum x (max - 1), clamped at 10, not at the max.
    struct Speed {
        double drive, max, want;
    };
    // Drive 2 with max 3 gives 1 + 2 x 2 = 5, above the max; with max 10 it gives 19 and stops at
    // 10. A negative drive never slows below 1, and a max of 1 leaves no room to speed up.
    for (const Speed& c : std::vector<Speed>{{0.0, 3.0, 1.0}, {1.0, 3.0, 3.0}, {0.5, 3.0, 2.0}, {2.0, 3.0, 5.0},
                                             {2.0, 10.0, 10.0}, {-1.0, 3.0, 1.0}, {1.0, 1.0, 1.0}}) {
        EXPECT_DOUBLE_EQ(mod_speed(c.drive, c.max), c.want) << c.drive << " " << c.max;
    }
    // A drive that is not a number falls back to normal speed.
    EXPECT_DOUBLE_EQ(mod_speed(std::nan(""), 3.0), 1.0);
}

TEST(ModMath, BreatheFallsOverTheBarAndStepRampsEachBeat) {
    ModSlots slots = mod_default_slots(1.6);
    ASSERT_TRUE(mod_apply_recipe(slots, 2, nullptr));  // BREATHE
    // The expected sums over the 0.15 base are 1, 0.5 and 0. The middle one matches an inverted
    // phase under a square root: sqrt(1 - 0.75) = 0.5. A linear fall would give 0.25 there.
    for (auto [phase, want] : std::vector<std::pair<double, double>>{{0.0, 1.15}, {0.75, 0.65}, {1.0, 0.15}}) {
        EXPECT_NEAR(mod_intensity(0.15, mod_target_sum(slots, with(ModSource::BEAT, phase), 1.0, ModTarget::INTENSITY)),
                    want, 1e-12)
            << phase;
    }
    // The ramp is the fraction left of phase x beats: 0.3 x 4 = 1.2 leaves 0.2, and 0.99 x 4 =
    // 3.96 leaves 0.96. A phase of 1.5 is held at 1, and 4.0 leaves 0. With 0 beats the phase
    // comes back as it was.
    EXPECT_NEAR(mod_step_ramp(0.3, 4), 0.2, 1e-12);
    EXPECT_NEAR(mod_step_ramp(0.99, 4), 0.96, 1e-12);
    EXPECT_DOUBLE_EQ(mod_step_ramp(1.5, 4), 0.0);  // clamped to the bar's end
    EXPECT_DOUBLE_EQ(mod_step_ramp(0.5, 0), 0.5);
}

TEST(ModMath, FxParameterFollowsItsBaseStaysInRangeAndReturnsWhenTheSumGoes) {
    // Half of 35 - 1 is 17, so a base of 4.5 with sum 1 becomes 21.5. The calls below share one
    // state and must stay in this order, since each passes the value the material would hold after
    // the previous one, except where the user moves it.
    const ModFxParam p{"block_size", 1.0, 35.0};  // span 17
    ModFxState st;
    // A full-scale slot lifts by half the range, depth 2 by the whole of it (clamped).
    EXPECT_DOUBLE_EQ(*mod_fx_step(st, p, 4.5, 1.0), 21.5);
    EXPECT_FALSE(mod_fx_step(st, p, 21.5, 1.0));  // already there: no write
    // The lift starts from the remembered base, not from the current 21.5: 4.5 + 2 x 17 = 38.5,
    // cut to 35.
    EXPECT_DOUBLE_EQ(*mod_fx_step(st, p, 21.5, 2.0), 35.0);
    // The user moves the slider: the moved value is the new base.
    EXPECT_DOUBLE_EQ(*mod_fx_step(st, p, 10.0, 0.5), 18.5);
    EXPECT_DOUBLE_EQ(st.base["block_size"], 10.0);
    // The sum gone (matrix off): back to the base.
    EXPECT_DOUBLE_EQ(*mod_fx_step(st, p, 18.5, 0.0), 10.0);
    // Values the material holds as floats never read as a move.
    ModFxState f;
    // Half the range is 125, so the step writes 110 + 0.3337 x 125 = 151.7125, which a float
    // cannot hold exactly. Were the rounded value taken for a move, it would become the new base
    // and the parameter would climb on each step.
    const ModFxParam count{"block_count", 0.0, 250.0};
    double v = *mod_fx_step(f, count, 110.0, 0.3337);
    EXPECT_FALSE(mod_fx_step(f, count, static_cast<float>(v), 0.3337));
    EXPECT_DOUBLE_EQ(f.base["block_count"], 110.0);
}

TEST(ModMath, RecipesFillFromSlotOneClearTheRestAndSayWhetherTheMatrixRuns) {
    ModSlots slots = mod_default_slots(1.6);
    // Slot four is filled beforehand, so finding it empty after a recipe that sets the first two
    // shows that leftovers are cleared.
    slots[3] = {ModSource::STEP, 2.0, ModPolarity::INV, ModTarget::FX_B, ModCurve::SQRT};
    bool on = false;
    ASSERT_TRUE(mod_apply_recipe(slots, 3, &on));  // HITS
    EXPECT_TRUE(on);
    EXPECT_EQ(slots[0], (ModSlot{ModSource::HIT, 1.4, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}));
    EXPECT_EQ(slots[1], (ModSlot{ModSource::HIT, 1.0, ModPolarity::NORM, ModTarget::SPEED, ModCurve::SQR}));
    EXPECT_EQ(slots[3], ModSlot{});
    ASSERT_TRUE(mod_apply_recipe(slots, 4, &on));  // CLEAR
    EXPECT_FALSE(on);
    for (const ModSlot& s : slots) EXPECT_EQ(s, ModSlot{});
    ModSlots before = slots;
    // CLEAR left the flag false, so it is set to true here; a refused recipe number that wrote
    // false would then show. Refusal has to leave both the slots and the flag alone.
    on = true;
    EXPECT_FALSE(mod_apply_recipe(slots, 5, &on));
    EXPECT_FALSE(mod_apply_recipe(slots, -1, &on));
    EXPECT_EQ(slots, before);
    EXPECT_TRUE(on);
    EXPECT_TRUE(mod_hears_mic(mod_default_slots(1.6)));
    // The flag pointer may be null when the caller wants just the slots.
    ASSERT_TRUE(mod_apply_recipe(slots, 2, nullptr));  // BREATHE listens to the clock only
    EXPECT_FALSE(mod_hears_mic(slots));
}

TEST(ModMath, FxEntriesMatchTheEffectTableAndTheCaptionsNameTheirParameters) {
    const EffectList& fx = effect_list();
    int with_entry = 0;
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        // A null entry means the effect has no parameters to modulate, which is accepted for two
        // effects by name. A new effect needs an entry, or a place in that exception.
        const ModFxEntry* e = mod_fx_entry(id);
        const std::string& name = fx[static_cast<std::size_t>(id)].name;
        if (!e) {
            EXPECT_TRUE(name == "Off" || name == "Slit-Scan") << name;
            continue;
        }
        ++with_entry;
        // Comparing names catches the two tables drifting apart when one is reordered.
        EXPECT_EQ(name, e->name);
        // An empty or reversed range would leave the modulation no positive span to lift by.
        EXPECT_LT(e->a.min, e->a.max);
    }
    // The count changes when an effect gains or loses its entry, so it must be updated along with
    // the table.
    EXPECT_EQ(with_entry, 14);
    struct Label {
        ModSlot slot;
        int effect;
        std::string dst;
    };
    // Looking effects up by name keeps the captions' cases valid if the effect ids change.
    const int glitch = effect_index("Glitch"), rgb = effect_index("RGB Shift");
    for (const Label& c : std::vector<Label>{
             {{ModSource::HIT, 1, ModPolarity::NORM, ModTarget::FX_A, ModCurve::LIN}, glitch, "  \u2192 FX A \u00B7 BLOCK SIZE"},
             {{ModSource::HIT, 1, ModPolarity::NORM, ModTarget::FX_B, ModCurve::LIN}, rgb,
              "  \u2192 FX B \u00B7 (NONE ON THIS EFFECT)"},
             {{ModSource::HIT, 1, ModPolarity::NORM, ModTarget::SPEED, ModCurve::LIN}, rgb, "  \u2192 SPEED"},
         }) {
        EXPECT_EQ(mod_dst_label(c.slot, c.effect), c.dst);
    }
    // Slots count from 0 in code and from 1 in the caption; an empty slot shows a dash.
    EXPECT_EQ(mod_slot_label(0, ModSlot{}), "SLOT 1   \u2014");
    EXPECT_EQ(mod_curve_label({ModSource::LOW, 1, ModPolarity::NORM, ModTarget::SPEED, ModCurve::SQRT}), "  CURVE   SQRT");
    // Stored integers read clamped.
    EXPECT_EQ(mod_target(7), ModTarget::SPEED);
    // Below the range reads as the first value, while the cases around it, above the range, read
    // as SPEED and SQRT.
    EXPECT_EQ(mod_source(-3), ModSource::NONE);
    EXPECT_EQ(mod_curve(9), ModCurve::SQRT);
}

}  // namespace
}  // namespace vxr

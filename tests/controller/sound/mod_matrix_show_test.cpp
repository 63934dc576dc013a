// The modulation matrix through the spine with fakes: [mod] and the audio-speed keys read and written,
// the MODE panel's MOD MATRIX and AUDIO SPEED rows changing it, the matrix off keeping the deck's audio
// formula, and its targets reaching the effect's material and lane A's playback speed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

// The rig's bus hears no capture: the tests set its published values by hand.
struct ModShow : test::ShowRig {
    std::vector<std::string> order;

    ModShow() {
        tree.set_input_handler(ui);
        regions.order = &order;
    }
    ~ModShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    void start() {
        if (show) tree.root().remove_child(show);
        make(context());
        frame();
    }
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
    }
    std::string settings() const { return (dir.path() / "settings.cfg").string(); }
    void write_settings(const std::string& text) { std::ofstream(settings()) << "[help]\ntour_seen = true\n" << text; }
    SectionedConfigFile saved() {
        show->on_pause();  // a pending change is written at once
        SectionedConfigFile f;
        EXPECT_TRUE(f.load(settings()).ok());
        return f;
    }
    float uniform(const std::string& name) {
        auto v = stage.material_.uniform(name);
        return v ? std::get<float>(*v) : -1.0f;
    }
    ModMatrix& mod() { return show->modulation(); }
    ModMatrixRows& rows() { return show->modulation_rows(); }
};

TEST_F(ModShow, ModKeysAreReadClampedAndWrittenBackWithTheAudioSpeedKeys) {
    write_settings(
        "[mod]\nenabled = true\nbase = 3.0\nmaster = 0.5\nslot0_depth = 5.0\nslot2_src = 15\nslot2_dst = 7\n"
        "slot2_curve = 1\nslot3_pol = 1\n[deck]\nspeed_on = true\nspeed_max = 12.0\n");
    start();
    EXPECT_TRUE(mod().enabled());
    EXPECT_DOUBLE_EQ(mod().base(), 2.0);
    EXPECT_DOUBLE_EQ(mod().master(), 0.5);
    EXPECT_EQ(mod().slots()[0], (ModSlot{ModSource::LEVEL, 2.0, ModPolarity::NORM, ModTarget::INTENSITY, ModCurve::LIN}));
    EXPECT_EQ(mod().slots()[2], (ModSlot{ModSource::HIT, 0.0, ModPolarity::NORM, ModTarget::SPEED, ModCurve::SQR}));
    EXPECT_EQ(mod().slots()[3].pol, ModPolarity::INV);
    EXPECT_TRUE(mod().speed_ramp());
    EXPECT_DOUBLE_EQ(mod().speed_max(), 10.0);
    // The rows open at the restored state.
    EXPECT_TRUE(rows().matrix_on()->is_pressed());
    EXPECT_EQ(rows().slot(2).source->text(), "SLOT 3   HIT");
    EXPECT_EQ(rows().slot(2).target->text(), "  \u2192 SPEED");
    EXPECT_TRUE(rows().slot(3).invert->is_pressed());
    EXPECT_EQ(rows().speed_max()->value_label()->text(), "10.00x");

    mod().cycle_curve(2);
    mod().set_depth(1, 0.75);
    mod().set_speed_ramp(false);
    SectionedConfigFile f = saved();
    EXPECT_TRUE(f.get_bool("mod", "enabled", false));
    EXPECT_DOUBLE_EQ(f.get_real("mod", "base", -1), 2.0);
    EXPECT_DOUBLE_EQ(f.get_real("mod", "slot0_depth", -1), 2.0);
    EXPECT_EQ(f.get_int("mod", "slot2_dst", -1), 3);
    EXPECT_EQ(f.get_int("mod", "slot2_curve", -1), 2);
    EXPECT_DOUBLE_EQ(f.get_real("mod", "slot1_depth", -1), 0.75);
    EXPECT_FALSE(f.get_bool("deck", "speed_on", true));
    EXPECT_DOUBLE_EQ(f.get_real("deck", "speed_max", -1), 10.0);

    // The next start reads back what was written.
    const ModSlots before = mod().slots();
    start();
    EXPECT_EQ(mod().slots(), before);
    EXPECT_TRUE(mod().enabled());
}

TEST_F(ModShow, TheModeRowsCycleToggleAndFillTheSlotsAndEachChangeIsSaved) {
    write_settings("");
    start();
    const ModMatrixRows& r = rows();
    ASSERT_NE(r.matrix_on(), nullptr);
    // MOD MATRIX after AUDIO INPUT, its rows after the two read-outs; AUDIO SPEED after it.
    auto& sections = show->side_panels().mode_panel()->sections();
    ASSERT_GE(sections.size(), 4u);
    const auto section_of = [&](const Node* n) {
        for (std::size_t i = 0; i < sections.size(); ++i)
            for (const Node* p = n; p; p = p->parent())
                if (p == sections[i].content) return sections[i].title;
        return std::string();
    };
    EXPECT_EQ(section_of(show->side_panels().intensity_out()), "MOD MATRIX");
    EXPECT_EQ(section_of(r.matrix_on()), "MOD MATRIX");
    EXPECT_EQ(section_of(r.slot(3).curve), "MOD MATRIX");
    ASSERT_FALSE(r.recipes().empty());
    EXPECT_EQ(section_of(r.recipes()[0]), "MOD MATRIX");
    EXPECT_EQ(section_of(r.speed_on()), "AUDIO SPEED");
    EXPECT_EQ(section_of(r.speed_max()), "AUDIO SPEED");
    EXPECT_FALSE(r.matrix_on()->is_pressed());
    EXPECT_EQ(r.slot(0).source->text(), "SLOT 1   LEVEL");
    ASSERT_EQ(r.recipes().size(), 5u);
    EXPECT_EQ(r.recipes()[1]->text(), "SHIMMER");

    // Cycling wraps: 18 sources, 4 targets, 3 curves.
    for (int i = 0; i < 17; ++i) r.slot(0).source->pressed.emit();
    EXPECT_EQ(mod().slots()[0].src, ModSource::NONE);
    EXPECT_EQ(r.slot(0).source->text(), "SLOT 1   \u2014");
    r.slot(1).target->pressed.emit();
    EXPECT_EQ(r.slot(1).target->text(), "  \u2192 FX A \u00B7 (NONE ON THIS EFFECT)");  // Off
    for (int i = 0; i < 3; ++i) r.slot(1).target->pressed.emit();
    EXPECT_EQ(mod().slots()[1].dst, ModTarget::INTENSITY);
    for (int i = 0; i < 4; ++i) r.slot(1).curve->pressed.emit();
    EXPECT_EQ(mod().slots()[1].curve, ModCurve::SQR);
    r.slot(1).invert->set_pressed(true);
    EXPECT_EQ(mod().slots()[1].pol, ModPolarity::INV);
    r.slot(1).depth->step(+1);
    EXPECT_DOUBLE_EQ(mod().slots()[1].depth, 0.1);  // the stepper's nudge is (2 - 0) / 20
    r.amount()->step(-1);
    EXPECT_NEAR(mod().master(), 0.95, 1e-9);

    // An FX caption follows the effect.
    show->effects().set_effect(effect_index("Glitch"));
    r.slot(1).target->pressed.emit();
    EXPECT_EQ(r.slot(1).target->text(), "  \u2192 FX A \u00B7 BLOCK SIZE");

    // A recipe fills the slots, turns the matrix on and its row follows; base and master stay.
    r.recipes()[3]->pressed.emit();  // HITS
    EXPECT_TRUE(mod().enabled());
    EXPECT_TRUE(r.matrix_on()->is_pressed());
    EXPECT_EQ(show->status().text(), "MOD: HITS");
    EXPECT_EQ(r.slot(1).source->text(), "SLOT 2   HIT");
    EXPECT_EQ(r.slot(1).target->text(), "  \u2192 SPEED");
    EXPECT_FALSE(r.slot(1).invert->is_pressed());
    EXPECT_EQ(r.slot(1).depth->value_label()->text(), "1.00");
    EXPECT_NEAR(mod().master(), 0.95, 1e-9);
    r.recipes()[4]->pressed.emit();  // CLEAR
    EXPECT_FALSE(mod().enabled());
    EXPECT_FALSE(r.matrix_on()->is_pressed());
    r.matrix_on()->set_pressed(true);
    EXPECT_TRUE(mod().enabled());
    r.speed_on()->set_pressed(true);
    r.speed_max()->step(+1);
    EXPECT_TRUE(mod().speed_ramp());
    EXPECT_DOUBLE_EQ(mod().speed_max(), 3.5);

    SectionedConfigFile f = saved();
    EXPECT_TRUE(f.get_bool("mod", "enabled", false));
    EXPECT_EQ(f.get_int("mod", "slot0_src", -1), 0);
    EXPECT_TRUE(f.get_bool("deck", "speed_on", false));
    EXPECT_DOUBLE_EQ(f.get_real("deck", "speed_max", -1), 3.5);
    EXPECT_NEAR(f.get_real("mod", "master", -1), 0.95, 1e-9);
}

TEST_F(ModShow, MatrixOffKeepsTheAudioFormulaAndOnItDrivesIntensityFxAndSpeed) {
    write_settings("[deck]\neffect = 7\n");  // Glitch: block_size is written when it is applied
    start();
    // Off: 0.15 + level x 1.6, unclamped; the fader wins while held.
    bus.level = 1.0;
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.75f);
    show->manual_intensity() = {3.0, true};
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 3.0f);
    show->manual_intensity().override = false;
    EXPECT_FLOAT_EQ(uniform("block_size"), 4.5f);
    EXPECT_TRUE(lane.speeds.empty());  // no drive, and the speed is already 1

    // On with the default slots: the same formula, clamped at 2.
    mod().set_enabled(true);
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.75f);
    bus.level = 0.0;
    mod().apply_recipe(3);  // HITS: HIT -> INTENSITY 1.4, HIT -> SPEED 1.0 SQR
    mod().cycle_target(2);  // slot 3: NONE -> FX A; gets a source below
    for (int i = 0; i < 15; ++i) mod().cycle_source(2);  // HIT
    mod().set_depth(2, 1.0);
    bus.hit = 1.0;
    frame();
    EXPECT_FLOAT_EQ(stage.intensity(), 1.55f);        // 0.15 + 1.4
    EXPECT_FLOAT_EQ(uniform("block_size"), 21.5f);   // 4.5 + half of 1..35
    EXPECT_DOUBLE_EQ(lane.speed, 3.0);                // max speed 3
    bus.hit = 0.5;
    frame();
    EXPECT_DOUBLE_EQ(lane.speed, 1.5);  // SQR: 1 + 0.25 x 2
    const std::size_t writes = lane.speeds.size();
    bus.hit = 0.5 + 0.001;  // moves the speed by less than 0.005
    frame();
    EXPECT_EQ(lane.speeds.size(), writes);

    // The user's slider while modulated is the new base.
    stage.material_.set_uniform("block_size", 10.0f);
    frame();
    EXPECT_NEAR(uniform("block_size"), 10.0 + 0.501 * 17.0, 1e-4);
    // Off: the parameter back at its base on the next frame, the speed back at exactly 1, the formula back.
    mod().set_enabled(false);
    frame();
    EXPECT_FLOAT_EQ(uniform("block_size"), 10.0f);
    EXPECT_DOUBLE_EQ(lane.speed, 1.0);
    stage.material_.set_uniform("block_size", 12.0f);
    frame();
    EXPECT_FLOAT_EQ(uniform("block_size"), 12.0f);  // left alone once back
    EXPECT_FLOAT_EQ(stage.intensity(), 0.15f);

    // RGB Shift: FX A holds no value until its slider writes one (the fake has no shader defaults).
    mod().set_enabled(true);
    show->effects().set_effect(effect_index("RGB Shift"));
    frame();
    EXPECT_EQ(stage.material_.uniform("amount"), std::nullopt);
    stage.material_.set_uniform("amount", 0.02f);
    frame();
    EXPECT_NEAR(uniform("amount"), 0.02 + 0.025 * 0.501, 1e-6);
    // Its FX B has nothing to move.
    mod().cycle_target(2);
    frame();
    EXPECT_FLOAT_EQ(uniform("amount"), 0.02f);
    mod().cycle_target(2);
    mod().cycle_target(2);
    mod().cycle_target(2);  // FX A again
    frame();
    EXPECT_GT(uniform("amount"), 0.03f);
    // Leaving the effect while it is modulated parks the user's value, not the modulated one.
    show->effects().set_effect(effect_index("Bloom"));
    show->effects().set_effect(effect_index("RGB Shift"));
    EXPECT_FLOAT_EQ(uniform("amount"), 0.02f);

    // Audio speed without the matrix: 1 + level x (max - 1).
    mod().set_enabled(false);
    mod().set_speed_ramp(true);
    bus.level = 0.5;
    frame();
    EXPECT_DOUBLE_EQ(lane.speed, 2.0);
    mod().set_speed_ramp(false);
    frame();
    EXPECT_DOUBLE_EQ(lane.speed, 1.0);
}

}  // namespace
}  // namespace vxr

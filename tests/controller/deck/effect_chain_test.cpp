// The effect chain against a fake stage: what choosing an effect puts on the stage (shader, history and
// slit-scan buffers in order, the controller's values), the per-effect uniform stores, the crowd values,
// the quality sizes, and the settings' part.
#include <gtest/gtest.h>

#include <variant>

#include "controller/deck/effect_chain.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "platform/gfx/material.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"

namespace vxr {

struct Chain : ::testing::Test {
    RenderGraph graph;
    test::FakeStage stage{graph};
    Timers timers;
    StatusLine status{timers};
    int dirty = 0, routes = 0;
    std::string fx_cell;
    EffectChain fx{stage, status, Vec2{1920, 1080}};
    void SetUp() override {
        fx.settings_changed.connect([this] { ++dirty; });
        fx.effect_shown.connect([this](const std::string& v) { fx_cell = v; });
        fx.stage_resized.connect([this] { ++routes; });
        fx.build_table();
    }

    template <typename T>
    T value(const std::string& name) {
        auto v = stage.material_.uniform(name);
        EXPECT_TRUE(v.has_value()) << name;
        return v ? std::get<T>(*v) : T{};
    }
    int index_of(const char* name) { return effect_index(name); }
};

TEST_F(Chain, TrailsTurnsTheHistoryOnAndAnyOtherEffectOff) {
    fx.set_effect(index_of("Trails"));
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"shader trails", "history on", "slices off"}));
    EXPECT_FLOAT_EQ(value<float>("decay"), 0.9f);
    EXPECT_EQ(value<int>("blend"), 0);
    stage.calls.clear();
    fx.set_effect(index_of("Bloom"));
    EXPECT_EQ(stage.calls, (std::vector<std::string>{"shader bloom", "history off", "slices off"}));
    EXPECT_EQ(fx_cell, "BLOOM");
    EXPECT_EQ(status.text(), "EFFECT: BLOOM");
    EXPECT_EQ(dirty, 2);
}

TEST_F(Chain, SlitScanSizesAndTurnsItsSliceRingBeforeStartingIt) {
    fx.values().set(index_of("Slit-Scan"), "direction", 1);
    fx.values().set(index_of("Slit-Scan"), "span", 47.9);
    fx.set_effect(index_of("Slit-Scan"));
    EXPECT_EQ(stage.calls,
              (std::vector<std::string>{"shader slit_scan", "history off", "bands 47", "axis 1", "slices on"}));
    EXPECT_EQ(value<int>("direction"), 1);
}

TEST_F(Chain, OffRunsThePlainPictureAndNeverTakesIntensity) {
    fx.set_effect(index_of("RGB Shift"));
    EXPECT_TRUE(fx.push_intensity(0.5));
    fx.set_effect(16);  // clamped to the last, HUD Rings
    EXPECT_EQ(fx.index(), 15);
    fx.cycle_effect();  // wraps to Off
    EXPECT_EQ(fx.index(), 0);
    EXPECT_EQ(stage.calls.back(), "slices off");
    EXPECT_EQ(stage.calls[stage.calls.size() - 3], "shader passthrough");
    EXPECT_FALSE(fx.has_intensity());
    EXPECT_FALSE(fx.push_intensity(2.0));
    // A shader that cannot be built falls back to the plain picture, which takes no intensity either.
    stage.fail_shaders = true;
    fx.set_effect(index_of("Glitch"));
    EXPECT_FALSE(fx.push_intensity(2.0));
}

TEST_F(Chain, ReChoosingWritesTheControllersValuesOverASlidersAndStoresStayApart) {
    const int hud = index_of("HUD"), chroma = index_of("Chroma"), rgb = index_of("RGB Shift");
    fx.set_effect(hud);
    stage.material_.set_uniform("hud_scale", 3.0f);  // a panel slider
    stage.material_.set_uniform("mode", 2);
    fx.set_effect(hud);
    EXPECT_FLOAT_EQ(value<float>("hud_scale"), 1.0f);
    EXPECT_EQ(value<int>("mode"), 1);
    EXPECT_FLOAT_EQ(value<float>("weight"), 0.0035f);

    fx.set_effect(rgb);
    stage.material_.set_uniform("amount", 0.05f);
    fx.set_effect(chroma);
    EXPECT_FALSE(stage.material_.has_own_value("amount"));  // Chroma starts from its shader's default
    EXPECT_FALSE(stage.material_.has_own_value("mode"));    // HUD's mode stayed with HUD
    fx.set_effect(rgb);
    EXPECT_FLOAT_EQ(value<float>("amount"), 0.05f);
}

TEST_F(Chain, AsciiGetsItsGlyphsAndTextCodes) {
    fx.values().set_text(index_of("ASCII"), "Love 2 U!");
    fx.set_effect(index_of("ASCII"));
    EXPECT_EQ(value<int>("text_len"), 9);
    auto codes = value<std::vector<int>>("text_chars");
    ASSERT_EQ(codes.size(), 64u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 10),
              (std::vector<int>{11, 14, 21, 4, 36, 28, 36, 20, 36, 36}));
    auto glyphs = value<std::vector<int>>("alphabet");
    ASSERT_EQ(glyphs.size(), 37u);
    EXPECT_EQ(glyphs[0], ascii_alphabet()[0]);
    EXPECT_FLOAT_EQ(value<float>("columns"), 120.0f);
}

TEST_F(Chain, IntensityMovesByMoreThanTheEpsilonOrAfterAChange) {
    fx.set_effect(index_of("Bloom"));
    struct Step {
        double v;
        bool pushed;
    } steps[] = {{1.0, true}, {1.004, false}, {0.996, false}, {1.0041, true}, {1.0041, false}, {-0.5, true}};
    for (const Step& s : steps) EXPECT_EQ(fx.push_intensity(s.v), s.pushed) << s.v;
    fx.set_effect(index_of("Bloom"));
    EXPECT_TRUE(fx.push_intensity(-0.5));  // the same value, but the effect was just applied
}

TEST_F(Chain, CrowdValuesGoOnlyToTheTrackingEffects) {
    fx.set_effect(index_of("Bloom"));
    fx.push_crowd();
    EXPECT_FALSE(stage.material_.has_own_value("crowd_n"));
    struct OnePerson : CrowdSource {
        int crowd_points(std::array<CrowdPoint, CROWD_POINTS>& p) const override {
            p[0] = {0.25f, 0.5f, 0.3f, 1.0f};
            return 1;
        }
    } crowd;
    fx.set_crowd(crowd);
    for (const char* name : {"Crowd", "HUD", "HUD Rings"}) {
        fx.set_effect(index_of(name));
        fx.push_crowd();
        EXPECT_EQ(value<int>("crowd_n"), 1) << name;
        EXPECT_NEAR(value<float>("aspect"), 1.7778f, 1e-3);
        EXPECT_FLOAT_EQ(value<std::vector<float>>("crowd")[0], 0.25f);
    }
}

TEST_F(Chain, QualitySizesTheStageAndRebuildsTheRoute) {
    fx.set_quality(Quality::HALF);
    EXPECT_EQ(stage.w, 1280);
    EXPECT_EQ(stage.h, 720);
    EXPECT_EQ(routes, 1);
    EXPECT_EQ(dirty, 1);
}

TEST_F(Chain, SettingsPrimeTheIndexAndTheSavedValuesAndTakeThemBack) {
    SettingsRecord r;
    r.deck.effect = 7;
    r.deck.quality = 2;
    r.effects.set(index_of("Glitch"), "block_count", 33.0);
    const int ascii = index_of("ASCII");
    fx.values().set(ascii, "columns", 200.0);  // for the run only: neither read nor written
    r.effects.set(ascii, "spacing", 0.5);
    fx.apply_settings(r);
    EXPECT_DOUBLE_EQ(fx.values().get(ascii, "columns"), 200.0);
    EXPECT_DOUBLE_EQ(fx.values().get(ascii, "spacing"), 1.0);
    EXPECT_EQ(fx.index(), 7);
    EXPECT_EQ(fx.quality(), Quality::FAST);
    EXPECT_TRUE(stage.calls.empty());  // nothing applied before start-up asks
    fx.apply_effect();
    EXPECT_FLOAT_EQ(value<float>("block_count"), 33.0f);
    fx.values().set(index_of("Bloom"), "radius", 7.5);
    SettingsRecord out;
    fx.collect_settings(out);
    EXPECT_EQ(out.deck.effect, 7);
    EXPECT_EQ(out.deck.quality, 2);
    EXPECT_DOUBLE_EQ(out.effects.get(index_of("Bloom"), "radius"), 7.5);
    EXPECT_DOUBLE_EQ(out.effects.get(index_of("Glitch"), "block_count"), 33.0);
    EXPECT_EQ(out.effects.get(ascii, "columns"), EffectValues{}.get(ascii, "columns"));
}

// A panel row's write reaches only its own effect; a value set while another effect is on is kept and
// goes in at the next apply, and the span reaches the slice ring only while Slit-Scan is on.
TEST_F(Chain, PanelWritesReachOnlyTheirOwnEffectAndWaitForTheNextApply) {
    fx.set_effect(index_of("Bloom"));
    fx.values().set(index_of("Glitch"), "block_size", 9.0);
    fx.write_uniform(index_of("Glitch"), "block_size", 9.0f);
    EXPECT_FALSE(stage.material_.uniform("block_size").has_value());
    const int slit = index_of("Slit-Scan");
    fx.set_value(slit, "span", 50.0);
    fx.set_value(slit, "direction", 1);
    EXPECT_EQ(stage.bands, 0);
    EXPECT_EQ(stage.axis, 0);
    EXPECT_FALSE(stage.material_.uniform("direction").has_value());
    dirty = 0;
    fx.set_value(slit, "span", 1000.0);  // clamped into the range
    EXPECT_DOUBLE_EQ(fx.values().get(slit, "span"), 90.0);
    EXPECT_EQ(dirty, 1);
    fx.set_effect(index_of("Glitch"));
    EXPECT_FLOAT_EQ(value<float>("block_size"), 9.0f);
    fx.set_effect(index_of("Slit-Scan"));
    EXPECT_EQ(stage.bands, 90);
    EXPECT_EQ(stage.axis, 1);
    fx.set_value(index_of("Solarize"), "mode", 7);  // clamped, stored, not written while Slit-Scan is on
    EXPECT_EQ(fx.values().get(index_of("Solarize"), "mode"), 1);
    EXPECT_FALSE(stage.material_.has_own_value("mode"));
}

}  // namespace vxr

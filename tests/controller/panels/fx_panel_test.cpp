// The FX panel's EFFECT SETTINGS against the effect descriptions: every effect's rows come from its
// description (captions, ranges, steps, choices, the value they open at), a renamed effect keeps them,
// and every saved key of a description is a row of its settings section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "controller/panels/side_panels.h"
#include "controller/settings/settings_sections.h"
#include "controller/sound/audio_input.h"
#include "platform/scene/clock.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/panels/panels_rig.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

// A settings row as the panel shows it: a slider's caption with its range, step and value, or a
// choice row's button texts.
struct ShownRow {
    std::string caption;
    double min = 0, max = 0, step = 0, value = 0;
    std::vector<std::string> choices;
};

// The rows alike; the value as the slider snaps it to its step.
void expect_same(const std::vector<ShownRow>& got, const std::vector<ShownRow>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].caption);
        EXPECT_EQ(got[i].caption, want[i].caption);
        EXPECT_EQ(got[i].choices, want[i].choices);
        EXPECT_NEAR(got[i].min, want[i].min, 1e-9);
        EXPECT_NEAR(got[i].max, want[i].max, 1e-9);
        EXPECT_NEAR(got[i].step, want[i].step, 1e-9);
        EXPECT_NEAR(got[i].value, want[i].value, want[i].step / 2 + 1e-6);  // the slider snaps to its step
    }
}

void walk(Control* c, std::vector<ShownRow>& rows) {
    for (Control* k : c->child_controls()) {
        if (auto* s = dynamic_cast<SliderRow*>(k)) {
            auto* cap = dynamic_cast<Label*>(s->child_controls().front());
            const Slider* sl = s->slider();
            rows.push_back({cap ? cap->text() : "", sl->min_value(), sl->max_value(), sl->step(), sl->value(), {}});
            continue;
        }
        if (auto* box = dynamic_cast<HBox*>(k)) {
            std::vector<std::string> texts;
            for (Control* b : box->child_controls()) {
                if (auto* button = dynamic_cast<Button*>(b)) texts.push_back(button->text());
            }
            if (!texts.empty()) {
                rows.push_back({"", 0, 0, 0, 0, texts});
                continue;
            }
        }
        walk(k, rows);
    }
}

// The FX panel on a chain built from `descriptions`, against a fake stage.
struct Rig : test::PanelsRig {
    explicit Rig(EffectDescriptions descriptions) {
        effects.build_table(std::move(descriptions));
        effects.settings_changed.connect([this] { ++dirty; });
        kit.set_theme(make_j6_theme());
        panels.build_fx_panel(ui.ui->make<Control>(), SidePanelActions{});
    }
    std::vector<ShownRow> shown() {
        std::vector<ShownRow> rows;
        walk(panels.fx_settings_box(), rows);
        return rows;
    }
};

// What the description says the panel shows for effect `e` with the chain's present values.
std::vector<ShownRow> described(const EffectDescription& d, int e, const EffectChain& fx, const Material& m) {
    std::vector<ShownRow> rows;
    for (int i = 0; i < static_cast<int>(d.params.size()); ++i) {
        const EffectParam& p = d.params[std::size_t(i)];
        if (p.whole()) {
            std::vector<std::string> names;
            for (const std::string& n : p.names) names.push_back(upper_utf8(n));
            rows.push_back({"", 0, 0, 0, 0, names});
            continue;
        }
        const std::string caption = effect_param_caption(d, e, i, fx.values());
        if (caption.empty()) continue;
        const double value = p.kept() ? fx.values().get(e, p.key) : present_uniform_float(m, p.uniform, float(p.def));
        rows.push_back({upper_utf8(caption), p.min, p.max, p.step, value, {}});
    }
    if (d.quality_row) rows.push_back({"", 0, 0, 0, 0, {"FULL", "HALF", "FAST"}});
    return rows;
}

// Over all sixteen, under their own names and renamed: the rows are the description's, so a caption or
// a name changed in one place can never leave an effect without its sliders.
TEST(FxPanel, EveryEffectShowsTheRowsItsDescriptionHolds) {
    EffectDescriptions renamed = effect_descriptions();
    for (EffectDescription& d : renamed) d.entry.name = "Renamed " + d.entry.name;
    for (bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renamed" : "as shipped");
        Rig rig(rename ? renamed : effect_descriptions());
        int with_sliders = 0;
        for (int e = 0; e < rig.effects.count(); ++e) {
            const EffectDescription& d = rig.effects.descriptions()[std::size_t(e)];
            SCOPED_TRACE(d.entry.name);
            rig.effects.set_effect(e);
            rig.panels.rebuild_fx_settings();
            const std::vector<ShownRow> rows = rig.shown();
            expect_same(rows, described(d, e, rig.effects, rig.stage.material_));
            bool slider = false;
            for (const ShownRow& r : rows) slider = slider || r.choices.empty();
            with_sliders += slider;
        }
        // All but Off, Crowd and Solarize in mode Invert.
        EXPECT_EQ(with_sliders, 13);
    }
}

// A kept slider stores its value, reaches its uniform and marks the settings exactly when its key is saved.
TEST(FxPanel, KeptSlidersStoreWriteAndMarkAsTheirDescriptionSays) {
    Rig rig(effect_descriptions());
    EffectChain& effects = rig.effects;
    SidePanels& panels = rig.panels;
    for (int e = 0; e < effects.count(); ++e) {
        const EffectDescription& d = effects.descriptions()[std::size_t(e)];
        effects.set_effect(e);
        for (int i = 0; i < static_cast<int>(d.params.size()); ++i) {
            const EffectParam& p = d.params[std::size_t(i)];
            if (p.kind != EffectParamKind::KEPT) continue;
            SCOPED_TRACE(d.entry.name + "/" + p.key);
            if (!p.follows.empty()) effects.set_value(e, p.follows, double(p.captions.size()) - 1.0);
            panels.rebuild_fx_settings();
            const std::string caption = upper_utf8(effect_param_caption(d, e, i, effects.values()));
            SliderRow* row = nullptr;
            std::vector<Control*> open{panels.fx_settings_box()};
            while (!open.empty() && !row) {
                Control* c = open.back();
                open.pop_back();
                for (Control* k : c->child_controls()) {
                    auto* s = dynamic_cast<SliderRow*>(k);
                    auto* cap = s ? dynamic_cast<Label*>(s->child_controls().front()) : nullptr;
                    if (cap && cap->text() == caption) row = s;
                    open.push_back(k);
                }
            }
            ASSERT_NE(row, nullptr);
            rig.dirty = 0;
            row->slider()->set_value(p.max);
            const double target = row->slider()->value();
            EXPECT_NEAR(target, p.max, 1e-9);
            EXPECT_DOUBLE_EQ(effects.values().get(e, p.key), target);
            if (!p.uniform.empty()) {
                auto u = rig.stage.material_.uniform(p.uniform);
                ASSERT_TRUE(u.has_value());
                EXPECT_FLOAT_EQ(std::get<float>(*u), float(target));
            }
            const bool saved = std::find(d.saved.begin(), d.saved.end(), p.key) != d.saved.end();
            EXPECT_EQ(rig.dirty, saved ? 1 : 0);
        }
    }
}

// The settings table's effect sections are the descriptions' saved keys, in the file's order.
TEST(FxPanel, SettingsSectionsAreTheDescriptionsSavedKeys) {
    std::vector<std::pair<std::string, std::vector<std::string>>> described_keys, table_keys;
    for (const EffectDescription& d : effect_descriptions()) {
        if (!d.saved.empty()) described_keys.push_back({d.section, d.saved});
    }
    for (const auto& section : settings_sections().effects) {
        std::vector<std::string> keys;
        for (const auto& row : section.rows) keys.push_back(row.key);
        table_keys.push_back({section.name, keys});
    }
    EXPECT_EQ(table_keys, described_keys);
    EXPECT_EQ(described_keys.size(), 6u);  // Glitch, Bloom, Displace, Trails, Slit-Scan, Solarize
}

}  // namespace
}  // namespace vxr

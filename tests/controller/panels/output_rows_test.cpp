// The LIB panel's OUTPUT and VIDEO LINK rows as the controller builds them: each shows the value the
// settings file holds, every press or change of a feature this build lacks is refused by name and put
// back, "Life rule: —" does nothing, and the sections reach the file as they were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

struct Tabs : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all"}; }
    std::string folder_name(const std::string& id) const override { return id; }
};

template <class T, class Match>
T* find(Node* n, const Match& match) {
    if (auto* t = dynamic_cast<T*>(n); t && match(*t)) return t;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (T* t = find<T>(n->child(i), match)) return t;
    }
    return nullptr;
}

// The control beside a row's caption label (a toggle row's switch), or the slider row the caption heads.
Label* caption(Node* root, const std::string& text) {
    return find<Label>(root, [&](const Label& l) { return l.text() == text; });
}
Toggle* toggle_of(Node* root, const std::string& text) {
    Label* l = caption(root, text);
    if (!l || !l->parent()) return nullptr;
    return find<Toggle>(l->parent(), [](const Toggle&) { return true; });
}
SliderRow* slider_of(Node* root, const std::string& text) {
    Label* l = caption(root, text);
    return l ? dynamic_cast<SliderRow*>(l->parent()) : nullptr;
}

void collect_buttons(Node* n, Texts& out) {
    if (auto* b = dynamic_cast<Button*>(n); b && !dynamic_cast<Toggle*>(n)) out.push_back(b->text());
    for (std::size_t i = 0; i < n->child_count(); ++i) collect_buttons(n->child(i), out);
}

struct OutputRows : test::ShowRig {
    void make() { test::ShowRig::make(context()); }
    Node* lib() { return show->side_panels().lib_panel(); }
};

constexpr const char* SETTINGS =
    "[help]\ntour_seen = true\n"
    "[deck]\ndisplay_mode = 1\nmirror_fill = 0\nui_flip = true\n"
    "[rec]\nsegment_minutes = 9\naudio = false\n"
    "[ddp]\nenabled = true\ntarget_ip = \"10.0.0.7\"\nsend_fps = 30.0\nfit_mode = 2\nsource = 1\nlife_rate = 3\n"
    "[link]\nenabled = true\nrole = \"cam\"\nauto_pull_cam = false\ndebug_counter = true\nphase_trim_ms = 25.0\n";

TEST_F(OutputRows, EveryRowShowsTheStoredValueAndRefusesTheFeatureItLacks) {
    std::ofstream(dir / "settings.cfg") << SETTINGS;
    make();
    const SettingsRecord read = show->settings().record();
    ASSERT_EQ(read.ddp.target_ip, "10.0.0.7");  // the file was read as written

    // The buttons in the panel's order, each with the settings' value.
    Texts rows;
    collect_buttons(lib(), rows);
    const Texts want = {"DISPLAY: MIRROR", "MIRROR FILL: FIT", "PANEL IP: 10.0.0.7", "LED FIT: LETTERBOX",
                        "LED SOURCE: LIFE", "LIFE RATE: 4/BEAT", "LIFE RULE: \u2014", "LINK ROLE: CAM"};
    std::vector<long> at;
    for (const std::string& w : want) {
        at.push_back(std::find(rows.begin(), rows.end(), w) - rows.begin());
        EXPECT_LT(at.back(), static_cast<long>(rows.size())) << w;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(show->side_panels().ddp_ip_button()->text(), "PANEL IP: 10.0.0.7");

    // The display's and the recording's rows are their concerns' own (display_output_test.cpp).
    const std::pair<const char*, const char*> buttons[] = {
        {"PANEL IP: 10.0.0.7", "LED PANEL"},        {"LED FIT: LETTERBOX", "LED PANEL"},
        {"LED SOURCE: LIFE", "LED PANEL"},          {"LIFE RATE: 4/BEAT", "LED PANEL"},
        {"LINK ROLE: CAM", "VIDEO LINK"},
    };
    for (const auto& [row, feature] : buttons) {
        show->status().flash("-");
        Button* b = find<Button>(lib(), [&](const Button& x) { return x.text() == row; });
        ASSERT_NE(b, nullptr) << row;
        b->pressed.emit();
        EXPECT_EQ(show->status().text(), std::string(feature) + ": NOT BUILT YET") << row;
        EXPECT_EQ(b->text(), row);
    }

    // Toggles start at the stored value and are put back.
    const std::tuple<const char*, bool, const char*> toggles[] = {
        {"LED PANEL", true, "LED PANEL"},      {"VIDEO LINK", true, "VIDEO LINK"},
        {"AUTO-PULL CAM", false, "VIDEO LINK"}, {"LATENCY STAMP", true, "VIDEO LINK"},
    };
    for (const auto& [row, stored, feature] : toggles) {
        show->status().flash("-");
        Toggle* t = toggle_of(lib(), row);
        ASSERT_NE(t, nullptr) << row;
        EXPECT_EQ(t->is_pressed(), stored) << row;
        t->set_pressed(!stored);
        EXPECT_EQ(t->is_pressed(), stored) << row;
        EXPECT_EQ(show->status().text(), std::string(feature) + ": NOT BUILT YET") << row;
    }

    // Sliders start at the stored value and step back to it.
    const std::tuple<const char*, double, const char*> sliders[] = {
        {"LED SEND RATE", 30.0, "LED PANEL"}, {"PHASE TRIM", 25.0, "VIDEO LINK"}};
    for (const auto& [row, stored, feature] : sliders) {
        show->status().flash("-");
        SliderRow* s = slider_of(lib(), row);
        ASSERT_NE(s, nullptr) << row;
        EXPECT_DOUBLE_EQ(s->slider()->value(), stored) << row;
        const std::string label = s->value_label()->text();
        s->step(+1);
        EXPECT_DOUBLE_EQ(s->slider()->value(), stored) << row;
        EXPECT_EQ(s->value_label()->text(), label) << row;
        EXPECT_EQ(show->status().text(), std::string(feature) + ": NOT BUILT YET") << row;
    }

    // Without a Life source the rule row does nothing; the link's peer column says it is off.
    show->status().flash("-");
    show->side_panels().life_rule_button()->pressed.emit();
    EXPECT_EQ(show->status().text(), "-");
    EXPECT_EQ(show->side_panels().life_rule_button()->text(), "LIFE RULE: \u2014");
    EXPECT_NE(caption(show->side_panels().link_peer_box(), "LINK OFF"), nullptr);

    // Nothing the rows did reaches the file: the sections are written as they were read.
    ASSERT_TRUE(show->settings().save());
    SettingsRecord again;
    ASSERT_TRUE(load_settings_file((dir / "settings.cfg").string(), again).ok());
    EXPECT_EQ(again.ddp, read.ddp);
    EXPECT_EQ(again.link, read.link);
    EXPECT_EQ(again.rec, read.rec);
    EXPECT_EQ(again.deck.display_mode, 1);
    EXPECT_EQ(again.deck.mirror_fill, 0);
    EXPECT_TRUE(again.deck.ui_flip);
}

TEST_F(OutputRows, WithoutAFileTheRowsShowTheBuiltInValues) {
    make();
    Texts rows;
    collect_buttons(lib(), rows);
    for (const char* w : {"DISPLAY: DUAL\u00B7TEX", "MIRROR FILL: COVER", "PANEL IP: 192.168.1.50", "LED FIT: SQUASH",
                          "LED SOURCE: DECK", "LIFE RATE: FREE", "LINK ROLE: MAIN"}) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), w), rows.end()) << w;
    }
    EXPECT_DOUBLE_EQ(slider_of(lib(), "LED SEND RATE")->slider()->value(), 60.0);
    EXPECT_DOUBLE_EQ(slider_of(lib(), "REC SEGMENT")->slider()->value(), 5.0);
    EXPECT_TRUE(toggle_of(lib(), "REC AUDIO")->is_pressed());
}

}  // namespace
}  // namespace vxr

// The kit's widgets drawn on llvmpipe against reference pictures, one per family.
#include <gtest/gtest.h>

#include "analysis/sound/global_bus.h"
#include "tests/platform/ui/golden.h"
#include "ui/folder_tab_bar.h"
#include "ui/j6_dialog.h"
#include "ui/j6_editor_chrome.h"
#include "ui/j6_error_bar.h"
#include "ui/j6_look.h"
#include "ui/j6_meter.h"

namespace vxr {
namespace {

// Adds nothing of its own; it gives these tests their own suite name over the shared GL fixture,
// which provides gfx.
class KitGl : public test::GlTest {};

TEST_F(KitGl, Dialogs) {
    // The phone layout at half its size.
    test::UiHarness h(960, 540, make_j6_theme());
    // Lays out for 1920x1080 and draws into 960x540, a scale of one half.
    h.ui->fit_design_size(1920, 1080);
    // Opened first, so the prompt's scrim has something to cover in the picture.
    J6Dialog::confirm(h.ui, "Behind", "covered by the scrim", "OK");
    J6Dialog::prompt(h.ui, "Set bpm", "Tap a method or type a tempo", "120.0", "Set", {}, J6Dialog::J6_GREEN,
                     {"IOI", "COMB"}, [](J6Dialog*, const std::string&) {});
    test::expect_matches_golden(test::draw_ui(*gfx, h), "kit_dialog_prompt");

    // A second interface, so that neither of the dialogs above shows behind the error.
    test::UiHarness e(960, 540, make_j6_theme());
    e.ui->fit_design_size(1920, 1080);
    J6Dialog::error(e.ui, "Camera unavailable", "The camera is in use by another app", [] {});
    test::expect_matches_golden(test::draw_ui(*gfx, e), "kit_dialog_error");
}

TEST_F(KitGl, ErrorBarChromeAndTabs) {
    test::UiHarness h(480, 240, make_j6_theme());
    auto* bar = h.ui->make<J6ErrorBar>();
    bar->set_rect({10, 10, 460, 0});
    bar->show_error("list failed — host unreachable", [] {});
    struct Lib : FolderSource {
        std::vector<std::string> folder_ids() const override { return {"all", "live", "parked", "dir:Ämbient Loops"}; }
        std::string folder_name(const std::string& id) const override {
            // This folder name has 13 characters, one too many for a tab, so the picture includes
            // a caption cut to "Ämbient Loo…".
            return id == "all" ? "ALL" : id == "live" ? "LIVE" : id == "parked" ? "PARKED" : "Ämbient Loops";
        }
    } lib;
    auto* tabs = h.ui->make<FolderTabBar>(&lib);
    tabs->set_position({10, 110});
    tabs->setup(h.ui->theme()->font(16, Theme::LABEL_SPACING));
    tabs->set_active("live");
    tabs->set_accent(J6Palette::AMBER);
    auto* chrome = h.ui->make<J6EditorChrome>();
    // With no toolbar to fade the chrome never starts its idle fade, which keeps the picture
    // independent of time.
    chrome->setup(nullptr, {}, false);
    chrome->set_active(true);
    h.ui->update_layout();
    test::expect_matches_golden(test::draw_ui(*gfx, h), "kit_bar_tabs_chrome");
}

TEST_F(KitGl, LevelDisplays) {
    GlobalBus bus(nullptr);  // outlives the widgets that read it
    test::UiHarness h(360, 200, make_j6_theme());
    auto* meter = h.ui->make<J6Meter>(&bus);
    meter->set_rect({10, 10, J6Meter::BAR_W, 180});
    auto* scope = h.ui->make<AudioScope>(&bus);
    scope->set_rect({50, 20, 300, 46});
    scope->font = h.ui->theme()->font(20);
    // A frame at 0.8 followed by a fall to 0.45 makes the peak marks stand apart from the lit
    // segments. The scope holds its peak for 1.2 s, longer than the 0.2 s that pass before
    // drawing.
    bus.level = 0.8;
    h.frame(0.1);
    bus.level = 0.45;
    bus.beat_min_level = 0.3;
    // Emitted before the frame so that the onset flash is still visible in the picture.
    bus.beat.emit();
    h.frame(0.1);
    auto* narrow = h.ui->make<AudioScope>(&bus);  // narrower than the text column: draws nothing
    narrow->set_rect({50, 120, 100, 46});
    h.frame(0.1);
    Image im = test::draw_ui(*gfx, h);
    // The point lies inside the narrow scope, which covers x from 50 to 150 and y from 120 to 166,
    // so any drawing of its background would show there.
    EXPECT_EQ(test::GlTest::px(im, 100, 140), test::BLACK);
    test::expect_matches_golden(im, "kit_levels");
}

}  // namespace
}  // namespace vxr

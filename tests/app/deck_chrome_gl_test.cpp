// The deck chrome around the region editor in the running app: every way through the editor (ADD, EDIT,
// XFORM, and WARP on a mask) hides all of the chrome while it is open, and closing the editor brings every
// piece back at full opacity, answering touches: the MSK cell, tapped through the input dispatch, opens
// the editor again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/show_app.h"
#include "controller/mask_editor.h"
#include "controller/show_controller.h"
#include "engine/region_compositor.h"
#include "mapping/region_editor.h"
#include "mapping/warp_editor.h"
#include "controller/editors_host.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_meter.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_editor_chrome.h"

namespace vxr {
namespace {

class DeckChromeGl : public test::GlTest {
protected:
    test::TempDir data;
    std::unique_ptr<test::AppRun> run;

    void SetUp() override {
        test::GlTest::SetUp();
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
        run = std::make_unique<test::AppRun>(*gfx, data.path());
        ASSERT_TRUE(run->until([&] { return run->show().splash() == nullptr && run->show().frames() > 3; }));
    }
    void TearDown() override {
        run.reset();
        test::GlTest::TearDown();
    }
    ShowController& show() { return run->show(); }
    RegionEditor& editor() { return *show().mask_editor()->editor(); }
    // The deck chrome as the performer sees it: the navigation bar and its strip, the status bar, the
    // meter, the intensity fader and its label.
    std::vector<std::pair<std::string, Control*>> chrome() {
        return {{"nav strip", show().nav().background()}, {"nav bar", show().nav().bar()},
                {"status bar", show().status_bar().bar()}, {"meter", show().readouts().meter()},
                {"fader", show().readouts().fader()},      {"fader label", show().readouts().fader_label()}};
    }
    void settle() { run->frames(12); }  // longer than the chrome's fade
    // A finger on the middle of a control, lifted a frame later.
    void tap(Control* c) {
        UiRoot& ui = *run->app->ui_layer();
        ui.update_layout();
        const Rect2 r = c->global_rect();
        const Vec2 p = ui.to_window({r.x + r.w / 2, r.y + r.h / 2});
        InputEvent e;
        e.type = InputType::TOUCH_DOWN;
        e.position = {p.x, p.y};
        run->tree.dispatch_input(e);
        run->frame();
        e.type = InputType::TOUCH_UP;
        run->tree.dispatch_input(e);
        run->frame();
    }
    // A tap at an output point, as the region editor maps it.
    void tap_out(Vec2 out) {
        const Vec2 s = editor().xform_provider().apply(out);
        const float k = run->app->ui_layer()->ui_scale();
        InputEvent e;
        e.type = InputType::TOUCH_DOWN;
        e.position = {s.x * k, s.y * k};
        run->tree.dispatch_input(e);
        e.type = InputType::TOUCH_UP;
        run->tree.dispatch_input(e);
        run->frame();
    }
};

TEST_F(DeckChromeGl, EveryRegionEditorPathHidesTheWholeChromeAndClosingBringsItBackAnswering) {
    ASSERT_NE(show().mask_editor(), nullptr);
    for (const auto& [name, c] : chrome()) ASSERT_NE(c, nullptr) << name;
    // Opened through the MSK cell as a finger taps it.
    tap(show().nav().cell(NavCellId::MSK).button);
    ASSERT_TRUE(editor().active);

    const std::vector<std::pair<std::string, std::function<void()>>> paths = {
        {"ADD",
         [&] {
             editor().button("ADD")->activate();
             for (Vec2 p : {Vec2{300, 200}, Vec2{1100, 200}, Vec2{300, 900}, Vec2{310, 210}}) tap_out(p);
             ASSERT_EQ(editor().comp->region_count(), 1);
         }},
        {"EDIT",
         [&] {
             editor().button("EDIT")->activate();
             ASSERT_TRUE(editor().fullscreen());
             show().on_back_requested();  // leaves full screen, keeping
         }},
        {"XFORM",
         [&] {
             editor().button("XFORM")->activate();
             ASSERT_TRUE(editor().fullscreen());
             editor().chrome_pill()->esc_button()->activate();
         }},
        {"WARP",
         [&] {
             editor().button("WARP")->activate();
             ASSERT_TRUE(run->app->editors().warp_editor()->active());
             settle();
             for (const auto& [name, c] : chrome()) EXPECT_FALSE(c->is_visible()) << name << " during WARP";
             show().on_back_requested();  // the warp closes, back to the masks
             ASSERT_TRUE(editor().active);
         }},
    };
    for (const auto& [path, walk] : paths) {
        SCOPED_TRACE(path);
        if (!editor().active) tap(show().nav().cell(NavCellId::MSK).button);
        ASSERT_TRUE(editor().active);
        walk();
        settle();
        // While the editor is open nothing of the chrome shows or covers it.
        for (const auto& [name, c] : chrome()) EXPECT_FALSE(c->is_visible()) << name;
        editor().button("DONE")->activate();
        ASSERT_FALSE(editor().active);
        settle();
        for (const auto& [name, c] : chrome()) {
            EXPECT_TRUE(c->is_visible()) << name;
            EXPECT_FLOAT_EQ(c->opacity(), 1.0f) << name;
        }
        // Answering: the MSK cell opens the editor again.
        tap(show().nav().cell(NavCellId::MSK).button);
        EXPECT_TRUE(editor().active) << "the MSK cell no longer answers";
    }
}

}  // namespace
}  // namespace vxr

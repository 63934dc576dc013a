// Help mode and the effects panel in the app's own object graph, driven by touches: which taps help mode
// explains and which controls keep working in it, the tour from the HELP section, and the effects panel
// bringing the current effect's row into view when it opens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/help_text.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

struct HelpRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    HelpRun(GfxDevice& gfx, const fs::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        app = ShowApp::build(env);
    }
    ~HelpRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(33'333);
            loop.tick();
        }
    }
    bool until(const std::function<bool()>& done) {
        return test::step_until([&] { frames(1); }, done, std::chrono::milliseconds(2));
    }
    ShowController& show() { return app->controller(); }
    UiRoot& ui() { return *app->ui_layer(); }
    J6Dialog* dialog() { return J6Dialog::topmost(ui()); }
    // A finger on the middle of a control, lifted a frame later.
    void tap(Control* c) {
        ui().update_layout();
            Rect2 r = c->global_rect();
        Vec2 p = ui().to_window({r.x + r.w / 2, r.y + r.h / 2});
        InputEvent e;
        e.type = InputType::TOUCH_DOWN;
        e.position = {p.x, p.y};
        tree.dispatch_input(e);
        frames(1);
        e.type = InputType::TOUCH_UP;
        tree.dispatch_input(e);
        frames(1);
    }
    void close_dialog() {
        show().chrome()->dismiss_topmost();
        frames(20);
    }
};

Button* row_named(SidePanel* panel, const std::string& text) {
    for (SidePanel::Section& s : panel->sections())
        for (Control* c : s.content->child_controls())
            if (auto* b = dynamic_cast<Button*>(c); b && b->text() == text) return b;
    return nullptr;
}

int section_named(SidePanel* panel, const std::string& title) {
    for (std::size_t i = 0; i < panel->sections().size(); ++i)
        if (panel->sections()[i].title == title) return static_cast<int>(i);
    return -1;
}

class HelpAndFxGl : public test::GlTest {
protected:
    void SetUp() override {
        test::GlTest::SetUp();
        for (const char* n : {"a.mp4", "b.mp4"})
            ASSERT_TRUE(test::make_clip((data.path() / "clips" / n).string(), {.width = 32, .height = 18, .frames = 3}));
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
        run = std::make_unique<HelpRun>(*gfx, data.path());
        ASSERT_NE(run->app, nullptr);
        ASSERT_TRUE(run->until([&] { return run->show().splash() == nullptr; }));
    }
    void TearDown() override {
        run.reset();
        test::GlTest::TearDown();
    }
    test::TempDir data;
    std::unique_ptr<HelpRun> run;
};

TEST_F(HelpAndFxGl, HelpModeExplainsRowsAndAreasWhileHeadersCellsAndItsOwnRowsKeepWorking) {
    ShowController& show = run->show();
    SidePanel* mode = show.side_panels().mode_panel();
    SidePanel* fx = show.side_panels().fx_panel();
    const int help = section_named(mode, "HELP");
    ASSERT_GE(help, 0);
    EXPECT_EQ(help, static_cast<int>(mode->sections().size()) - 2);  // before ABOUT, the panel's last
    Toggle* toggle = show.side_panels().help_mode_toggle();
    ASSERT_NE(toggle, nullptr);
    // A control without a card, as a later row might be.
    auto* uncarded = show.chrome()->add<Button>("NO CARD");
    uncarded->set_rect({700, 400, 200, 80});
    show.help().add(uncarded, "NOPE/NOTHING", "row");

    // Through the MODE cell, as a finger opens it (a fresh touch also ends the last one's swallow).
    auto open_help_section = [&] {
        if (!mode->is_visible()) run->tap(show.nav().cell(NavCellId::MODE).button);
        if (mode->open_section() != help) mode->press_header(help);
    };
    auto help_mode_on = [&] {
        open_help_section();
        run->tap(toggle);
        ASSERT_TRUE(show.help().help_mode());
        EXPECT_TRUE(toggle->is_pressed());
        EXPECT_EQ(show.status().text(), "HELP MODE \u2014 THE NEXT TAP ON A CONTROL SHOWS ITS CARD");
    };

    struct Case {
        const char* name;
        std::function<Control*()> target;  // what the finger taps, set up for the tap
        const char* card;                  // the card's key, "" none
        bool mode_after;                   // help mode still on after the tap
        std::function<bool()> worked;      // the control did its own thing
    };
    const int effect_before = show.effects().index();
    const std::vector<Case> cases = {
        {"a row: its card, the row does nothing",
         [&] {
             show.nav().press(NavCellId::FX);
             return row_named(fx, "FEEDBACK");
         },
         "EFFECT/FEEDBACK", false, [&] { return show.effects().index() != effect_before; }},
        {"a navigation cell works",
         [&] { return show.nav().cell(NavCellId::FX).button; }, "", true,
         [&] { return fx->is_visible(); }},
        {"a section header works",
         [&] {
             show.nav().press(NavCellId::MODE);
             return static_cast<Control*>(mode->sections()[0].header);
         },
         "", true,
         [&] { return mode->open_section() == 0; }},
        {"its own toggle works and ends help mode",
         [&] {
             open_help_section();
             return static_cast<Control*>(toggle);
         },
         "", false, [&] { return !toggle->is_pressed(); }},
        {"the clip grid: its card",
         [&] {
             show.deck_views().toggle();
             return static_cast<Control*>(show.deck_views().grid());
         },
         "CLIP GRID", false, [&] { return !show.deck_views().shown(); }},
        {"a row without a card: a flash, nothing else", [&] { return static_cast<Control*>(uncarded); }, "", false,
         [&] { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        help_mode_on();
        show.nav().close_panels();
        Control* target = c.target();
        ASSERT_NE(target, nullptr);
        run->tap(target);
        run->frames(2);
        if (*c.card) {
            ASSERT_NE(run->dialog(), nullptr);
            HelpCard card = HelpText::find(c.card);
            EXPECT_EQ(run->dialog()->title_label()->text(), card.title);
            EXPECT_NE(run->dialog()->body_label()->text().find("(HELP MODE: ONE CARD PER TAP."), std::string::npos);
            run->close_dialog();
        } else {
            EXPECT_EQ(run->dialog(), nullptr);
        }
        EXPECT_EQ(show.help().help_mode(), c.mode_after);
        if (std::string(c.name).find("without a card") != std::string::npos)
            EXPECT_EQ(show.status().text(), "NO HELP CARD FOR THIS ONE YET");
        const bool swallowed = *c.card || std::string(c.name).find("without") != std::string::npos;
        EXPECT_EQ(c.worked(), !swallowed);
        if (show.deck_views().shown()) show.deck_views().toggle();
        if (show.help().help_mode()) show.help().set_help_mode(false);
    }
    // Outside help mode a hold on the grid's background shows nothing; the next tap works normally.
    show.deck_views().toggle();
    Control* grid = show.deck_views().grid();
    {
        run->ui().update_layout();
        Rect2 r = grid->global_rect();
        Vec2 p = run->ui().to_window({r.x + r.w / 2, r.y + r.h / 2});
        InputEvent e;
        e.type = InputType::TOUCH_DOWN;
        e.position = {p.x, p.y};
        run->tree.dispatch_input(e);
        run->frames(30);
        EXPECT_EQ(run->dialog(), nullptr);
        e.type = InputType::TOUCH_UP;
        run->tree.dispatch_input(e);
    }
    show.deck_views().toggle();

    // The HELP section's tour row starts the tour at its first card; seeing it again stores nothing new.
    open_help_section();
    Button* tour = row_named(mode, "SHOW THE WELCOME TOUR");
    ASSERT_NE(tour, nullptr);
    run->tap(tour);
    ASSERT_NE(run->dialog(), nullptr);
    EXPECT_EQ(run->dialog()->title_label()->text().rfind(std::string(HelpText::tour()[0].title) + "  (1/", 0), 0u);
    EXPECT_TRUE(show.tour().seen());
}

TEST_F(HelpAndFxGl, OpeningTheEffectsPanelBringsTheCurrentEffectsRowIntoView) {
    ShowController& show = run->show();
    SidePanel* fx = show.side_panels().fx_panel();
    show.effects().set_effect(15);  // HUD Rings, the last row
    run->frames(2);
    auto in_view = [&](Control* c) {
        run->ui().update_layout();
        Rect2 v = fx->scroll()->global_rect(), r = c->global_rect();
        return r.y >= v.y - 0.5f && r.bottom() <= v.bottom() + 0.5f;
    };
    Button* last = show.side_panels().fx_buttons().at(15);
    show.nav().press(NavCellId::FX);
    run->frames(2);
    EXPECT_GT(fx->scroll()->scroll().y, 0.0f);  // the list is longer than the panel at this size
    EXPECT_TRUE(in_view(last));
    // Back at the top with the first effect; closing and opening again scrolls to it.
    show.nav().close_panels();
    show.effects().set_effect(0);
    show.nav().press(NavCellId::FX);
    run->frames(2);
    EXPECT_TRUE(in_view(show.side_panels().fx_buttons().at(0)));
    // EFFECT closed: nothing scrolls.
    show.effects().set_effect(15);
    fx->press_header(0);
    ASSERT_EQ(fx->open_section(), -1);
    fx->scroll()->set_scroll({0, 0});
    show.nav().close_panels();
    show.nav().press(NavCellId::FX);
    run->frames(2);
    EXPECT_FLOAT_EQ(fx->scroll()->scroll().y, 0.0f);
}

}  // namespace
}  // namespace vxr

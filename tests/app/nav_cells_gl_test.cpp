// Every cell of the navigation bar in the in-process app on a headless context, pressed as a finger taps
// it: each opens what it names (its panel, editor, mode or prompt), does what it says (the clip before or
// after, the source, the tap) or, where its feature is not in this build, flashes its refusal. One table
// over the cells; after each row the app is put back as it was, so the next row starts from the deck.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "mapping/region_editor.h"
#include "mapping/warp_editor.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_graph.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_run.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_dialog.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class NavCellsGl : public test::GlTest {};

TEST_F(NavCellsGl, EachCellOpensWhatItNamesOrFlashesItsRefusal) {
    test::TempDir data;
    const fs::path clips = data.path() / "clips";
    ASSERT_TRUE(test::make_clip((clips / "a.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 1}));
    ASSERT_TRUE(test::make_clip((clips / "b.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 3}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";

    test::AppRun run(*gfx, data.path());
    ASSERT_NE(run.app, nullptr);
    ShowApp* app = run.app.get();
    ShowController& show = run.show();
    NavBar& nav = show.nav();
    UiRoot& ui = *app->ui_layer();
    const auto step = [&] { run.frame(); };
    const auto run_until = [&](const std::function<bool()>& done) { return run.until(done); };
    ClipEngine& lane_a = app->lane_a();
    ASSERT_TRUE(run_until([&] { return lane_a.player->is_open() && lane_a.current_index == 0; }));
    ASSERT_TRUE(run_until([&] { return show.splash() == nullptr; }));

    const auto panel_open = [&](SidePanel* p, NavCellId id) {
        return [&nav, p, id] { return p && p->is_visible() && nav.active(id) && nav.open_panel() == p; };
    };
    const auto status_begins = [&](const std::string& head) {
        return [&show, head] { return show.status().text().rfind(head, 0) == 0; };
    };
    const auto back = [&] {
        InputEvent e = InputEvent::back();
        run.tree.dispatch_input(e);
        step();
    };
    const auto close_dialog = [&] {
        if (J6Dialog* d = J6Dialog::topmost(ui)) d->dismiss();
        step();
    };
    const auto clip_on_air = [&](int i) { return [&lane_a, i] { return lane_a.current_index == i; }; };

    struct Row {
        const char* cell;
        std::function<void()> press;
        std::function<bool()> done;  // what the press opens or does, waited for over a few frames
        std::function<void()> undo;
    };
    const auto cell = [&](NavCellId id) { return [&nav, id] { nav.press(id); }; };
    const Row rows[] = {
        {"PREV", cell(NavCellId::PREV), clip_on_air(1), [] {}},  // two clips: PREV from the first wraps
        {"NEXT", cell(NavCellId::NEXT), clip_on_air(0), [] {}},
        {"MODE", cell(NavCellId::MODE), panel_open(show.side_panels().mode_panel(), NavCellId::MODE),
         [&] { nav.close_panels(); }},
        {"FX", cell(NavCellId::FX), panel_open(show.side_panels().fx_panel(), NavCellId::FX), [&] { nav.close_panels(); }},
        {"SRC", cell(NavCellId::SRC), [&] { return nav.value(NavCellId::SRC) == "CAMERA"; },
         [&] {
             // A machine without a camera says so with the next frame.
             step();
             close_dialog();
             if (show.deck_source().source() == ClipSource::CAMERA) nav.press(NavCellId::SRC);
         }},
        {"TAP", cell(NavCellId::TAP), status_begins("TAP\u2026 "), [] {}},
        {"WRP", cell(NavCellId::WRP), [&] { return app->editors().warp_editor()->active(); }, back},
        {"MSK", cell(NavCellId::MSK),
         [&] { return show.mask_editor() && show.mask_editor()->editor() && show.mask_editor()->editor()->active; },
         back},
        {"LIB", cell(NavCellId::LIB), panel_open(show.side_panels().lib_panel(), NavCellId::LIB),
         [&] { nav.close_panels(); }},
        {"PERF", cell(NavCellId::PERF), [&] { return show.perf().active(); }, [&] { show.perf().exit(); }},
        {"REC", cell(NavCellId::REC), [&] { return show.recording().active(); }, cell(NavCellId::REC)},
        {"BPM", [&] { nav.press_tempo(); },
         [&] {
             J6Dialog* d = J6Dialog::topmost(ui);
             return d && d->title_label()->text() == "SET BPM";
         },
         close_dialog},
    };
    for (const Row& r : rows) {
        show.status().flash("-");
        r.press();
        EXPECT_TRUE(run_until(r.done)) << r.cell << ", status: " << show.status().text();
        EXPECT_EQ(show.status().text().find("NOT BUILT YET"), std::string::npos) << r.cell;
        r.undo();
        // Back on the deck: no panel, editor, mode or dialog left open.
        EXPECT_EQ(nav.open_panel(), nullptr) << r.cell;
        EXPECT_EQ(J6Dialog::topmost(ui), nullptr) << r.cell;
        EXPECT_FALSE(app->editors().warp_editor()->active()) << r.cell;
        EXPECT_FALSE(show.perf().active()) << r.cell;
        EXPECT_EQ(show.deck_source().source(), ClipSource::VIDEO) << r.cell;
    }
}

}  // namespace
}  // namespace vxr

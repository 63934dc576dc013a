// The side panels as the performer sees them: in the app's own object graph at 1280x720, each panel with
// each of its sections open in turn, drawn and compared with its stored picture (tests/ui/golden/panel_*).
// No clips and no sound, so nothing on the panels moves between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/show_app.h"
#include "controller/chrome/chrome_layer.h"
#include "controller/show_controller.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_run.h"
#include "tests/platform/ui/golden.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

// The whole window as drawn, cut to `r` (interface units, scaled to pixels).
Image shot(GfxDevice& gfx, test::AppRun& run, Rect2 r) {
    UiRoot& ui = *run.app->ui_layer();
    const Vec2 win = ui.window_size();
    RenderTarget rt(gfx.graph(), "shot", static_cast<int>(win.x), static_cast<int>(win.y));
    rt.set_clip_enabled(true);
    rt.set_draw([&] { run.tree.draw(gfx.canvas()); });
    gfx.graph().render_frame();
    const Image all = read_back(rt);
    const float s = ui.ui_scale();
    const int x0 = std::clamp(static_cast<int>(r.x * s), 0, all.width);
    const int y0 = std::clamp(static_cast<int>(r.y * s), 0, all.height);
    const int x1 = std::clamp(static_cast<int>((r.right()) * s), x0, all.width);
    const int y1 = std::clamp(static_cast<int>((r.bottom()) * s), y0, all.height);
    Image out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        std::copy_n(&all.rgba[(static_cast<std::size_t>(y0 + y) * all.width + x0) * 4], out.width * 4,
                    &out.rgba[static_cast<std::size_t>(y) * out.width * 4]);
    }
    return out;
}

std::string file_part(std::string s) {
    for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return s;
}

class PanelShotsGl : public test::GlTest {};

TEST_F(PanelShotsGl, EachPanelWithEachSectionOpenMatchesItsPicture) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    test::AppRun run(*gfx, data.path());
    ASSERT_NE(run.app, nullptr);
    ShowController& show = run.app->controller();
    ASSERT_TRUE(run.until([&] { return show.splash() == nullptr; }));
    for (NavCellId cell : {NavCellId::MODE, NavCellId::FX, NavCellId::LIB}) {
        show.nav().press(cell);
        SidePanel* panel = show.nav().open_panel();
        ASSERT_NE(panel, nullptr);
        for (std::size_t i = 0; i < panel->sections().size(); ++i) {
            if (panel->open_section() != static_cast<int>(i)) panel->press_header(static_cast<int>(i));
            run.frames(3);
            const std::string name =
                "panel_" + file_part(panel->panel_name()) + "_" + file_part(panel->sections()[i].title);
            SCOPED_TRACE(name);
            test::expect_matches_golden(shot(*gfx, run, panel->global_rect()), name);
        }
        show.nav().close_panels();
    }
}

}  // namespace
}  // namespace vxr

namespace vxr {

// A message flashed while a side panel is open is laid out beside the panel, never under it.
TEST_F(PanelShotsGl, AStatusMessageStaysBesideAnOpenPanel) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    test::AppRun run(*gfx, data.path());
    ShowController& show = run.app->controller();
    ASSERT_TRUE(run.until([&] { return show.splash() == nullptr; }));
    Label* status = show.chrome()->status_label();
    for (NavCellId cell : {NavCellId::MODE, NavCellId::LIB}) {
        show.nav().press(cell);
        SidePanel* panel = show.nav().open_panel();
        ASSERT_NE(panel, nullptr);
        show.status().flash("A MESSAGE THE PERFORMER MUST READ WHOLE");
        run.frames(2);
        ASSERT_TRUE(status->is_visible_in_tree());
        EXPECT_GE(status->global_rect().x, panel->global_rect().right()) << panel->panel_name();
        show.nav().close_panels();
    }
    run.frames(2);
    EXPECT_LT(status->global_rect().x, 100.0f) << "with the panels closed the line is as wide as before";
}

}  // namespace vxr

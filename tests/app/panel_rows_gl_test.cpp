// Rows of the side panels in the running app, pressed as the performer presses them: MODE's ABOUT rows
// (the version, the support and privacy pages handed to the opener, and what shows when it cannot open
// them), the BEAT FLIP chips lit as every chip row is, the LIB panel opening with every section closed,
// and the image mask's invert and opacity rows changing the output picture and coming back after a
// restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/show_app.h"
#include "controller/kit/vocab.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/mask_overlay.h"
#include "platform/gfx/image_codec.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "tests/app/app_run.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// Looks only in sections whose title equals `section`, and returns the first button there whose
// text starts with `prefix`. Matching the start lets a row be found when the rest of its text
// varies, as the version number does. Null means no such row, so callers assert on the result
// before pressing it.
Button* row_in(SidePanel* panel, const std::string& section, const std::string& prefix) {
    for (SidePanel::Section& s : panel->sections()) {
        if (s.title != section) continue;
        for (Control* c : s.content->child_controls())
            if (auto* b = dynamic_cast<Button*>(c); b && b->text().rfind(prefix, 0) == 0) return b;
    }
    return nullptr;
}

// Mean brightness of rows y0..y1 of the picture.
double band_level(const Image& img, int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* px = img.pixel(x, y);
            sum += px[0] + px[1] + px[2];
        }
    // The sum covers three colour channels per pixel and leaves alpha out, so the mean runs from 0
    // to 255: a band half black and half white gives 127.5. Row y1 itself is not counted, and y1
    // must be greater than y0 or the division is by zero.
    return sum / (static_cast<double>(y1 - y0) * img.width * 3);
}

// The data directory belongs to the fixture while each run is local to a test body. A test can
// therefore write settings before boot(), and boot a second time over the files the first run
// saved.
class PanelRowsGl : public test::GlTest {
protected:
    test::TempDir data;
    // Command lines the app asked to start, oldest first. Nothing is really launched.
    std::vector<std::vector<std::string>> spawned;
    // The outcome reported for the next spawn. It is read at the moment of the call, so a test can
    // change it after boot().
    bool browser_starts = true;

    // Builds the app with a recording spawner in place of the real one, then steps it until the
    // splash is gone and a few frames have run. Settings and mask files must be on disk before
    // this call, because the app is built here.
    std::unique_ptr<test::AppRun> boot() {
        auto run = std::make_unique<test::AppRun>(*gfx, data.path(), [this](ShowAppEnv& env) {
            // xdg-open starts, then says whether it found a browser.
            env.spawner = [this](const std::vector<std::string>& argv, OutcomeReport outcome) {
                spawned.push_back(argv);
                outcome(browser_starts);
                // True in both cases: the process started, and only the outcome tells success from
                // failure. The refusal cases thus cover an opener that runs but finds no browser.
                return true;
            };
        });
        // EXPECT rather than ASSERT, since googletest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(run->until([&] { return run->show().splash() == nullptr && run->show().frames() > 3; }));
        return run;
    }
};

TEST_F(PanelRowsGl, AboutRowsShowTheVersionAndOpenThePagesOrSayTheyCannot) {
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    auto run = boot();
    SidePanel* mode = run->show().side_panels().mode_panel();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->sections().back().title, "ABOUT");

    Button* version = row_in(mode, "ABOUT", "VERSION: ");
    ASSERT_NE(version, nullptr);
    // Longer than the bare prefix means some version is shown, without tying the test to a
    // particular one.
    EXPECT_GT(version->text().size(), std::string("VERSION: ").size());
    const std::string before = run->show().status().text();
    version->activate();
    EXPECT_EQ(run->show().status().text(), before);  // it only informs
    EXPECT_TRUE(spawned.empty());

    Button* support = row_in(mode, "ABOUT", "SUPPORT: ");
    Button* privacy = row_in(mode, "ABOUT", "PRIVACY POLICY");
    ASSERT_NE(support, nullptr);
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(support->text(), "SUPPORT: VXR.EXAMPLE.ORG/SUPPORT\u2026");
    EXPECT_EQ(privacy->text(), "PRIVACY POLICY\u2026");

    struct Case {
        Button* row;
        bool starts;
        std::string url, status;
    };
    // Each case expects a different status from the one before it, so a line left over from the
    // previous press cannot pass.
    const std::vector<Case> cases = {
        {support, true, "https://vxr.example.org/support", "OPENING VXR.EXAMPLE.ORG/SUPPORT\u2026"},
        {privacy, true, "https://vxr.example.org/privacy", "OPENING THE PRIVACY POLICY\u2026"},
        {support, false, "https://vxr.example.org/support", "CANNOT OPEN VXR.EXAMPLE.ORG/SUPPORT \u2014 NO BROWSER"},
        {privacy, false, "https://vxr.example.org/privacy", "CANNOT OPEN THE PRIVACY POLICY \u2014 NO BROWSER"},
    };
    for (const Case& c : cases) {
        spawned.clear();
        browser_starts = c.starts;
        c.row->activate();
        run->frames(2);  // the outcome comes back through the main queue
        // Fatal, because the next line reads the first element. Exactly one also rules out a press
        // that spawns twice.
        ASSERT_EQ(spawned.size(), 1u) << c.status;
        EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
        EXPECT_EQ(run->show().status().text(), c.status);
    }
}

TEST_F(PanelRowsGl, BeatFlipChipsLightThePickedChipAsTheSharedChipRowDoes) {
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    auto run = boot();
    const std::vector<std::vector<Button*>>& rows = run->show().flip().chip_rows();
    ASSERT_EQ(rows.size(), 6u);
    // Picking 0 and then 1 shows both that the new chip lights and that the earlier one goes out
    // again.
    for (int pick : {0, 1}) {
        rows[1][static_cast<std::size_t>(pick)]->activate();
        for (int i = 0; i < 2; ++i) {
            const ButtonLook& look = rows[1][static_cast<std::size_t>(i)]->look();
            const int n = static_cast<int>(ButtonState::NORMAL);
            if (i == pick) {
                // Accent green on a faint green box with a green border.
                EXPECT_FLOAT_EQ(look.box[n].fill.a, 0.1f);
                EXPECT_FLOAT_EQ(look.box[n].fill.g, J6_GREEN.g);
                EXPECT_FLOAT_EQ(look.box[n].border.g, J6_GREEN.g);
                EXPECT_FLOAT_EQ(look.text[n].g, J6_GREEN.g);
            } else {
                // An unlit chip is compared with the theme's plain button, or with the default
                // look if it has no theme, so the test holds no colours of its own for that state.
                Theme* t = rows[1][static_cast<std::size_t>(i)]->theme();
                const ButtonLook plain = t ? t->button : ButtonLook{};
                EXPECT_FLOAT_EQ(look.box[n].fill.a, plain.box[n].fill.a) << "chip " << i;
                EXPECT_FLOAT_EQ(look.text[n].r, plain.text[n].r) << "chip " << i;
            }
        }
    }
}

TEST_F(PanelRowsGl, TheMaskImageInvertsAndFadesOnTheOutputAndKeepsBothAcrossARestart) {
    ASSERT_TRUE(test::make_clip((data.path() / "clips" / "a.mp4").string(),
                                {.width = 64, .height = 36, .frames = 30, .clip = 1}));
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    // Black (hide) over the top half, white (show) below.
    Image im = Image::blank(8, 8, 255, 255, 255, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) im.pixel(x, y)[0] = im.pixel(x, y)[1] = im.pixel(x, y)[2] = 0;
    const std::vector<std::uint8_t> png = encode_png(im);
    const fs::path mask_png = data.path() / "wall.png";
    std::ofstream(mask_png, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // Only the path is given, so invert and opacity start from their defaults, off and 1.0, which
    // are checked below.
    std::ofstream(data.path() / "regions.cfg") << "[raster_mask]\npath = \"" << mask_png.string() << "\"\n";
    {
        // This scope destroys the first app before the second boot, so the values found after the
        // restart can only have come from the file.
        auto run = boot();
        SidePanels& panels = run->show().side_panels();
        // The LIB panel opens with all four sections closed.
        ASSERT_NE(panels.lib_panel(), nullptr);
        EXPECT_EQ(panels.lib_panel()->sections().size(), 4u);
        EXPECT_EQ(panels.lib_panel()->open_section(), -1);
        ASSERT_NE(panels.mask_invert_toggle(), nullptr);
        ASSERT_NE(panels.mask_opacity_slider(), nullptr);
        EXPECT_FALSE(panels.mask_invert_toggle()->is_pressed());
        EXPECT_DOUBLE_EQ(panels.mask_opacity_slider()->slider()->value(), 1.0);

        const int h = run->app->output_world().height();
        // The mask's edge lies at half height, so the middle fifth is left out of both bands to
        // keep a softened edge from counting. At a height of 720, top is rows 0 to 287 and bottom
        // rows 432 to 719. Each call reads the picture back afresh.
        auto top = [&] { return band_level(read_back(run->app->output_world()), 0, h * 2 / 5); };
        auto bottom = [&] { return band_level(read_back(run->app->output_world()), h * 3 / 5, h); };
        // Waiting for the lit half first gives the next check its meaning: before the clip shows,
        // the top would be dark with or without a mask.
        ASSERT_TRUE(run->until([&] { return bottom() > 8.0; })) << "the clip never showed";
        EXPECT_LT(top(), 1.0);

        // Invert: the top shows and the bottom is hidden; saved at once.
        panels.mask_invert_toggle()->activate();
        ASSERT_TRUE(run->until([&] { return top() > 8.0; }));
        EXPECT_LT(bottom(), 1.0);
        SectionedConfigFile f;
        ASSERT_TRUE(f.load((data.path() / "regions.cfg").string()).ok());
        // The fallback is false, so a missing key fails the check just as a wrong value does.
        EXPECT_TRUE(f.get_bool("raster_mask", "invert", false));

        // Opacity 0 hides nothing; a burst of stepper presses saves once, after the burst.
        for (int i = 0; i < 20; ++i) panels.mask_opacity_slider()->step(-1);
        EXPECT_FLOAT_EQ(run->app->mask_overlay()->opacity(), 0.0f);
        EXPECT_TRUE(run->app->mask_overlay()->save_pending());
        // Invert is still on here, so the bottom coming back is the work of the opacity alone.
        ASSERT_TRUE(run->until([&] { return bottom() > 8.0 && top() > 8.0; }));
        ASSERT_TRUE(run->until([&] { return !run->app->mask_overlay()->save_pending(); }));
        ASSERT_TRUE(f.load((data.path() / "regions.cfg").string()).ok());
        // The fallback 1.0 differs from the expected 0.0, so an opacity that was never written is
        // caught.
        EXPECT_DOUBLE_EQ(f.get_real("raster_mask", "opacity", 1.0), 0.0);
    }
    auto run = boot();
    SidePanels& panels = run->show().side_panels();
    EXPECT_TRUE(run->app->mask_overlay()->invert());
    EXPECT_FLOAT_EQ(run->app->mask_overlay()->opacity(), 0.0f);
    ASSERT_NE(panels.mask_invert_toggle(), nullptr);
    // The controls are checked as well as the overlay: restored values must also reach the panel,
    // or the rows would show something other than what is on the output.
    EXPECT_TRUE(panels.mask_invert_toggle()->is_pressed());
    EXPECT_DOUBLE_EQ(panels.mask_opacity_slider()->slider()->value(), 0.0);
}

}  // namespace
}  // namespace vxr

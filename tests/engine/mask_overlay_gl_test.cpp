// The image mask: its picture on the output (invert, opacity, fit) and its section of regions.cfg.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/config_file.h"
#include "engine/mask_overlay.h"
#include "platform/gfx/image_codec.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Gives each test its own folder for regions.cfg and mask pictures, and timers that move only
// through advance(), so delayed saves can be tested without waiting.
class MaskGl : public GlTest {
protected:
    std::string cfg_path() const { return (dir / "regions.cfg").string(); }
    // 8 x 8: the top two rows black, the rest white.
    std::string write_mask_png(const std::string& name = "mask.png") {
        Image im = Image::blank(8, 8, 255, 255, 255, 255);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x) im.pixel(x, y)[0] = im.pixel(x, y)[1] = im.pixel(x, y)[2] = 0;
        auto png = encode_png(im);
        // The string is built from a range, not a C string, because PNG data contains zero bytes
        // that would cut it short.
        return dir.write(name, std::string(png.begin(), png.end())).string();
    }
    // The mask drawn over a white output of 32 x 16; the red channel of the result.
    Image render(MaskOverlay& mask) {
        RenderTarget out(gfx->graph(), "output", 32, 16);
        // The mask is laid out for this size, so it has to match the output for the probe
        // positions to hold.
        mask.set_size({32, 16});
        out.set_draw([&] {
            // White goes first so that anything below 255 in the result is the mask's doing. Red
            // alone is enough, as both the mask and the output are grey.
            gfx->canvas().draw_rect({0, 0, 32, 16}, COLOR_WHITE);
            mask.draw(gfx->canvas());
        });
        gfx->graph().render_frame();
        // The target is local to this call, so its pixels are copied out before it is destroyed.
        return read_back(out);
    }
    TempDir dir;
    Timers timers;
};

// Draws one mask under several settings and probes single pixels. Stretched, each mask pixel
// covers 4 x 2 output pixels, so the two black rows hide output rows 0 to 3: the probe at y = 1 is
// dark and the one at y = 12, mask row 6, stays white.
TEST_F(MaskGl, PictureHidesWhereDarkWithInvertOpacityAndFit) {
    MaskOverlay mask(gfx->shaders(), timers, cfg_path());
    EXPECT_FALSE(mask.visible());
    ASSERT_TRUE(mask.set_mask(write_mask_png()));
    EXPECT_TRUE(mask.visible());
    // A range rather than one value leaves room for filtering and rounding.
    struct Probe {
        int x, y, lo, hi;  // red channel expected within lo..hi
    };
    struct Case {
        const char* name;
        int fit;
        bool invert;
        float opacity;
        std::vector<Probe> probes;
    };
    // Half opacity gives 255 * 0.5, about 128. Fit draws a 16 x 16 picture at x 8 to 23, so x = 2
    // lies in the hidden margin. Fill draws 32 x 32 and crops 8 rows at the top: y = 1 falls on
    // picture row 9, which is mask row 2, the first white one. It touches the black row, so
    // blending may darken it, hence the lower bound of 200.
    const Case cases[] = {
        {"stretch", 0, false, 1.0f, {{16, 1, 0, 2}, {16, 12, 253, 255}, {2, 12, 253, 255}}},
        {"inverted", 0, true, 1.0f, {{16, 1, 253, 255}, {16, 12, 0, 2}}},
        {"half opacity", 0, false, 0.5f, {{16, 1, 120, 136}, {16, 12, 253, 255}}},
        {"fit: whole picture inside, margins hidden", 1, false, 1.0f, {{2, 12, 0, 2}, {16, 12, 253, 255}, {16, 1, 0, 2}}},
        {"fill: covers, top rows cropped", 2, false, 1.0f, {{16, 1, 200, 255}, {16, 12, 253, 255}, {2, 12, 253, 255}}},
        {"opacity 0 hides nothing, inverted or not (and draws no pass)", 0, true, 0.0f,
         {{16, 1, 255, 255}, {16, 12, 255, 255}, {2, 12, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets all three values, so nothing carries over from the case before.
        mask.set_fit(c.fit);
        mask.set_invert(c.invert);
        mask.set_opacity(c.opacity);
        Image im = render(mask);
        for (const Probe& p : c.probes) {
            int red = im.pixel(p.x, p.y)[0];
            EXPECT_GE(red, p.lo) << p.x << "," << p.y;
            EXPECT_LE(red, p.hi) << p.x << "," << p.y;
        }
    }
    mask.clear_mask();
    EXPECT_FALSE(mask.visible());
    EXPECT_EQ(render(mask).pixel(16, 1)[0], 255);
}

TEST_F(MaskGl, SetMaskRefusesWhatIsNotAPictureAndKeepsThePresentMask) {
    MaskOverlay mask(gfx->shaders(), timers, cfg_path());
    std::string good = write_mask_png();
    ASSERT_TRUE(mask.set_mask(good));
    // Kept to compare identity: a refused file must leave the very same texture in place, not a
    // reloaded copy.
    auto texture = mask.mask_texture();
    LogCapture log;
    for (std::string bad : {dir.write("notes.png", "not a picture").string(), dir.write("empty.jpg", "").string(),
                            (dir / "missing.png").string(), std::string()}) {
        EXPECT_FALSE(mask.set_mask(bad)) << bad;
        EXPECT_EQ(mask.mask_path(), good);
        EXPECT_EQ(mask.mask_texture(), texture);
        EXPECT_TRUE(mask.visible());
    }
    // The fit modes cycle and clamp; opacity clamps.
    mask.set_fit(9);
    EXPECT_STREQ(mask.fit_name(), "FILL");
    EXPECT_EQ(mask.cycle_fit(), 0);
    EXPECT_STREQ(mask.fit_name(), "STRETCH");
    mask.set_opacity(3.0f);
    EXPECT_EQ(mask.opacity(), 1.0f);
    mask.set_opacity(-1.0f);
    EXPECT_EQ(mask.opacity(), 0.0f);
}

TEST_F(MaskGl, SaveKeepsEveryOtherSectionAndLoadRestores) {
    // regions.cfg is shared with other owners, so the file first gets sections the mask knows
    // nothing about. Saving the mask must add its own section and leave their values and order
    // alone.
    SectionedConfigFile regions;
    regions.set("region_0", "points", std::vector<Vec2d>{{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.6}});
    regions.set("region_0", "effect", 4);
    regions.set("guides", "h", std::vector<double>{0.25, 0.75});
    ASSERT_TRUE(regions.save(cfg_path()));
    std::string png = write_mask_png();
    {
        MaskOverlay mask(gfx->shaders(), timers, cfg_path());
        ASSERT_TRUE(mask.set_mask(png));
        mask.set_invert(true);
        mask.set_opacity(0.25f);
        mask.set_fit(1);
        ASSERT_TRUE(mask.save());
    }
    SectionedConfigFile back;
    ASSERT_TRUE(back.load(cfg_path()).ok());
    EXPECT_EQ(back.sections(), (std::vector<std::string>{"region_0", "guides", "raster_mask"}));
    EXPECT_EQ(back.get_vec2_array("region_0", "points"), regions.get_vec2_array("region_0", "points"));
    EXPECT_EQ(back.get_int("region_0", "effect", 0), 4);
    EXPECT_EQ(back.get_real_array("guides", "h"), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(back.get_text("raster_mask", "path", ""), png);
    EXPECT_TRUE(back.get_bool("raster_mask", "invert", false));
    // 0.25 is exact in a float, so it compares equal as a double without a cast.
    EXPECT_DOUBLE_EQ(back.get_real("raster_mask", "opacity", 0), 0.25);
    EXPECT_EQ(back.get_int("raster_mask", "fit", 0), 1);

    // A fresh overlay has none of the earlier state, so what it reports after loading came from
    // the file.
    MaskOverlay restored(gfx->shaders(), timers, cfg_path());
    restored.load_saved();
    EXPECT_TRUE(restored.visible());
    EXPECT_EQ(restored.mask_path(), png);
    EXPECT_TRUE(restored.invert());
    EXPECT_FLOAT_EQ(restored.opacity(), 0.25f);
    EXPECT_EQ(restored.fit_mode(), 1);

    // Cleared and saved: the path is written empty and the next start shows no mask.
    restored.clear_mask();
    ASSERT_TRUE(restored.save());
    MaskOverlay next(gfx->shaders(), timers, cfg_path());
    next.load_saved();
    EXPECT_FALSE(next.visible());
    EXPECT_EQ(next.mask_path(), "");
}

TEST_F(MaskGl, LoadSavedTakesStoredValuesAsTheRulesSay) {
    struct Case {
        const char* text;
        int fit;
        float opacity;
        bool visible;
    };
    std::string png = write_mask_png();
    // A stored fit is clamped to 0..2, so 7 reads as 2 and -3 as 0. A stored opacity is kept even
    // outside 0..1, unlike one given to set_opacity(). 1e300 is finite as a double but overflows a
    // float, so it counts as missing. A picture that cannot be found leaves no mask, yet the other
    // settings of its section still apply.
    const Case cases[] = {
        {"[raster_mask]\nfit = 7\nopacity = 1.5\n", 2, 1.5f, false},
        {"[raster_mask]\nfit = -3\n", 0, 1.0f, false},
        {"[raster_mask]\npath = \"/nowhere/gone.png\"\nfit = 1\n", 1, 1.0f, false},
        {"[other]\nx = 1\n", 0, 1.0f, false},
        // Not finite (as the float the shader takes): read as missing.
        {"[raster_mask]\nopacity = nan\n", 0, 1.0f, false},
        {"[raster_mask]\nopacity = inf\n", 0, 1.0f, false},
        {"[raster_mask]\nopacity = -inf\n", 0, 1.0f, false},
        {"[raster_mask]\nopacity = 1e300\n", 0, 1.0f, false},
        {"[raster_mask]\nopacity = -0.5\n", 0, -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case overwrites the same file and reads it with a new overlay.
        dir.write("regions.cfg", c.text);
        MaskOverlay mask(gfx->shaders(), timers, cfg_path());
        mask.load_saved();
        EXPECT_EQ(mask.fit_mode(), c.fit);
        EXPECT_FLOAT_EQ(mask.opacity(), c.opacity);
        EXPECT_EQ(mask.visible(), c.visible);
        EXPECT_EQ(mask.mask_path(), "");
    }
    fs::remove(cfg_path());
    MaskOverlay none(gfx->shaders(), timers, cfg_path());
    none.load_saved();  // no file: defaults stay
    EXPECT_FALSE(none.invert());
    EXPECT_EQ(none.fit_mode(), 0);
}

TEST_F(MaskGl, DebouncedSaveWritesOnceWithTheLatestValuesAndPendingSaveIsWrittenOnClose) {
    MaskOverlay mask(gfx->shaders(), timers, cfg_path());
    // Each call restarts the delay. The calls come at 0, 0.3 and 0.6 s, and the file is absent at
    // 0.9 s and present at 1.05 s, so the delay counts from the last call.
    for (float v : {0.2f, 0.4f, 0.6f}) {
        mask.set_opacity(v);
        mask.save_debounced();
        timers.advance(0.3);
    }
    EXPECT_FALSE(fs::exists(cfg_path()));  // 0.9 s after the first move
    timers.advance(0.15);
    ASSERT_TRUE(fs::exists(cfg_path()));
    SectionedConfigFile back;
    ASSERT_TRUE(back.load(cfg_path()).ok());
    // The opacity is a float widened to double when stored, and 0.6f widened is not the double
    // 0.6, so the expected value takes the same route.
    EXPECT_DOUBLE_EQ(back.get_real("raster_mask", "opacity", 0), static_cast<double>(0.6f));
    // With the file removed, a second write would show up as the file coming back.
    fs::remove(cfg_path());
    timers.advance(3.0);
    EXPECT_FALSE(fs::exists(cfg_path()));  // one write per burst
    EXPECT_FALSE(mask.save_pending());

    {
        MaskOverlay closing(gfx->shaders(), timers, cfg_path());
        closing.set_opacity(0.3f);
        closing.save_debounced();
        // Shorter than the delay, so the save is still pending when the overlay is destroyed and
        // the destructor has to write it. The file was removed above, so the load below succeeds
        // only if that happened.
        timers.advance(0.2);
    }  // closed inside the delay: written now, not lost
    ASSERT_TRUE(back.load(cfg_path()).ok());
    EXPECT_DOUBLE_EQ(back.get_real("raster_mask", "opacity", 0), static_cast<double>(0.3f));
    timers.advance(2.0);  // the cancelled timer does not fire for the freed overlay
}

TEST_F(MaskGl, SaveRefusesToReplaceARegionsFileThatDoesNotParse) {
    // The point list breaks off in the middle. Writing only the mask's section over it would lose
    // the regions a user could still repair by hand.
    const std::string damaged = "[region_0]\npoints = vec2s[(0.1, 0.1), (0.5\n";
    dir.write("regions.cfg", damaged);
    MaskOverlay mask(gfx->shaders(), timers, cfg_path());
    mask.set_opacity(0.5f);
    LogCapture log;
    EXPECT_FALSE(mask.save());
    EXPECT_TRUE(log.contains("[mask]"));
    EXPECT_EQ(read_file(cfg_path()), damaged);
    // The damaged text is kept under a second name as well, while the original stays where it was.
    EXPECT_TRUE(fs::exists(config_bad_path(cfg_path())));
    mask.save_debounced();
    // Well past the delay, so the timed save has run and been refused in the same way.
    timers.advance(1.5);
    EXPECT_EQ(read_file(cfg_path()), damaged);
}

}  // namespace
}  // namespace vxr

// The warp editor in the running app, in process on a headless context: opened with key W, its handles
// dragged with the mouse, and the output picture (the test grid warped with it) read back; its slots in
// warp.cfg across a restart; a damaged warp.cfg refused and kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/show_controller.h"
#include "controller/panels/side_panels.h"
#include "core/config_file.h"
#include "engine/quad_warp.h"
#include "engine/region_compositor.h"
#include "mapping/calib_wizard.h"
#include "mapping/warp_editor.h"
#include "ui/local_browser.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

struct WarpRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    WarpRun(GfxDevice& gfx, const fs::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        app = ShowApp::build(env);
        frames(3);
        // The splash covers the show at first: a tap ends it.
        click_window({640, 360});
        for (int i = 0; i < 200 && show().splash(); ++i) frames(1);
    }
    ~WarpRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(33'333);
            loop.tick();
        }
    }
    ShowController& show() { return app->controller(); }
    WarpEditor& editor() { return *app->editors().warp_editor(); }
    QuadWarp& warp() { return app->output_warp(); }

    // Output px to window px, through the preview's placement and the interface scale.
    Vec2 window_of(Vec2 output) {
        const ScreenTransform t = show().output_to_screen();
        return app->ui_layer()->to_window(t.apply(output));
    }
    void mouse(InputType type, Vec2 at, bool pressed = false, std::uint8_t mask = 0) {
        InputEvent e;
        e.type = type;
        e.position = {at.x, at.y};
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.button_mask = mask;
        tree.dispatch_input(e);
    }
    void touch(InputType type, Vec2 at, int finger) {
        InputEvent e;
        e.type = type;
        e.finger = finger;
        e.position = {at.x, at.y};
        tree.dispatch_input(e);
    }
    void click_window(Vec2 at) {
        mouse(InputType::MOUSE_BUTTON, at, true, BUTTON_MASK_LEFT);
        mouse(InputType::MOUSE_BUTTON, at, false);
    }
    // A mouse drag from one output point to another, in a few steps, then a frame.
    void drag(Vec2 from, Vec2 to) {
        const Vec2 a = window_of(from), b = window_of(to);
        mouse(InputType::MOUSE_BUTTON, a, true, BUTTON_MASK_LEFT);
        for (int s = 1; s <= 4; ++s) {
            const float k = static_cast<float>(s) / 4;
            mouse(InputType::MOUSE_MOTION, a + (b - a) * k, false, BUTTON_MASK_LEFT);
        }
        mouse(InputType::MOUSE_BUTTON, b, false);
        frames(2);
    }
    void key(KeyCode k) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = k;
        e.pressed = true;
        tree.dispatch_input(e);
        e.pressed = false;
        tree.dispatch_input(e);
    }
    Image output() { return read_back(*app->output_world().texture()); }
    bool wizard_open() { return app->calibration().wizard() && app->calibration().wizard()->active(); }
};

// Green pixels of the test grid in a box of the output picture.
int green_in(const Image& img, Vec2 centre, int half) {
    int n = 0;
    for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y)
        for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            n += p[1] > 120 && p[0] < 90 && p[2] < 160;
        }
    return n;
}

}  // namespace

class WarpEditorGl : public test::GlTest {};

TEST_F(WarpEditorGl, DraggedCornerAndMeshPointMoveTheOutputPictureAndTheSlotSurvivesARestart) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    const Vec2 corner_to{400, 300};
    {
        WarpRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        ASSERT_FALSE(run.editor().active());
        run.key('w');
        ASSERT_TRUE(run.editor().active());
        // The deck chrome fades out and stops taking touches.
        run.frames(10);
        EXPECT_FALSE(run.show().nav().bar()->is_visible());
        // The open editor holds the screen: three fingers leave performance mode alone.
        for (int f = 0; f < 3; ++f) run.touch(InputType::TOUCH_DOWN, {400.0f + 200 * f, 400}, f);
        EXPECT_FALSE(run.show().perf().active());
        for (int f = 0; f < 3; ++f) run.touch(InputType::TOUCH_UP, {400.0f + 200 * f, 400}, f);

        run.editor().bar_button(WarpEditor::Bar::GRID)->activate();
        ASSERT_TRUE(run.app->editors().grid_overlay().visible());
        run.frames(2);
        const Image before = run.output();
        ASSERT_GT(green_in(before, {6, 6}, 6), 0);
        ASSERT_EQ(green_in(before, corner_to + Vec2{6, 6}, 5), 0);

        run.drag({0, 0}, corner_to);
        EXPECT_NEAR(run.warp().corners()[0].x, corner_to.x, 2.0);
        EXPECT_NEAR(run.warp().corners()[0].y, corner_to.y, 2.0);
        const Image after = run.output();
        EXPECT_EQ(green_in(after, {6, 6}, 6), 0) << "the old corner still shows the picture";
        EXPECT_GT(green_in(after, corner_to, 4), 0) << "the picture's corner did not arrive";

        // Mesh, on the plain warp again: the centre point of the 3 x 3 grid carries the grid's centre lines.
        run.editor().bar_button(WarpEditor::Bar::RESET)->activate();
        EXPECT_EQ(run.warp().corners()[0].x, 0.0f);
        run.editor().bar_button(WarpEditor::Bar::MODE)->activate();
        ASSERT_TRUE(run.warp().mesh_mode());
        ASSERT_EQ(run.warp().point_count(), 9);
        const Vec2 centre_to{1260, 690};
        run.frames(2);
        ASSERT_EQ(green_in(run.output(), centre_to, 5), 0);
        run.drag(run.warp().control_point(4), centre_to);
        EXPECT_NEAR(run.warp().control_point(4).x, centre_to.x, 2.0);
        EXPECT_NEAR(run.warp().control_point(4).y, centre_to.y, 2.0);
        EXPECT_GT(green_in(run.output(), centre_to, 5), 0) << "the centre lines did not follow the mesh point";

        // SAVE to slot 1; slot 2 holds a dragged corner; LOAD of slot 1 brings the mesh back.
        run.editor().bar_button(WarpEditor::Bar::SAVE)->activate();
        EXPECT_EQ(run.editor().hint()->text(), "SAVED TO SLOT 1");
        run.editor().bar_button(WarpEditor::Bar::SLOT)->activate();
        ASSERT_EQ(run.editor().current_slot(), 2);
        run.drag({0, 0}, corner_to);
        run.editor().bar_button(WarpEditor::Bar::SAVE)->activate();
        for (int i = 0; i < 5; ++i) run.editor().bar_button(WarpEditor::Bar::SLOT)->activate();
        ASSERT_EQ(run.editor().current_slot(), 1);
        run.editor().bar_button(WarpEditor::Bar::LOAD)->activate();
        EXPECT_EQ(run.editor().hint()->text(), "LOADED SLOT 1");
        EXPECT_EQ(run.warp().corners()[0].x, 0.0f);
        EXPECT_NEAR(run.warp().control_point(4).x, centre_to.x, 2.0);
        EXPECT_EQ(run.show().nav().value(NavCellId::WRP), "S1 3X3");

        // Back closes the editor keeping the warp; the chrome and the WRP cell come back.
        InputEvent back = InputEvent::back();
        run.tree.dispatch_input(back);
        EXPECT_FALSE(run.editor().active());
        EXPECT_FALSE(run.app->editors().grid_overlay().visible());
        run.frames(10);
        EXPECT_TRUE(run.show().nav().bar()->is_visible());
        EXPECT_NEAR(run.warp().control_point(4).x, centre_to.x, 2.0);
    }
    // Slot 1 is on the output one frame after the next start.
    WarpRun again(*gfx, data.path());
    EXPECT_TRUE(again.warp().mesh_mode());
    EXPECT_NEAR(again.warp().control_point(4).x, 1260, 2.0);
    EXPECT_NEAR(again.warp().control_point(4).y, 690, 2.0);
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((data.path() / "warp.cfg").string()).ok());
    const std::vector<Vec2d> slot2 = f.get_vec2_array("slot_2", "corners");
    ASSERT_EQ(slot2.size(), 4u);
    EXPECT_NEAR(slot2[0].x, corner_to.x / 1920.0, 1e-3);
}

// Once the toolbar has faded, a tap where CAM or SLOT lay only brings the bar back: it takes no corner,
// and a slight drag moves nothing. A SAVE or a settings write that cannot reach the disc says so.
TEST_F(WarpEditorGl, AFadedToolbarsTapOnlyBringsItBackAndFailedWritesSaySo) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    WarpRun run(*gfx, data.path());
    run.key('w');
    ASSERT_TRUE(run.editor().active());
    const std::vector<Vec2> corners = run.warp().corners();
    for (WarpEditor::Bar b : {WarpEditor::Bar::CAM, WarpEditor::Bar::SLOT}) {
        run.frames(100);  // past the idle time and the fade
        Button* button = run.editor().bar_button(b);
        ASSERT_FALSE(button->is_visible_in_tree()) << button->text();
        const int selected = run.editor().selected();
        const Vec2 at = run.app->ui_layer()->to_window(button->global_position() + button->size() * 0.5f);
        run.mouse(InputType::MOUSE_BUTTON, at, true, BUTTON_MASK_LEFT);
        run.mouse(InputType::MOUSE_MOTION, at + Vec2{8, -6}, false, BUTTON_MASK_LEFT);
        run.mouse(InputType::MOUSE_BUTTON, at + Vec2{8, -6}, false);
        run.frames(10);
        EXPECT_TRUE(button->is_visible_in_tree()) << button->text();
        EXPECT_EQ(run.editor().selected(), selected) << button->text();
        EXPECT_EQ(run.warp().corners(), corners) << button->text();
        EXPECT_FALSE(run.wizard_open()) << button->text();
    }
    EXPECT_EQ(run.editor().current_slot(), 1);

    fs::create_directory(data.path() / "warp.cfg");
    run.editor().bar_button(WarpEditor::Bar::SAVE)->activate();
    EXPECT_EQ(run.editor().hint()->text(), "COULD NOT SAVE SLOT 1");

    fs::remove(data.path() / "settings.cfg");
    fs::create_directory(data.path() / "settings.cfg");
    run.show().settings().mark_dirty();
    EXPECT_FALSE(run.show().settings().flush_now());
    EXPECT_EQ(run.show().status().text(), "SETTINGS NOT SAVED \u2014 CANNOT WRITE SETTINGS.CFG");
}

// A warp.cfg whose slot 1 holds a corner at 1e38 output widths, or does not parse at all: the output
// keeps the plain warp, the file is kept as .bad, and a later SAVE writes a good file.
TEST_F(WarpEditorGl, ADamagedWarpFileIsRefusedKeptAndNeverDrawn) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"absurd corner", "[slot_1]\ncorners = vec2s[(1e38, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]\n"},
        {"does not parse", "[slot_1\ncorners = vec2s[(0.1, 0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
        std::ofstream(data.path() / "warp.cfg") << c.text;
        WarpRun run(*gfx, data.path());
        ASSERT_EQ(run.warp().corners().size(), 4u);
        EXPECT_EQ(run.warp().corners()[0].x, 0.0f);
        EXPECT_EQ(run.warp().corners()[1].x, 1920.0f);
        ASSERT_TRUE(fs::exists(data.path() / "warp.cfg.bad"));
        std::ifstream kept(data.path() / "warp.cfg.bad");
        const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, c.text);
        run.key('w');
        run.editor().bar_button(WarpEditor::Bar::SAVE)->activate();
        SectionedConfigFile f;
        ASSERT_TRUE(f.load((data.path() / "warp.cfg").string()).ok());
        EXPECT_EQ(f.get_vec2_array("slot_1", "corners").size(), 4u);
        EXPECT_EQ(f.get_vec2_array("slot_1", "corners")[0].x, 0.0);
    }
}

// The LIB panel's image-mask rows: the fit row steps and saves the image mask's fit; the image row,
// without a system picker on the desktop, chooses through the local files screen.
TEST_F(WarpEditorGl, TheImageMaskRowsShowTheMaskAndStepItsFit) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    WarpRun run(*gfx, data.path());
    Button* img = run.show().side_panels().mask_img_button();
    Button* fit = run.show().side_panels().mask_fit_button();
    ASSERT_NE(img, nullptr);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(img->text(), "MASK IMG: NONE\u2026");
    EXPECT_EQ(fit->text(), "MASK FIT: STRETCH");
    fit->activate();
    EXPECT_EQ(fit->text(), "MASK FIT: FIT");
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((data.path() / "regions.cfg").string()).ok());
    EXPECT_EQ(f.get_int("raster_mask", "fit", -1), 1);
    // Without a system picker the image row opens the local files screen for images; its choice reaches
    // the image mask (an unreadable file is said so and changes nothing), and the screen goes.
    img->activate();
    LocalBrowser* chooser = run.show().screens().mask_browser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->is_visible());
    std::ofstream(data.path() / "not_an_image.png") << "text";
    chooser->file_selected.emit((data.path() / "not_an_image.png").string());
    EXPECT_EQ(run.show().status().text(), "CANNOT READ not_an_image.png AS AN IMAGE");
    EXPECT_FALSE(chooser->is_visible());
    img->activate();
    chooser->file_selected.emit("");  // its "NO MASK IMAGE" row
    EXPECT_EQ(run.show().status().text(), "MASK IMAGE CLEARED");
    // CAM opens the camera wizard in the warp editor's place; its ESC comes back to the editor.
    run.key('w');
    run.editor().bar_button(WarpEditor::Bar::CAM)->activate();
    ASSERT_TRUE(run.app->calibration().wizard()->active());
    EXPECT_FALSE(run.editor().active());
    run.app->calibration().wizard()->press_esc();
    EXPECT_TRUE(run.editor().active());
}

// A region's warp, as the region editor asks for it: the editor targets that region, GRID drives the
// compositor's checker (not the test grid), and closing hands control back and retargets the output warp.
TEST_F(WarpEditorGl, ARegionsWarpOpensOnTheRegionAndClosingGoesBackToTheMasks) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    WarpRun run(*gfx, data.path());
    RegionCompositor* comp = run.app->region_compositor();
    ASSERT_NE(comp, nullptr);
    EXPECT_FALSE(run.app->editors().enter_region_warp(0, [] {})) << "no region yet";
    EXPECT_FALSE(run.editor().active());
    const int i = comp->add_region({{100, 100}, {900, 100}, {900, 700}, {100, 700}});
    int back = 0;
    ASSERT_TRUE(run.app->editors().enter_region_warp(i, [&] { ++back; }));
    ASSERT_TRUE(run.editor().active());
    EXPECT_TRUE(run.editor().editing_region());
    EXPECT_EQ(run.show().status().text(), "WARP \u00B7 REGION 1");
    EXPECT_FALSE(run.editor().bar_button(WarpEditor::Bar::SLOT)->is_visible());
    run.editor().bar_button(WarpEditor::Bar::GRID)->activate();
    EXPECT_TRUE(comp->checker());
    EXPECT_FALSE(run.app->editors().grid_overlay().visible());
    run.frames(10);  // the deck chrome over the region's corner has faded out
    run.drag({100, 100}, {150, 140});
    EXPECT_NEAR(comp->get_warp(i)->control_point(0).x, 150, 1.0);
    EXPECT_EQ(run.warp().corners()[0].x, 0.0f) << "the output warp moved";
    run.tree.dispatch_input(InputEvent::back());
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(run.editor().active());
    EXPECT_FALSE(run.editor().editing_region());
    EXPECT_TRUE(comp->checker()) << "the checker is the region editor's state too";
}

}  // namespace vxr

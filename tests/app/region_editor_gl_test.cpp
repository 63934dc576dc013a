// The region editor in the running app, on a headless context: masks drawn by taps through the input
// dispatch, a clip of its own shown inside the polygon only, regions.cfg across a restart, ESC and Back
// in a full-screen mode, the projector guides on the output while the editor is open, and a regions.cfg
// with a non-finite or absurd point refused and kept as .bad. Decoders run on their own threads, so
// waits poll frames for a bounded number of steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/show_app.h"
#include "controller/mask_editor.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "engine/region_compositor.h"
#include "controller/editors_host.h"
#include "mapping/region_editor.h"
#include "mapping/warp_editor.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_dialog.h"
#include "ui/j6_editor_chrome.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

struct ShowRun {
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;

    ShowRun(GfxDevice& gfx, const fs::path& data) {
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        app = ShowApp::build(env);
    }
    ~ShowRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frame() {
        clock.advance_usec(33'333);
        loop.tick();
    }
    bool until(const std::function<bool()>& done) {
        return test::step_until([&] { frame(); }, done);
    }
    ShowController& show() { return app->controller(); }
    Vec2 _last_mouse;
    RegionEditor& editor() { return *show().mask_editor()->editor(); }
    RegionCompositor& comp() { return *editor().comp; }
    // Output px to window px, through the editor's own transform and the interface scale.
    Vec2 window_of(Vec2 out) {
        const Vec2 s = editor().xform_provider().apply(out);
        const float k = app->ui_layer()->ui_scale();
        return {s.x * k, s.y * k};
    }
    void touch(InputType type, Vec2 out) {
        InputEvent e;
        e.type = type;
        e.finger = 0;
        const Vec2 w = window_of(out);
        e.position = {w.x, w.y};
        tree.dispatch_input(e);
    }
    void mouse(InputType type, Vec2 out, bool pressed = false, std::uint8_t mods = 0) {
        InputEvent e;
        e.type = type;
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.button_mask = pressed || type == InputType::MOUSE_MOTION ? BUTTON_MASK_LEFT : 0;
        e.modifiers = mods;
        const Vec2 w = window_of(out);
        e.position = {w.x, w.y};
        e.relative = {w.x - _last_mouse.x, w.y - _last_mouse.y};
        _last_mouse = w;
        if (type == InputType::MOUSE_WHEEL) e.wheel = {0, 1};
        tree.dispatch_input(e);
    }
    void click(Vec2 out) {
        mouse(InputType::MOUSE_BUTTON, out, true);
        mouse(InputType::MOUSE_BUTTON, out, false);
        frame();
    }
    void finger(InputType type, int f, Vec2 out) {
        InputEvent e;
        e.type = type;
        e.finger = f;
        const Vec2 w = window_of(out);
        e.position = {w.x, w.y};
        tree.dispatch_input(e);
    }
    void tap(Vec2 out) {
        touch(InputType::TOUCH_DOWN, out);
        touch(InputType::TOUCH_UP, out);
        frame();
    }
    void drag(Vec2 from, Vec2 to) {
        touch(InputType::TOUCH_DOWN, from);
        for (int i = 1; i <= 4; ++i) touch(InputType::TOUCH_MOVE, from + (to - from) * (i / 4.0f));
        touch(InputType::TOUCH_UP, to);
        frame();
    }
    // Started, splash gone, the saved regions read.
    bool settled() {
        return until([&] { return show().splash() == nullptr && show().frames() > 3; });
    }
};

const std::uint8_t* pix(const Image& img, int x, int y) { return img.pixel(x, y); }
bool guide_green(const std::uint8_t* p) { return p[1] > 200 && p[0] < 80 && p[2] < 140; }

Button* find_button(Control* root, const std::string& needle) {
    for (Control* c : root->child_controls()) {
        if (auto* b = dynamic_cast<Button*>(c); b && b->text().find(needle) != std::string::npos) return b;
        if (Button* b = find_button(c, needle)) return b;
    }
    return nullptr;
}

// A triangle in output px: its bounding box holds corners that lie outside it.
const std::vector<Vec2> TRIANGLE{{300, 200}, {1100, 200}, {300, 900}};

void write_settings(const fs::path& data) {
    fs::create_directories(data);
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n";
}

class RegionEditorGl : public test::GlTest {};

TEST_F(RegionEditorGl, AMaskDrawnByTapsShowsItsOwnClipInsideThePolygonOnlyAndComesBackAfterARestart) {
    test::TempDir data;
    const fs::path clips = data.path() / "clips";
    ASSERT_TRUE(test::make_clip((clips / "a_deck.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 1}));
    ASSERT_TRUE(test::make_clip((clips / "b_mask.mp4").string(), {.width = 64, .height = 36, .frames = 30, .clip = 2}));
    write_settings(data.path());
    {
        ShowRun run(*gfx, data.path());
        ASSERT_TRUE(run.settled());
        ASSERT_TRUE(run.until([&] { return run.app->lane_a().current_index >= 0; }));
        run.show().nav().press(NavCellId::MSK);
        ASSERT_TRUE(run.editor().active);

        // ADD, three taps, and a tap on the first point closes the mask.
        run.editor().button("ADD")->activate();
        ASSERT_TRUE(run.editor().drawing());
        for (Vec2 p : TRIANGLE) run.tap(p);
        EXPECT_EQ(run.editor().draft().size(), 3u);
        run.tap(TRIANGLE[0] + Vec2{10, 10});
        ASSERT_EQ(run.comp().region_count(), 1);
        EXPECT_EQ(run.editor().selected(), 0);
        EXPECT_FALSE(run.editor().fullscreen());
        const std::vector<Vec2> pts = run.comp().get_points(0);
        ASSERT_EQ(pts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(pts[i].x, TRIANGLE[i].x, 2.0f);
            EXPECT_NEAR(pts[i].y, TRIANGLE[i].y, 2.0f);
        }

        // VIDEO, then the clip's row: the mask plays it.
        run.editor().button("VIDEO")->activate();
        ASSERT_TRUE(run.editor().picker()->is_visible());
        Button* row = find_button(run.editor().picker(), "B_MASK.MP4");
        ASSERT_NE(row, nullptr);
        row->activate();
        EXPECT_EQ(fs::path(run.comp().get_clip(0)).filename(), "b_mask.mp4");
        run.editor().handle_back();  // closes the picker only
        EXPECT_TRUE(run.editor().active);
        run.editor().button("GUIDES")->activate();  // the picture alone on the output
        ASSERT_FALSE(run.editor().projector_guides);

        const Vec2 inside{450, 350}, in_box_outside{1000, 800};
        ASSERT_TRUE(run.until([&] {
            const Image out = read_back(run.app->output_world());
            return test::identify_frame(pix(out, static_cast<int>(inside.x), static_cast<int>(inside.y))).clip == 2;
        })) << "the mask never showed its clip";
        const Image out = read_back(run.app->output_world());
        const std::uint8_t* o = pix(out, static_cast<int>(in_box_outside.x), static_cast<int>(in_box_outside.y));
        EXPECT_NE(test::identify_frame(o).clip, 2);
        EXPECT_LT(o[0] + o[1] + o[2], 30) << "outside the triangle the output shows nothing";

        // SETS: save the mapping as set 1; loading it back over the screen asks first, then replaces it.
        run.editor().button("SETS")->activate();
        run.editor().button("SAVE 1")->activate();
        EXPECT_EQ(run.editor().set_count_of(1), 1);
        run.editor().button("LOAD 1")->activate();
        J6Dialog* ask = J6Dialog::topmost(*run.app->ui_layer());
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->title_label()->text(), "LOAD SET 1");
        ask->accept_button()->activate();
        EXPECT_EQ(run.comp().region_count(), 1);
        EXPECT_EQ(run.editor().hint(), "SET 1 LOADED \u00B7 1 MASKS");

        // WARP: the mask's own warp in the warp editor; Back there returns to the masks.
        run.editor().button("WARP")->activate();
        WarpEditor* warp = run.app->editors().warp_editor();
        ASSERT_NE(warp, nullptr);
        EXPECT_TRUE(warp->active());
        EXPECT_TRUE(warp->editing_region());
        EXPECT_FALSE(run.editor().active);
        run.show().on_back_requested();
        EXPECT_FALSE(warp->active());
        EXPECT_TRUE(run.editor().active);

        // DONE saves and closes.
        run.editor().button("DONE")->activate();
        EXPECT_FALSE(run.editor().active);
        ASSERT_TRUE(fs::exists(data.path() / "regions.cfg"));
    }
    {
        ShowRun run(*gfx, data.path());
        ASSERT_TRUE(run.settled());
        ASSERT_EQ(run.comp().region_count(), 1);
        EXPECT_EQ(fs::path(run.comp().get_clip(0)).filename(), "b_mask.mp4");
        EXPECT_NEAR(run.comp().get_points(0)[1].x, 1100, 0.5f);
        EXPECT_FALSE(run.editor().projector_guides);
        // Closed, the regions still own the output: the clip inside, nothing outside.
        ASSERT_TRUE(run.until([&] {
            const Image out = read_back(run.app->output_world());
            return test::identify_frame(pix(out, 450, 350)).clip == 2;
        }));
    }
}

TEST_F(RegionEditorGl, EscRevertsAFullScreenModeBackKeepsItAndTheGuidesShowOnlyWhileTheEditorIsOpen) {
    test::TempDir data;
    write_settings(data.path());
    ShowRun run(*gfx, data.path());
    ASSERT_TRUE(run.settled());
    run.show().nav().press(NavCellId::MSK);
    ASSERT_TRUE(run.editor().active);
    // On the desktop the mouse draws as one finger.
    run.editor().button("ADD")->activate();
    for (Vec2 p : TRIANGLE) run.click(p);
    run.click(TRIANGLE[0]);
    ASSERT_EQ(run.comp().region_count(), 1);
    const std::vector<Vec2> before = run.comp().get_points(0);
    // The wheel zooms the selected mask's content, Ctrl-drag pans it; the outline stays.
    run.mouse(InputType::MOUSE_WHEEL, {450, 350});
    EXPECT_NEAR(run.comp().get_content_scale(0).x, 1.1f, 1e-3f);
    run.mouse(InputType::MOUSE_BUTTON, {450, 350}, true, MOD_CTRL);
    run.mouse(InputType::MOUSE_MOTION, {530, 350}, true, MOD_CTRL);
    run.mouse(InputType::MOUSE_BUTTON, {530, 350}, false, MOD_CTRL);
    EXPECT_NEAR(run.comp().get_content_offset(0).x, 80.0f / 800.0f, 2e-3f);
    EXPECT_EQ(run.comp().get_points(0)[0].x, before[0].x);
    // Two fingers pinch the content: the pair's span doubles, so does the scale.
    run.finger(InputType::TOUCH_DOWN, 0, {400, 400});
    run.finger(InputType::TOUCH_DOWN, 1, {500, 400});
    run.finger(InputType::TOUCH_MOVE, 1, {600, 400});
    run.finger(InputType::TOUCH_UP, 1, {600, 400});
    run.finger(InputType::TOUCH_MOVE, 0, {300, 300});  // the finger left behind moves nothing
    run.finger(InputType::TOUCH_UP, 0, {300, 300});
    EXPECT_NEAR(run.comp().get_content_scale(0).x, 2.2f, 1e-2f);
    EXPECT_EQ(run.comp().get_points(0)[0].x, before[0].x);
    EXPECT_EQ(run.comp().get_points(0)[0].y, before[0].y);

    // XFORM, a drag inside the mask moves it; ESC on the pill puts it back.
    run.editor().button("XFORM")->activate();
    ASSERT_TRUE(run.editor().fullscreen());
    run.drag({450, 350}, {650, 450});
    EXPECT_NEAR(run.comp().get_points(0)[0].x, before[0].x + 200, 2.0f);
    run.editor().chrome_pill()->esc_button()->activate();
    EXPECT_FALSE(run.editor().fullscreen());
    EXPECT_EQ(run.comp().get_points(0)[0].x, before[0].x);
    EXPECT_EQ(run.comp().get_points(0)[0].y, before[0].y);

    // EDIT, the pad nudges the marked point; Back keeps it and leaves full screen only.
    run.editor().button("EDIT")->activate();
    ASSERT_TRUE(run.editor().fullscreen());
    Button* right = run.editor().button("\u25BA");
    right->button_down.emit();
    right->button_up.emit();
    EXPECT_EQ(run.comp().get_points(0)[0].x, before[0].x + RegionEditor::NUDGE_COARSE);
    run.tree.dispatch_input(InputEvent::back());
    EXPECT_TRUE(run.editor().active);
    EXPECT_FALSE(run.editor().fullscreen());
    EXPECT_EQ(run.comp().get_points(0)[0].x, before[0].x + RegionEditor::NUDGE_COARSE);

    // The guides: the outline's left edge (black outside the mask) is green on the output while open.
    const std::vector<Vec2> now = run.comp().get_points(0);
    const int ey = 500;
    const int ex = static_cast<int>(std::lround(now[0].x + (now[2].x - now[0].x) * (ey - now[0].y) / (now[2].y - now[0].y)));
    run.frame();
    run.frame();
    EXPECT_TRUE(guide_green(pix(read_back(run.app->output_world()), ex, ey)));
    // The finger's crosshair while it is down.
    run.touch(InputType::TOUCH_DOWN, {1500, 700});
    run.frame();
    EXPECT_TRUE(run.show().mask_editor()->guides().visible());
    const Image cross = read_back(run.app->output_world());
    EXPECT_GT(cross.pixel(1500, 100)[0], 200);  // white vertical line above the finger
    run.touch(InputType::TOUCH_UP, {1500, 700});

    // A draft holds at most MAX_POINTS points, refused beyond with a message; ESC drops the draft.
    run.editor().button("ADD")->activate();
    for (int i = 0; i <= RegionEditor::MAX_POINTS; ++i) {
        run.mouse(InputType::MOUSE_BUTTON, {900.0f + (i % 11) * 95, 100.0f + (i / 11) * 95}, true);
        run.mouse(InputType::MOUSE_BUTTON, {900.0f + (i % 11) * 95, 100.0f + (i / 11) * 95}, false);
    }
    EXPECT_EQ(run.editor().draft().size(), static_cast<std::size_t>(RegionEditor::MAX_POINTS));
    EXPECT_NE(run.editor().hint().find("AT MOST 64 POINTS"), std::string::npos) << run.editor().hint();
    run.editor().chrome_pill()->esc_button()->activate();
    EXPECT_FALSE(run.editor().drawing());
    EXPECT_TRUE(run.editor().draft().empty());
    EXPECT_EQ(run.comp().region_count(), 1);

    // DELETE asks first; Back answers the dialog (cancel) before it reaches the editor.
    run.editor().button("DELETE")->activate();
    EXPECT_EQ(run.editor().hint(), "TAP A MASK FIRST, THEN DELETE");
    run.tap({450, 350});
    ASSERT_EQ(run.editor().selected(), 0);
    run.editor().button("DELETE")->activate();
    J6Dialog* ask = J6Dialog::topmost(*run.app->ui_layer());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->title_label()->text(), "DELETE MASK");
    run.tree.dispatch_input(InputEvent::back());
    EXPECT_TRUE(ask->is_closing());
    EXPECT_TRUE(run.editor().active);
    EXPECT_EQ(run.comp().region_count(), 1);
    run.frame();

    // DONE (Back outside full screen): saved, closed, no guides on the output.
    run.tree.dispatch_input(InputEvent::back());
    EXPECT_FALSE(run.editor().active);
    run.frame();
    run.frame();
    EXPECT_FALSE(guide_green(pix(read_back(run.app->output_world()), ex, ey)));
    EXPECT_FALSE(run.show().mask_editor()->guides().visible());
    EXPECT_TRUE(fs::exists(data.path() / "regions.cfg"));
}

TEST_F(RegionEditorGl, ARegionsFileWithANonFiniteOrAbsurdPointIsRefusedAndKeptAsBad) {
    test::TempDir data;
    write_settings(data.path());
    const std::string text =
        "[raster_mask]\npath = \"\"\n"
        "[regions]\ncount = 3\nfollow_deck = false\n"
        "[region_0]\npoints = vec2s[(0.1, 0.1), (0.5, 0.1), (0.1, 0.5)]\n"
        "[region_1]\npoints = vec2s[(0.1, 0.1), (nan, 0.1), (0.1, 0.5)]\n"
        "[region_2]\npoints = vec2s[(0.1, 0.1), (1e38, 0.1), (0.1, 0.5)]\n";
    std::ofstream(data.path() / "regions.cfg") << text;
    ShowRun run(*gfx, data.path());
    ASSERT_TRUE(run.settled());
    EXPECT_EQ(run.comp().region_count(), 1);
    const fs::path bad = data.path() / "regions.cfg.bad";
    ASSERT_TRUE(fs::exists(bad));
    std::stringstream kept;
    kept << std::ifstream(bad).rdbuf();
    EXPECT_EQ(kept.str(), text);
    // The next save writes the mask that was taken, and the image mask's section survives it.
    run.show().nav().press(NavCellId::MSK);
    run.editor().save_now();
    std::stringstream now;
    now << std::ifstream(data.path() / "regions.cfg").rdbuf();
    EXPECT_NE(now.str().find("count = 1"), std::string::npos) << now.str();
    EXPECT_EQ(now.str().find("nan"), std::string::npos);
    EXPECT_NE(now.str().find("[raster_mask]"), std::string::npos);
}

}  // namespace
}  // namespace vxr

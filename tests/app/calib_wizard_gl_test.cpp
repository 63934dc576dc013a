// The camera calibration wizard in the running app, in process on a headless context with an injected
// clock: settings.cfg names the wall camera, the warp editor's CAM opens the wizard, AUTO projects its
// patterns through the output world onto the wall the camera watches, and the wizard sets the global
// warp. Its corners are compared with the wizard's own rule applied to the true pose and gravity. Poses
// the maths cannot solve end with the wizard's refusal and leave the warp as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/camera_engine.h"
#include "engine/quad_warp.h"
#include "mapping/calib/calib_wall.h"
#include "mapping/calib_pattern_layer.h"
#include "mapping/calib_wizard.h"
#include "mapping/warp_editor.h"
#include "platform/camera/virtual_wall.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/app/app_env.h"
#include "ui/j6_dialog.h"
#include "tests/native/presentation_fake.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

constexpr double CAM_W = 1920.0, CAM_H = 1080.0;  // the camera engine's picture, which the wizard reads

struct CalibRun {
    FakeClock fake;
    SystemClock system;
    bool on_wall_clock;
    Clock& clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    std::unique_ptr<ShowApp> app;
    test::FakePresentation* presentation = nullptr;
    std::vector<bool> closed;

    // `on_wall_clock`: frames as fast as the machine draws them, each a little over a display's refresh.
    CalibRun(GfxDevice& gfx, const fs::path& data, const WallPose& pose, bool with_presentation,
             bool wall_clock = false)
        : on_wall_clock(wall_clock), clock(wall_clock ? static_cast<Clock&>(system) : fake) {
        std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\ncamera_stand_in = \"wall\"\n";
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        ShowAppEnv env = test::app_env(gfx, tree, queue, loop, clock, data);
        env.wall_pose = pose;
        if (with_presentation) {
            env.presentation = [this] {
                auto p = std::make_unique<test::FakePresentation>();
                presentation = p.get();
                return p;
            };
        }
        app = ShowApp::build(env);
        frames(3);
        InputEvent tap;
        tap.type = InputType::MOUSE_BUTTON;
        tap.position = {640, 360};
        tap.button = MouseButton::LEFT;
        tap.pressed = true;
        tap.button_mask = BUTTON_MASK_LEFT;
        tree.dispatch_input(tap);
        tap.pressed = false;
        tree.dispatch_input(tap);
        for (int i = 0; i < 200 && show().splash(); ++i) frames(1);
        wizard().closed.connect([this](bool applied) { closed.push_back(applied); });
    }
    ~CalibRun() {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (on_wall_clock) std::this_thread::sleep_for(std::chrono::milliseconds(16));
            else fake.advance_usec(33'333);
            loop.tick();
        }
    }
    // Frames until `done`, at most `cap` of them (frame time, not wall time).
    bool frames_until(const std::function<bool()>& done, int cap) {
        for (int i = 0; i < cap; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    ShowController& show() { return app->controller(); }
    CalibEditor& wizard() { return *app->calibration().wizard(); }
    QuadWarp& warp() { return app->output_warp(); }

    // The warp editor (key W), then its CAM.
    void open_wizard() {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = 'w';
        e.pressed = true;
        tree.dispatch_input(e);
        e.pressed = false;
        tree.dispatch_input(e);
        app->editors().warp_editor()->bar_button(WarpEditor::Bar::CAM)->activate();
    }
    void press(CalibEditor::Btn b) {
        Button* btn = wizard().button(b);
        ASSERT_FALSE(btn->is_disabled()) << btn->text();
        btn->activate();
    }
    // AUTO from LIVE once the camera shows a picture; true when it ended (busy off). `cap`: frames.
    bool run_auto(int cap = 900) {
        frames_until([&] { return app->camera().is_running(); }, 120);
        frames(15);
        press(CalibEditor::Btn::AUTO);
        // AUTO waits 6.75 s at best, 13.75 s at worst, then the arrival and the check.
        return frames_until([&] { return !wizard().busy(); }, cap);
    }
    Vec2 window_of_camera(Vec2d cam) {
        return app->ui_layer()->to_window(wizard().global_position() + wizard().to_screen(cam));
    }
    void mouse(InputType type, Vec2 at, bool pressed, std::uint8_t mask) {
        InputEvent e;
        e.type = type;
        e.position = {at.x, at.y};
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.button_mask = mask;
        tree.dispatch_input(e);
    }
};

// The warp corners the wizard's own rule gives for the true pose: the true output -> camera map, the wall
// from two true level lines and the true gravity, its largest output-aspect rectangle.
std::vector<Vec2d> true_corners(const WallPose& pose, MainQueue& queue, const Clock& clock) {
    VirtualWall truth(queue, clock, pose, nullptr);
    const double s = CAM_W / pose.width;
    std::array<double, 9> m = truth.output_to_camera_matrix();
    for (int i = 0; i < 6; ++i) m[static_cast<std::size_t>(i)] *= s;  // frame px -> the engine's picture
    const CalibHomography out_to_cam = CalibHomography::from_matrix(m);
    const std::optional<CalibHomography> cam_to_out = out_to_cam.inverse();
    auto cam = [&](WallV3 w) {
        const WallV2 p = truth.project(w);
        return Vec2d{p.x * s, p.y * s};
    };
    const double z = pose.wall_z;
    const std::vector<Vec2d> level = {cam({-0.4, -0.5, z}), cam({0.9, -0.5, z}), cam({-0.4, 0.2, z}),
                                      cam({0.9, 0.2, z})};
    std::optional<CalibWall> wall =
        CalibWall::solve(level, {}, Vec3d{truth.down_in_camera().x, truth.down_in_camera().y, truth.down_in_camera().z}, {CAM_W, CAM_H}, CalibWall::focal_for({CAM_W, CAM_H}));
    if (!wall) return {};
    const std::vector<Vec2d> surface = wall->surface(out_to_cam, {1920.0, 1080.0});
    return calib::surface_to_corners(cam_to_out, surface);
}

double corner_error(const QuadWarp& warp, const std::vector<Vec2d>& truth) {
    double worst = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec2 c = warp.corners()[i];
        worst = std::max(worst, std::hypot(c.x - truth[i].x, c.y - truth[i].y));
    }
    return worst;
}

}  // namespace

class CalibWizardGl : public test::GlTest {};

// AUTO to its last step at one pose, DONE, and the warp's corners against the truth: each pose within
// 1.0 output px (so the median over the poses is too).
// With `warp_file_blocked` the warp slots' file cannot be written when the keystone is kept: the line says so.
static void expect_squared(GfxDevice& gfx, const WallPose& pose, bool wall_clock = false,
                           bool warp_file_blocked = false) {
    test::TempDir data;
    CalibRun run(gfx, data.path(), pose, true, wall_clock);
    ASSERT_NE(run.presentation, nullptr);
    run.presentation->texture_output_ready.emit(1920, 1080);
    run.open_wizard();
    ASSERT_TRUE(run.wizard().active());
    EXPECT_FALSE(run.wizard().dry_run);
    EXPECT_FALSE(run.app->editors().warp_editor()->active());
    EXPECT_EQ(run.show().deck_source().source(), ClipSource::CAMERA);
    // On the wall clock frames come at the machine's pace: the cap only ends a run that never finishes.
    ASSERT_TRUE(run.run_auto(wall_clock ? 40'000 : 900));
    EXPECT_EQ(run.wizard().step(), CalibEditor::Step::SURFACE) << run.wizard().note();
    EXPECT_TRUE(run.wizard().wall_square()) << run.wizard().hint()->text();
    EXPECT_TRUE(run.wizard().applied());
    EXPECT_EQ(run.wizard().hint()->text().rfind("SQUARE ON THE WALL", 0), 0u) << run.wizard().hint()->text();
    EXPECT_EQ(run.wizard().verdict().rfind("CHECK", 0), 0u) << run.wizard().verdict();
    // SURFACE gives the deck its clips back, so the picture is seen through the new warp.
    EXPECT_EQ(run.show().deck_source().source(), ClipSource::VIDEO);
    EXPECT_FALSE(run.app->calibration().pattern()->visible());

    run.press(CalibEditor::Btn::DONE);
    EXPECT_FALSE(run.wizard().active());
    ASSERT_EQ(run.closed, std::vector<bool>{true});
    EXPECT_TRUE(run.app->editors().warp_editor()->active());
    // The keystone is offered to the warp editor's current slot, and kept there when accepted.
    J6Dialog* keep = J6Dialog::topmost(*run.app->ui_layer());
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->title_label()->text(), "KEEP THIS KEYSTONE");
    EXPECT_EQ(keep->accept_button()->text(), "SAVE SLOT 1");
    const std::filesystem::path warp_file = data.path() / "warp.cfg";
    if (warp_file_blocked) {
        std::filesystem::remove(warp_file);
        std::filesystem::create_directory(warp_file);
    }
    keep->accept_button()->pressed.emit();
    if (warp_file_blocked) {
        EXPECT_EQ(run.show().status().text(), "COULD NOT SAVE THE KEYSTONE TO SLOT 1");
        return;
    }
    EXPECT_EQ(run.show().status().text(), "KEYSTONE SAVED TO SLOT 1");
    SectionedConfigFile slots;
    ASSERT_TRUE(slots.load((data.path() / "warp.cfg").string()).ok());
    EXPECT_NEAR(slots.get_vec2_array("slot_1", "corners", {}).at(0).x * 1920.0, run.warp().corners()[0].x, 0.5);

    const std::vector<Vec2d> truth = true_corners(pose, run.queue, run.clock);
    ASSERT_EQ(truth.size(), 4u);
    const double error = corner_error(run.warp(), truth);
    std::printf("[calib test] %s: corner error %.3f output px\n", pose.name.c_str(), error);
    EXPECT_LE(error, 1.0) << "output px";

    SectionedConfigFile cfg;
    ASSERT_TRUE(cfg.load((data.path() / "calibration.cfg").string()).ok());
    EXPECT_EQ(cfg.get_vec2_array("calibration", "markers_cam", {}).size(), 4u);
    EXPECT_EQ(cfg.get_vec2("calibration", "cam_size", {}), (Vec2d{CAM_W, CAM_H}));
}

TEST_F(CalibWizardGl, AutoSquaresThePictureOnTheWallSeenHeadOn) { expect_squared(*gfx, WallPose::frontal()); }

TEST_F(CalibWizardGl, AKeystoneWhoseSlotCannotBeWrittenSaysItWasNotSaved) {
    expect_squared(*gfx, WallPose::frontal(), false, true);
}

TEST_F(CalibWizardGl, AutoSquaresThePictureOnTheWallSeen30DegreesFromTheSide) { expect_squared(*gfx, WallPose::yaw30()); }

TEST_F(CalibWizardGl, AutoSquaresAKeystonedPictureSeenByARolledCamera) {
    expect_squared(*gfx, WallPose::keystone_roll());
}

// On the wall clock, with a camera whose frames come later than the wizard's three tries of a disc: each
// disc is read from a frame taken after it was on the output, never from the one before.
TEST_F(CalibWizardGl, AutoOnTheWallClockWithASlowCameraTakesEachDiscFromItsOwnFrame) {
    WallPose slow = WallPose::frontal();
    slow.name = "slow camera, wall clock";
    slow.lag_sec = 1.2;
    expect_squared(*gfx, slow, true);
}

// AUTO on a pose whose pattern the fit cannot use: the wizard's refusal, and the warp as it was.
static void expect_refused(GfxDevice& gfx, const WallPose& pose) {
    test::TempDir data;
    CalibRun run(gfx, data.path(), pose, true);
    run.warp().set_corner(0, {40.0f, 30.0f});
    const WarpState before = run.warp().capture_state();
    run.open_wizard();
    ASSERT_TRUE(run.wizard().active());
    EXPECT_TRUE(run.wizard().dry_run) << "no texture output runs";
    ASSERT_TRUE(run.run_auto());
    EXPECT_EQ(run.wizard().step(), CalibEditor::Step::MARKERS);
    EXPECT_EQ(run.wizard().note().rfind("AUTO FAILED \u2014 ONLY ", 0), 0u) << run.wizard().note();
    EXPECT_FALSE(run.wizard().applied());
    EXPECT_EQ(run.warp().capture_state().corners, before.corners);
    run.press(CalibEditor::Btn::DONE);
    EXPECT_EQ(run.closed, std::vector<bool>{false});
    EXPECT_EQ(run.warp().capture_state().corners, before.corners);
    EXPECT_EQ(run.show().deck_source().source(), ClipSource::VIDEO);
}

TEST_F(CalibWizardGl, APanelHidingHalfThePatternEndsWithTheWizardsRefusal) {
    WallPose hidden = WallPose::frontal();
    hidden.name = "half hidden";
    hidden.panel = true;
    hidden.panel_z = 2.0;
    hidden.panel_x = {-3.0, 0.25};
    hidden.panel_y = {-3.0, 3.0};
    expect_refused(*gfx, hidden);
}

TEST_F(CalibWizardGl, ABlackFrameEndsWithTheWizardsRefusal) {
    WallPose black = WallPose::frontal();
    black.name = "black";
    black.lens_cap = true;
    expect_refused(*gfx, black);
}

TEST_F(CalibWizardGl, WithoutGravityTheWallCannotBeSquaredAndEscKeepsThePreviousWarp) {
    WallPose pose = WallPose::frontal();
    pose.gravity = false;
    test::TempDir data;
    CalibRun run(*gfx, data.path(), pose, false);
    run.warp().set_corner(2, {1800.0f, 1000.0f});
    const WarpState before = run.warp().capture_state();
    run.open_wizard();
    ASSERT_TRUE(run.wizard().active());
    // A camera failure aborts the wizard; the error's RETRY opens it again.
    run.app->camera().camera_failed.emit("the camera went away");
    EXPECT_FALSE(run.wizard().active());
    EXPECT_EQ(run.closed, std::vector<bool>{false});
    J6Dialog* failed = J6Dialog::topmost(*run.app->ui_layer());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->title_label()->text(), "CAMERA UNAVAILABLE");
    failed->accept_button()->pressed.emit();
    ASSERT_TRUE(run.wizard().active());
    run.closed.clear();
    // While the wizard shows its camera, the settings keep the source from before it.
    ASSERT_EQ(run.show().deck_source().source(), ClipSource::CAMERA);
    run.show().settings().flush_now();
    SectionedConfigFile saved;
    ASSERT_TRUE(saved.load((data.path() / "settings.cfg").string()).ok());
    EXPECT_EQ(saved.get_int("deck", "source", -1), 0);
    ASSERT_TRUE(run.run_auto());
    // Placed square as the phone sees it, without the check (no projector link).
    ASSERT_EQ(run.wizard().step(), CalibEditor::Step::SURFACE) << run.wizard().note();
    EXPECT_FALSE(run.wizard().wall_square());
    EXPECT_EQ(run.wizard().wall_reason(), "NO GRAVITY READING");
    EXPECT_EQ(run.wizard().verdict(), "");
    const std::string hint = run.wizard().hint()->text();
    EXPECT_EQ(hint.rfind("NO PROJECTOR LINK \u00B7 AUTO 9/9 \u00B7 SQUARE AS SEEN FROM THE PHONE ONLY \u00B7 NO GRAVITY READING", 0), 0u)
        << hint;

    // A surface corner dragged with the mouse moves the warp's corner with it.
    const Vec2d tl = run.wizard().surface()[0];
    const Vec2 corner_before = run.warp().corners()[0];
    const Vec2 from = run.window_of_camera(tl), to = run.window_of_camera(tl + Vec2d{40.0, 25.0});
    run.mouse(InputType::MOUSE_BUTTON, from, true, BUTTON_MASK_LEFT);
    run.mouse(InputType::MOUSE_MOTION, (from + to) * 0.5f, false, BUTTON_MASK_LEFT);
    EXPECT_TRUE(run.wizard().loupe_centre().has_value()) << "the magnifier shows while a point is held";
    run.mouse(InputType::MOUSE_MOTION, to, false, BUTTON_MASK_LEFT);
    run.mouse(InputType::MOUSE_BUTTON, to, false, 0);
    run.frames(1);
    EXPECT_NEAR(run.wizard().surface()[0].x, tl.x + 40.0, 1.5);
    EXPECT_NEAR(run.wizard().surface()[0].y, tl.y + 25.0, 1.5);
    EXPECT_GT(run.warp().corners()[0].x, corner_before.x + 10.0f);
    EXPECT_GT(run.warp().corners()[0].y, corner_before.y + 10.0f);
    EXPECT_EQ(run.wizard().hint()->text(),
              "NO PROJECTOR LINK \u00B7 THE PICTURE IS ON THE WALL \u2014 DRAG A CORNER TO ADJUST \u2014 DONE KEEPS IT");

    // WALL: the wizard's refusal, and the manual lines it offers instead.
    EXPECT_EQ(run.wizard().button(CalibEditor::Btn::AUTO)->text(), "WALL");
    run.press(CalibEditor::Btn::AUTO);
    EXPECT_EQ(run.wizard().step(), CalibEditor::Step::WALL);
    EXPECT_EQ(run.wizard().note(),
              "NO GRAVITY READING (WAS THE PHONE UPRIGHT?) \u2014 LEVEL 1 OF 2: TAP 2 POINTS, FAR APART, ON A LINE THAT "
              "IS LEVEL ON THE WALL");
    EXPECT_TRUE(run.wizard().button(CalibEditor::Btn::NEXT)->is_disabled()) << "SENSOR needs gravity";

    run.press(CalibEditor::Btn::ESC);
    EXPECT_EQ(run.closed, std::vector<bool>{false});
    EXPECT_EQ(run.warp().capture_state().corners, before.corners);
    EXPECT_TRUE(run.app->editors().warp_editor()->active());
}

}  // namespace vxr

namespace vxr {

// The wizard watches the projector through texture output, so CAM refuses in any other display mode as
// the display row shows it now, not as the settings file read it at start-up.
TEST_F(CalibWizardGl, CamRefusesOutsideTextureOutputAndOpensOnceTheDisplayIsBackOnIt) {
    test::TempDir data;
    CalibRun run(*gfx, data.path(), WallPose::frontal(), true);
    run.show().display().cycle_display_mode();  // DUAL·PLAYER
    run.open_wizard();
    EXPECT_FALSE(run.wizard().active());
    EXPECT_EQ(run.show().status().text(), "CAMERA KEYSTONE NEEDS DISPLAY: DUAL\u00B7TEX");
    run.show().display().cycle_display_mode();  // MIRROR
    run.show().display().cycle_display_mode();  // DUAL·TEX
    run.app->editors().warp_editor()->bar_button(WarpEditor::Bar::CAM)->activate();
    EXPECT_TRUE(run.wizard().active());
}

}  // namespace vxr

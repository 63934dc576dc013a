// The warp editor on one region of a real region compositor: content mode (a mouse drag moves the
// picture, the wheel zooms, the pad scales, FIT steps, typed numbers), ESC putting everything back, and
// the held arrow's repeat timing. The region editor that opens it in the app is another concern's.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/quad_warp.h"
#include "engine/region_compositor.h"
#include "mapping/warp_editor.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/support/gl_fixture.h"
#include "ui/j6_editor_chrome.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

class WarpContentGl : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        world = std::make_unique<RenderTarget>(gfx->graph(), "mask_world", 1920, 1080);
        comp = std::make_unique<RegionCompositor>(*gfx, RegionClipSourceFactory{}, nullptr, world.get());
        comp->set_output_size({1920, 1080});
        comp->setup({{"Off", "", false, false}});
        region = comp->add_region({{200, 200}, {1000, 200}, {1000, 800}, {200, 800}});
        ui = tree.root().make_child<UiRoot>();
        tree.set_input_handler(ui);
        ui->set_window_size(1920, 1080);
        editor = ui->make<WarpEditor>((dir.path() / "warp.cfg").string());
        editor->output_size_provider = [] { return Vec2{1920, 1080}; };
        quad.fill_rect({1920, 1080});
        editor->setup(quad);
        editor->target_region(*comp, region);
        editor->set_active(true);
        ui->update_layout();
    }
    void TearDown() override {
        tree.set_input_handler(nullptr);
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        comp.reset();
        world.reset();
        GlTest::TearDown();
    }
    void mouse(InputType type, Vec2 at, bool pressed, std::uint8_t mask, std::uint8_t mods = 0) {
        InputEvent e;
        e.type = type;
        e.position = {at.x, at.y};
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.button_mask = mask;
        e.modifiers = mods;
        tree.dispatch_input(e);
    }
    void drag(Vec2 a, Vec2 b) {
        mouse(InputType::MOUSE_BUTTON, a, true, BUTTON_MASK_LEFT);
        mouse(InputType::MOUSE_MOTION, (a + b) * 0.5f, false, BUTTON_MASK_LEFT);
        mouse(InputType::MOUSE_MOTION, b, false, BUTTON_MASK_LEFT);
        mouse(InputType::MOUSE_BUTTON, b, false, 0);
    }
    void press(WarpEditor::Bar b) { editor->bar_button(b)->activate(); }
    void nudge(WarpEditor::Pad p) {
        editor->pad_button(p)->button_down.emit();
        editor->pad_button(p)->button_up.emit();
    }

    test::TempDir dir;
    SceneTree tree;
    UiRoot* ui = nullptr;
    QuadWarp quad;
    std::unique_ptr<RenderTarget> world;
    std::unique_ptr<RegionCompositor> comp;
    WarpEditor* editor = nullptr;
    int region = -1;
};

TEST_F(WarpContentGl, ContentModeMovesZoomsScalesAndFitsThePictureAndEscPutsItBack) {
    const Rect2 d = comp->warp_domain(region);
    ASSERT_GT(d.w, 0);
    const auto quad_rebuilds = quad.rebuild_count();
    EXPECT_FALSE(editor->bar_button(WarpEditor::Bar::SLOT)->is_visible());
    ASSERT_TRUE(editor->bar_button(WarpEditor::Bar::CONTENT)->is_visible());
    press(WarpEditor::Bar::CONTENT);
    ASSERT_TRUE(editor->content_mode());
    EXPECT_FALSE(editor->bar_button(WarpEditor::Bar::MODE)->is_visible());

    // One finger (the mouse) drags the picture by output px.
    drag({600, 500}, {700, 550});
    EXPECT_NEAR(comp->get_content_offset(region).x, 100 / d.w, 1e-4);
    EXPECT_NEAR(comp->get_content_offset(region).y, 50 / d.h, 1e-4);
    EXPECT_EQ(quad.rebuild_count(), quad_rebuilds) << "content edits touch no warp";

    // The wheel stands in for a pinch.
    const Vec2 s0 = comp->get_content_scale(region);
    InputEvent wheel;
    wheel.type = InputType::MOUSE_WHEEL;
    wheel.position = {600, 500};
    wheel.wheel = {0, 1};
    tree.dispatch_input(wheel);
    EXPECT_NE(comp->get_content_scale(region).x, s0.x);
    EXPECT_FLOAT_EQ(comp->get_content_scale(region).x / s0.x, comp->get_content_scale(region).y / s0.y);

    // The SCALE pad, fine: one press of the up arrow multiplies the height's scale by 1 + 1 / height.
    editor->pad_button(WarpEditor::Pad::CENTRE)->activate();
    ASSERT_EQ(editor->pad_target(), WarpEditor::PadTarget::SCALE);
    editor->pad_button(WarpEditor::Pad::STEP)->activate();
    const Vec2 s1 = comp->get_content_scale(region);
    nudge(WarpEditor::Pad::UP);
    EXPECT_NEAR(comp->get_content_scale(region).y, s1.y * (1 + 1 / d.h), 1e-5);
    EXPECT_FLOAT_EQ(comp->get_content_scale(region).x, s1.x);

    // FIT: FILL is not in the cycle (MANUAL), then FULL_FRAME, which RESET keeps.
    comp->set_content_fit(region, static_cast<int>(ContentFit::FILL));
    press(WarpEditor::Bar::FIT);
    EXPECT_EQ(comp->get_content_fit(region), ContentFit::MANUAL);
    press(WarpEditor::Bar::FIT);
    EXPECT_EQ(comp->get_content_fit(region), ContentFit::FULL_FRAME);
    EXPECT_EQ(editor->bar_button(WarpEditor::Bar::FIT)->text(), "FRAME");
    press(WarpEditor::Bar::RESET);
    EXPECT_EQ(comp->get_content_fit(region), ContentFit::FULL_FRAME);
    EXPECT_FLOAT_EQ(comp->get_content_scale(region).x, 1.0f);

    // Typed numbers: all seven fields apply; text that is no number counts as 0; "inf" is refused.
    press(WarpEditor::Bar::NUM);
    ASSERT_TRUE(editor->content_panel()->is_visible());
    editor->content_field(0)->set_text("80");
    editor->content_field(2)->set_text("abc");  // scale 0 %, clamped by the compositor to 25 %
    editor->content_field(4)->set_text("90");
    editor->content_field(0)->text_submitted.emit("80");
    EXPECT_NEAR(comp->get_content_offset(region).x, 80 / d.w, 1e-4);
    EXPECT_FLOAT_EQ(comp->get_content_scale(region).x, RegionCompositor::SCALE_MIN);
    EXPECT_NEAR(comp->get_content_rotation(region), M_PI / 2, 1e-5);
    editor->content_field(1)->set_text("inf");
    editor->content_field(1)->text_submitted.emit("inf");
    EXPECT_NEAR(comp->get_content_offset(region).y, 0.0, 1e-6) << "a non-finite value reached the picture";
    EXPECT_EQ(editor->content_field(1)->text(), "0.0");

    // Back closes the panel only; ESC puts the picture and the warp back as they were when it opened.
    editor->handle_back();
    EXPECT_TRUE(editor->active());
    EXPECT_FALSE(editor->content_panel()->is_visible());
    int closed = 0;
    editor->closed.connect([&] { ++closed; });
    editor->chrome()->esc_button()->activate();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(editor->active());
    EXPECT_EQ(comp->get_content_offset(region).x, 0.0f);
    EXPECT_EQ(comp->get_content_fit(region), ContentFit::MANUAL);
    EXPECT_EQ(comp->get_content_rotation(region), 0.0f);
}

TEST_F(WarpContentGl, SurfaceModeOnARegionDragsItsCornerAndAHeldArrowRepeatsOnTime) {
    WarpSurface* s = comp->get_warp(region);
    ASSERT_NE(s, nullptr);
    const auto quad_rebuilds = quad.rebuild_count();
    const Vec2 tl = s->control_point(0);
    drag(tl, tl + Vec2{40, 30});
    EXPECT_NEAR(s->control_point(0).x, tl.x + 40, 0.5);
    EXPECT_NEAR(s->control_point(0).y, tl.y + 30, 0.5);
    EXPECT_EQ(editor->selected(), 0);

    // Held right arrow: one nudge at press, one at 0.4 s, then every 0.06 s.
    const float x0 = s->control_point(0).x;
    editor->pad_button(WarpEditor::Pad::RIGHT)->button_down.emit();
    EXPECT_NEAR(s->control_point(0).x, x0 + 10, 1e-3);
    tree.process(0.39);
    EXPECT_NEAR(s->control_point(0).x, x0 + 10, 1e-3);
    tree.process(0.02);
    EXPECT_NEAR(s->control_point(0).x, x0 + 20, 1e-3);
    tree.process(0.13);  // a slow frame runs both nudges it owes
    EXPECT_NEAR(s->control_point(0).x, x0 + 40, 1e-3);
    editor->pad_button(WarpEditor::Pad::RIGHT)->button_up.emit();
    tree.process(1.0);
    EXPECT_NEAR(s->control_point(0).x, x0 + 40, 1e-3);

    // Typed corners: text that is no number counts as 0; a position far beyond the output is refused.
    press(WarpEditor::Bar::NUM);
    ASSERT_TRUE(editor->corner_panel()->is_visible());
    const Vec2 tr = s->control_point(1);
    editor->corner_field(2, 0)->set_text("abc");
    editor->corner_field(2, 1)->set_text("1e38");
    editor->corner_field(2, 1)->text_submitted.emit("1e38");
    EXPECT_EQ(s->control_point(1).x, tr.x);
    EXPECT_EQ(s->control_point(1).y, tr.y);
    EXPECT_EQ(editor->hint()->text(), "NOT A USABLE POSITION");
    editor->corner_field(2, 0)->set_text("1500");
    editor->corner_field(2, 1)->set_text("xyz");
    editor->corner_field(2, 0)->text_submitted.emit("1500");
    EXPECT_NEAR(s->control_point(1).x, 1500, 1e-3);
    EXPECT_NEAR(s->control_point(1).y, 0, 1e-3);
    EXPECT_EQ(editor->selected(), 1);

    // DONE keeps the change; the region's warp is its own (the output warp never moved).
    editor->handle_back();  // closes the panel
    editor->chrome()->done_button()->activate();
    EXPECT_NEAR(s->control_point(0).x, x0 + 40, 1e-3);
    EXPECT_EQ(quad.rebuild_count(), quad_rebuilds);
}

TEST_F(WarpContentGl, TwoFingersDragTwoPointsAtOnceOnARegion) {
    WarpSurface* s = comp->get_warp(region);
    const Vec2 tl = s->control_point(0), br = s->control_point(3);
    auto touch = [&](InputType t, int finger, Vec2 at) {
        InputEvent e;
        e.type = t;
        e.finger = finger;
        e.position = {at.x, at.y};
        tree.dispatch_input(e);
    };
    touch(InputType::TOUCH_DOWN, 0, tl);
    touch(InputType::TOUCH_DOWN, 1, br);
    touch(InputType::TOUCH_MOVE, 0, tl + Vec2{20, 10});
    touch(InputType::TOUCH_MOVE, 1, br + Vec2{-30, -40});
    EXPECT_EQ(editor->grab_count(), 2);
    touch(InputType::TOUCH_UP, 0, tl + Vec2{20, 10});
    touch(InputType::TOUCH_UP, 1, br + Vec2{-30, -40});
    EXPECT_NEAR(s->control_point(0).x, tl.x + 20, 0.5);
    EXPECT_NEAR(s->control_point(3).y, br.y - 40, 0.5);
    EXPECT_EQ(editor->grab_count(), 0);
    EXPECT_EQ(comp->get_content_scale(region).x, 1.0f) << "two fingers pinched outside content mode";
}

// The output warp's editor: density wraps, the selected corner survives a mode change, and ESC after a
// LOAD puts back the warp the editor was opened with.
TEST_F(WarpContentGl, GlobalWarpDensityModeAndEscAfterALoad) {
    editor->set_active(false);
    editor->target_global(quad);
    editor->set_active(true);
    ASSERT_FALSE(quad.mesh_mode());
    EXPECT_TRUE(editor->bar_button(WarpEditor::Bar::SLOT)->is_visible());
    int states = 0;
    editor->state_changed.connect([&] { ++states; });
    editor->select_point(1);  // TR
    press(WarpEditor::Bar::DENSITY);
    EXPECT_TRUE(quad.mesh_mode());
    EXPECT_EQ(quad.grid_cols(), 4);
    EXPECT_EQ(editor->selected(), 3) << "TR is index cols - 1 of the mesh";
    for (int n = 5; n <= 8; ++n) press(WarpEditor::Bar::DENSITY);
    EXPECT_EQ(quad.grid_cols(), 8);
    press(WarpEditor::Bar::DENSITY);
    EXPECT_EQ(quad.grid_cols(), 2);
    editor->select_point(0);
    press(WarpEditor::Bar::MODE);
    EXPECT_FALSE(quad.mesh_mode());
    EXPECT_EQ(editor->selected(), 0);

    // A saved slot with a moved corner, loaded; ESC goes back to the warp of the opening.
    const WarpState opened = quad.capture_state();
    editor->set_active(false);
    quad.set_corner(2, {1500, 900});
    editor->save_slot(4);
    quad.restore_state(opened);
    editor->set_active(true);
    ASSERT_TRUE(editor->load_slot(4));
    EXPECT_EQ(quad.corners()[2].x, 1500.0f);
    const int before = states;
    editor->chrome()->esc_button()->activate();
    EXPECT_EQ(quad.corners()[2].x, 1920.0f);
    EXPECT_GT(states, before);
    EXPECT_FALSE(editor->load_slot(5));
}

}  // namespace
}  // namespace vxr

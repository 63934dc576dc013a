// The LED panel in the in-process app on a headless context, its port injected and a stand-in panel on
// loopback: switched on by its row or by the settings file, the app sends whole 64 x 64 frames at the set
// rate of frame time; LIFE sends the Life source's target pixel for pixel and runs it only while shown;
// a new address re-opens the running output toward it, and the old address hears nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/show_app.h"
#include "controller/outputs/led_panel.h"
#include "controller/show_controller.h"
#include "engine/life_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "tests/app/app_env.h"
#include "tests/net/ddp/panel_listener.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

constexpr std::int64_t FRAME_USEC = 16'667;  // frames at 60 per second of frame time

struct LedApp : test::GlTest {
    test::TempDir data;
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop{clock, queue, tree};
    test::PanelListener panel;
    std::unique_ptr<ShowApp> app;

    void start(const std::string& ddp) {
        ASSERT_TRUE(panel.ok());
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n[ddp]\n" << ddp;
        loop.set_render([this] { gfx->graph().render_frame(); });
        ShowAppEnv env = test::app_env(*gfx, tree, queue, loop, clock, data.path());
        env.ddp_port = panel.port();
        env.ddp_bind_ip = "127.0.0.1";
        app = ShowApp::build(env);
        ASSERT_NE(app, nullptr);
        ASSERT_NE(led(), nullptr);
    }
    void TearDown() override {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        test::GlTest::TearDown();
    }
    LedPanel* led() { return app->controller().led_panel(); }
    // `n` frames of frame time, the panel's datagrams taken after each.
    void frames(int n, test::PanelListener* other = nullptr) {
        for (int i = 0; i < n; ++i) {
            clock.advance_usec(FRAME_USEC);
            loop.tick();
            panel.drain();
            if (other) other->drain();
        }
        panel.drain(100);
        if (other) other->drain(100);
    }
};

TEST_F(LedApp, TheRowSwitchesThePanelOnAndFramesComeAtTheSetRateFromTheChosenSource) {
    start("enabled = false\ntarget_ip = \"127.0.0.1\"\nsend_fps = 15.0\n");
    frames(30);
    EXPECT_TRUE(panel.frames.empty());  // off: nothing is sent
    EXPECT_EQ(panel.queries, 0);

    led()->enabled_toggle()->set_pressed(true);
    frames(120);  // two seconds
    EXPECT_GE(panel.frames.size(), 29u);
    EXPECT_LE(panel.frames.size(), 31u);
    for (const auto& f : panel.frames) EXPECT_EQ(f.size(), DdpOutput::FRAME_BYTES);
    EXPECT_GE(panel.queries, 1);  // the panel's status is asked for

    // LIFE: the Life source runs and its target is sent as it is.
    LifeSource& life = *led()->life();
    EXPECT_FALSE(life.running());
    led()->source_button()->pressed.emit();
    EXPECT_TRUE(life.running());
    panel.frames.clear();
    frames(8);
    ASSERT_FALSE(panel.frames.empty());
    EXPECT_EQ(panel.frames.back(), DdpOutput::panel_bytes(life.read_pixels(), false, false));

    // Faster, through the slider's steppers.
    SliderRow* rate = led()->send_rate_slider();
    for (int i = 0; i < 20 && led()->send_fps() < 30.0; ++i) rate->step(+1);
    const double fps = led()->send_fps();
    panel.frames.clear();
    frames(120);
    EXPECT_NEAR(static_cast<double>(panel.frames.size()), 2.0 * fps, 1.0);

    // DECK again: the Life source stops and keeps its picture.
    led()->source_button()->pressed.emit();
    EXPECT_FALSE(life.running());
    const auto draws = life.draw_count();
    frames(10);
    EXPECT_EQ(life.draw_count(), draws);
}

TEST_F(LedApp, TheSettingsFileSwitchesItOnAndANewAddressReopensTheOutputTowardIt) {
    start("enabled = true\ntarget_ip = \"127.0.0.1\"\nsend_fps = 30.0\n");
    test::PanelListener moved("127.0.0.2", panel.port());  // the panel at its new address, same port
    ASSERT_TRUE(moved.ok());
    frames(30);
    EXPECT_GE(panel.frames.size(), 14u);
    ASSERT_EQ(panel.senders.size(), 1u);

    led()->ip_button()->pressed.emit();
    J6Dialog* d = led()->dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->field()->text(), "127.0.0.1");
    d->field()->set_text("127.0.0.2");
    d->accept_button()->pressed.emit();
    EXPECT_EQ(app->controller().status().text(), "LED PANEL: 127.0.0.2");
    const std::size_t before = panel.frames.size();
    frames(30, &moved);
    EXPECT_EQ(panel.frames.size(), before);  // the old address hears nothing more
    EXPECT_GE(moved.frames.size(), 14u);
    for (const auto& f : moved.frames) EXPECT_EQ(f.size(), DdpOutput::FRAME_BYTES);
    // One socket sends there, the one now open.
    EXPECT_EQ(moved.senders, std::set<std::uint16_t>{led()->output()->local_port()});
}

}  // namespace
}  // namespace vxr

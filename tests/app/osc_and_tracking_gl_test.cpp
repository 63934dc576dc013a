// The in-process app on its real sockets and stand-ins: liblo's oscsend drives the tempo, the switching
// mode and the crossfader through the app's own UDP port and oscdump hears the "/vxr/out/..." state; the
// replay stand-in named in [tracking] tracks three people into the Crowd effect; with no stand-in an
// enabled tracker says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "analysis/sound/beat_clock.h"
#include "app/show_app.h"
#include "controller/kit/effect_table.h"
#include "controller/show_controller.h"
#include "engine/shader_slot.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/app_env.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// Two distinct free ports (both held while they are found).
std::pair<std::uint16_t, std::uint16_t> free_udp_ports() {
    UdpSocket a, b;
    a.open("127.0.0.1", 0);
    b.open("127.0.0.1", 0);
    return {a.local_port(), b.local_port()};
}

struct AppRun : test::GlTest {
    test::TempDir data;
    FakeClock clock;
    MainQueue queue;
    SceneTree tree;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<ShowApp> app;

    void boot(const std::string& settings) {
        std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n" << settings;
        loop = std::make_unique<FrameLoop>(clock, queue, tree);
        loop->set_render([this] { gfx->graph().render_frame(); });
        ShowAppEnv env = test::app_env(*gfx, tree, queue, *loop, clock, data.path());
        env.osc_bind_ip = "127.0.0.1";
        app = ShowApp::build(env);
        ASSERT_NE(app, nullptr);
    }
    void tick() {
        clock.advance_usec(33'333);
        loop->tick();
    }
    bool run_until(const std::function<bool()>& done, const std::function<void()>& also = {}) {
        return test::step_until(
            [&] {
                tick();
                if (also) also();
            },
            done, std::chrono::milliseconds(5), 30.0);
    }
    ShowController& show() { return app->controller(); }
    // The app and the tree's nodes go while the GL device they draw with is still there.
    void TearDown() override {
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
        test::GlTest::TearDown();
    }
};

TEST_F(AppRun, OscsendDrivesTempoModeAndCrossfaderAndOscdumpHearsTheState) {
    if (!test::has_program("oscsend") || !test::has_program("oscdump")) GTEST_SKIP() << "liblo-tools not installed";
    const auto [in_port, out_port] = free_udp_ports();
    test::ChildProcess dump({"oscdump", "-L", std::to_string(out_port)});
    ASSERT_TRUE(dump.started());
    boot("[osc]\nport = " + std::to_string(in_port) + "\nout_enabled = true\nout_targets = \"127.0.0.1:" +
         std::to_string(out_port) + "\"\n");
    ASSERT_NE(show().osc().input(), nullptr);
    ASSERT_TRUE(show().osc().input()->is_listening());

    const std::string port = std::to_string(in_port);
    ASSERT_EQ(test::run_program({"oscsend", "127.0.0.1", port, "/vxr/bpm", "f", "128"}), 0);
    ASSERT_EQ(test::run_program({"oscsend", "127.0.0.1", port, "/vxr/mode", "s", "Random"}), 0);
    ASSERT_EQ(test::run_program({"oscsend", "127.0.0.1", port, "/vxr/xfade", "f", "0.25"}), 0);
    EXPECT_TRUE(run_until([&] {
        return show().beat_clock().bpm == 128.0 && show().mode() == SwitchMode::RANDOM &&
               show().crossfader().value() == 0.25;
    }));

    std::vector<std::string> lines;
    auto heard = [&](const std::string& s) {
        for (const auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(run_until(
        [&] {
            return heard("/vxr/out/bpm f 128.000000") && heard("/vxr/out/mode s \"random\"") &&
                   heard("/vxr/out/xfade f 0.250000");
        },
        [&] {
            for (auto& l : dump.lines(5)) lines.push_back(l);
        }));
}

// A port another program holds: the performer reads that OSC control is dead on the status line.
TEST_F(AppRun, AnOscPortThatCannotBeBoundSaysSoOnTheStatusLine) {
    UdpSocket holder;
    ASSERT_TRUE(holder.open("127.0.0.1", 0));
    const std::string port = std::to_string(holder.local_port());
    boot("[osc]\nport = " + port + "\n");
    tick();
    tick();
    ASSERT_NE(show().osc().input(), nullptr);
    EXPECT_FALSE(show().osc().input()->is_listening());
    EXPECT_EQ(show().status().text(), "OSC PORT " + port + " REFUSED \u2014 OSC CONTROL DEAD");
}

TEST_F(AppRun, TheReplayStandInTracksThreePeopleIntoTheCrowdEffect) {
    // Three confident people from the first record on, a new frame every 50 ms.
    {
        std::ofstream f(data.path() / "tracking_replay.txt");
        for (int i = 0; i < 40; ++i) {
            const int t = i * 50;
            f << t << "|F|" << (i + 1) << "|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n";
            f << t << "|C|3|0.2|0.2|0.1|0.9|0.5|0.5|0.2|0.9|0.8|0.7|0.1|0.9\n";
        }
    }
    boot("[tracking]\nstand_in = \"replay\"\nenabled = true\ncrowd_spike = true\ncrowd_slots = 4\n");
    show().effects().set_effect(effect_index("Crowd"));
    Material* m = app->effect_stage().get_shader_material().get();
    ASSERT_NE(m, nullptr);
    auto weights = [&] {
        auto v = m->uniform("crowd");
        if (!v || !std::holds_alternative<std::vector<float>>(*v)) return 0.0f;
        const auto& a = std::get<std::vector<float>>(*v);
        float w = 0;
        for (std::size_t i = 3; i < a.size(); i += 4) w += a[i];
        return w;
    };
    EXPECT_TRUE(run_until([&] { return weights() == 3.0f; }));
    auto n = m->uniform("crowd_n");
    ASSERT_TRUE(n);
    EXPECT_EQ(std::get<int>(*n), 4);
    EXPECT_EQ(show().tracking().head_readout().substr(0, 7), "CROWD 3");
    // Off again from its row: the lanes' states and the tracker's addresses leave the OSC state.
    show().tracking_rows().tracking_button()->pressed.emit();
    EXPECT_TRUE(run_until([&] { return weights() == 0.0f; }));
}

TEST_F(AppRun, WithoutAStandInAnEnabledTrackerSaysThereIsNoPlugin) {
    boot("[tracking]\nstand_in = \"none\"\nenabled = true\n");
    EXPECT_EQ(show().status().text(), "TRACKING: NO PLUGIN (DESKTOP?)");
    EXPECT_EQ(show().tracking_rows().tracking_button()->text(), "TRACKING: OFF");
}

}  // namespace
}  // namespace vxr

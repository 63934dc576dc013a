// The video link inside the show, with its nodes on loopback: a test peer (its own beacon and control
// channel) is heard, pulled and stopped through the VIDEO LINK rows; stream requests are honoured only for
// listed peers; the tripwire stops an older-generation sender; a follower takes the main's beat; switching
// the link off returns lane B to its clips. And the follower's correction table.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/tracking/tracking_engine.h"
#include "controller/link/link_follower.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "native/tracking_fake.h"
#include "native/video_link_fake.h"
#include "net/link/video_datagram.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "ui/sequence_strip.h"
#include "tests/ui/deck_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

struct FakeLayer : LinkLayer {
    std::shared_ptr<Texture> tex;
    bool shown = false;
    double alpha = 1.0;
    void set_texture(std::shared_ptr<Texture> t) override { tex = std::move(t); }
    void set_visible(bool v) override { shown = v; }
    bool visible() const override { return shown; }
    void set_opacity(double o) override { alpha = o; }
    double opacity() const override { return alpha; }
};

struct FakeExternal : ExternalTexture {
    unsigned gl_name() const override { return 5; }
    int width() const override { return 16; }
    int height() const override { return 9; }
    void resize(int, int) override {}
};

// Loopback and free ports for every socket; no component unless the test gives one.
struct TestLinkEnv : LinkEnv {
    FakeClock& clk;
    LinkPorts p;
    VideoLink* comp = nullptr;
    ImageStreamTarget stream;
    std::vector<FakeLayer*> layers;
    explicit TestLinkEnv(FakeClock& c) : clk(c) {
        p.bind_ip = "127.0.0.1";
        p.beacon = p.ctrl = p.video = p.h264 = 0;
        p.beacon_destinations = {};
    }
    Clock& clock() override { return clk; }
    const LinkPorts& ports() const override { return p; }
    VideoLink* component() override { return comp; }
    ExternalTextureFactory texture_factory() override {
        return [](int, int) { return std::make_unique<FakeExternal>(); };
    }
    std::shared_ptr<Texture> external_texture(unsigned) override { return nullptr; }
    StreamTarget& stream_target() override { return stream; }
    std::unique_ptr<LinkLayer> make_layer(const std::string&) override {
        auto l = std::make_unique<FakeLayer>();
        layers.push_back(l.get());
        return l;
    }
    bool upload(Texture&, const Image&) override { return true; }
    void show_stamp(bool, const std::string&) override {}
    std::string device_name() const override { return "testbox"; }
};

// A phone on the other end: its beacon and control channel, on loopback.
struct Peer {
    LinkBeacon beacon;
    LinkControl control;
    std::vector<std::string> got;  // "start 1 4851", "stop 1", "beat 128"
    Peer(FakeClock& clock, const std::string& name, const std::string& role, const std::string& codec = "jpeg")
        : beacon(clock, LinkBeaconOptions{"127.0.0.1", 0, {}, {}}), control(clock, "127.0.0.1") {
        control.set_peer_lookup([](const std::string&) { return true; });
        EXPECT_EQ(control.listen(0), NetError::OK);
        beacon.configure(name, role, 0, control.local_port(), codec);
        control.stream_requested.connect([this](int s, std::string, int port, double, double, std::string c, std::string) {
            got.push_back("start " + std::to_string(s) + " " + std::to_string(port) + " " + c);
        });
        control.stream_stopped.connect([this](int s, std::string) { got.push_back("stop " + std::to_string(s)); });
        control.seq_received.connect([this](std::string lane, std::string op, int slot, bool on, std::string at) {
            got.push_back("seq " + lane + " " + op + " " + (op == "slot" ? std::to_string(slot) : on ? "on" : "off") +
                          " " + at);
        });
        control.beat_received.connect([this](double bpm, int, int, double) {
            got.push_back("beat " + std::to_string(static_cast<int>(bpm)));
        });
    }
    void process(double dt) {
        beacon.process(dt);
        control.process(dt);
    }
    bool has(const std::string& prefix) const {
        for (const auto& g : got)
            if (g.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

struct LinkShowNet : test::ShowRig {
    test::FakeLaneBMaker lane_b_maker{graph};
    TestLinkEnv env{clock};
    FakeVideoLink comp;  // given to env by the tests that want one
    LogCapture log;
    std::vector<Peer*> peers;
    // A scripted tracker for the tests that give the show one (`with_tracking`).
    std::unique_ptr<FakeTracking> tracker_owned = std::make_unique<FakeTracking>();
    FakeTracking* tracker = tracker_owned.get();
    TrackingEnv tracking_env;
    bool with_tracking = false;

    LinkShowNet() { host.device = "testbox"; }
    ~LinkShowNet() override { drop(); }

    void make(const std::string& settings) {
        std::ofstream(dir.path() / "settings.cfg") << settings;
        ShowContext c = context();
        c.lane_b_maker = Optional<LaneBMaker>(lane_b_maker);
        ShowLaterParts later;
        later.link.link.fill(env);
        if (with_tracking) {
            tracking_env.make_component = [this](TrackingStandIn) {
                return DesktopTracking(std::move(tracker_owned), nullptr);
            };
            later.tracking.tracking.fill(tracking_env);
        }
        show = tree.root().make_child<ShowController>(std::move(c), later);
    }
    LinkShow& link() { return *show->link(); }
    // Beacons both ways once the link is built (its beacon port is only known then).
    void join(Peer& p) {
        peers.push_back(&p);
        p.beacon.set_destinations({{"127.0.0.1", link().nodes().beacon->listen_port()}});
        link().nodes().beacon->set_destinations({{"127.0.0.1", p.beacon.listen_port()}});
    }
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
        for (Peer* p : peers) p->process(dt);
    }
    template <typename F>
    bool until(F done, double cap_sec = 30.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap_sec);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (const auto& r : link().rows().shown()) out.push_back(r.caption);
        return out;
    }
    // The first "Layer alpha" slider among the peer rows; null when none is shown.
    static SliderRow* find_slider(Control* c) {
        if (auto* r = dynamic_cast<SliderRow*>(c)) return r;
        for (Control* k : c->child_controls())
            if (SliderRow* r = find_slider(k)) return r;
        return nullptr;
    }
    SliderRow* layer_alpha() { return link().rows().peer_box() ? find_slider(link().rows().peer_box()) : nullptr; }
    Button* button(const std::string& caption) {
        for (const auto& r : link().rows().shown())
            for (Button* b : r.buttons)
                if (b->text() == caption) return b;
        return nullptr;
    }
};

TEST_F(LinkShowNet, RowsFollowTheLinkAndACameraPeerIsPulledStoppedAndPulledAgain) {
    make("[link]\nenabled = false\n");
    ASSERT_NE(show->link(), nullptr);
    EXPECT_FALSE(link().built());
    ASSERT_TRUE(link().rows().built());
    auto note = [&] {
        VBox* box = link().rows().peer_box();
        return box && box->child_count() == 1 && link().rows().shown().empty();
    };
    EXPECT_TRUE(note());
    // The toggle, as a finger presses it.
    link().rows().enabled_toggle()->activate();
    ASSERT_TRUE(link().built());
    EXPECT_TRUE(note());  // "NO PEERS"
    EXPECT_EQ(show->status().text(), "VIDEO LINK: ON");

    Peer cam(clock, "Kamera", "cam");
    join(cam);
    // Heard: the row, and at once a pull of its camera (stream 1) to the receiver's port.
    ASSERT_TRUE(until([&] { return cam.has("start 1"); })) << log.text();
    EXPECT_EQ(captions(), (std::vector<std::string>{"KAMERA (CAM)"}));
    ASSERT_NE(button("CAM"), nullptr);
    ASSERT_NE(button("DECK"), nullptr);
    EXPECT_EQ(cam.got[0], "start 1 " + std::to_string(link().nodes().peer_rx->source().local_port()) + " jpeg");
    EXPECT_EQ(link().nodes().peer.name, "Kamera");

    // Lane B showing that peer: row B of the performance strip asks the peer to load the arrangement into
    // its own lane A at its next bar, and fader P sets the peer's layer.
    show->lane_b().set_armed(true);
    show->lane_b().set_source(static_cast<int>(LaneBSource::NET));
    EXPECT_FALSE(link().nodes().peer_rx->layer().visible());  // lane B shows it instead
    std::filesystem::create_directories(std::filesystem::path(show->sequencer().slot_path(3)).parent_path());
    std::ofstream(show->sequencer().slot_path(3)) << "[sequence]\nlabel = \"x\"\n";
    show->perf().on_perf_slot(1, 3);
    ASSERT_TRUE(until([&] { return cam.has("seq a slot 3 bar"); })) << log.text();
    EXPECT_TRUE(show->seq_queue().pending().empty());  // nothing queued here
    // The sequencer strip on lane B (the clip grid opened, as a finger reaches it): AUTO and LOAD go to that
    // peer too, and nothing changes here.
    show->deck_views().toggle();
    show->sequencer().on_strip_lane_selected(1);
    show->sequencer().on_seq_auto_toggled(true);
    show->sequencer().on_seq_load_slot(2);
    ASSERT_TRUE(until([&] { return cam.has("seq a auto on bar") && cam.has("seq a slot 2 bar"); }));
    EXPECT_FALSE(show->sequencer().lane(LaneIndex::B).auto_advance);
    // Both said on the strip's own flash line, where the performer is looking.
    ASSERT_NE(show->deck_views().strip(), nullptr);
    EXPECT_EQ(show->deck_views().strip()->flash_label()->text(), "\u2192 PEER SLOT 2 @ BAR");
    EXPECT_NE(show->status().text(), "\u2192 PEER SLOT 2 @ BAR");
    show->perf().on_perf_level(0, 0.4, true);
    EXPECT_DOUBLE_EQ(link().alpha_for_peer("Kamera"), 0.4);
    EXPECT_DOUBLE_EQ(env.layers.at(0)->opacity(), 0.4);
    show->lane_b().set_source(static_cast<int>(LaneBSource::CLIP));

    // STOP: the peer is told, and no tick pulls it again.
    button("STOP")->activate();
    ASSERT_TRUE(until([&] { return cam.has("stop 1"); }));
    EXPECT_EQ(show->status().text(), "LINK STOP: KAMERA");
    cam.got.clear();
    for (int i = 0; i < 60 * 7; ++i) frame();  // two pull ticks
    EXPECT_FALSE(cam.has("start"));
    // The auto-pull toggle switched off and on lets the next tick pull again.
    link().rows().auto_pull_toggle()->activate();
    link().rows().auto_pull_toggle()->activate();
    ASSERT_TRUE(until([&] { return cam.has("start 1"); }));

    // Off: the column says so.
    link().rows().enabled_toggle()->activate();
    EXPECT_FALSE(link().built());
    EXPECT_TRUE(note());
}

TEST_F(LinkShowNet, LeavingPerformanceModeRebuildsThePeerRowsWithTheLevelsSetMeanwhile) {
    make("[link]\nenabled = true\n");
    Peer cam(clock, "Kamera", "cam");
    join(cam);
    ASSERT_TRUE(until([&] { return cam.has("start 1"); }));  // pulled: fader P names it
    ASSERT_NE(layer_alpha(), nullptr);
    const double before = layer_alpha()->slider()->value();
    show->perf().enter();
    show->perf().on_perf_level(0, 0.25, true);
    ASSERT_DOUBLE_EQ(link().alpha_for_peer("Kamera"), 0.25);
    ASSERT_NE(before, 0.25);
    show->perf().exit();
    ASSERT_NE(layer_alpha(), nullptr);
    EXPECT_DOUBLE_EQ(layer_alpha()->slider()->value(), 0.25);
}

TEST_F(LinkShowNet, AStreamRequestIsHonouredOnlyForAPeerTheBeaconAnnounced) {
    make("[link]\nenabled = true\nrole = \"cam\"\n");
    ASSERT_TRUE(link().built());
    Peer main(clock, "Stage", "main");
    peers.push_back(&main);  // stepped, but its beacon is not heard yet
    const int ctrl = link().nodes().control->local_port();
    main.control.request_stream("127.0.0.1", ctrl, 0, "", 40000, 24.0, 0.75, "jpeg");
    for (int i = 0; i < 30; ++i) frame();
    until([&] { return main.control.outgoing_count() == 0; }, 5.0);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(link().nodes().sender->is_active());

    join(main);
    ASSERT_TRUE(until([&] { return link().nodes().beacon->has_peer_ip("127.0.0.1"); }));
    main.control.request_stream("127.0.0.1", ctrl, 1, "", 40000, 24.0, 0.75, "jpeg");
    ASSERT_TRUE(until([&] { return link().nodes().sender->is_active(); }));
    EXPECT_EQ(link().nodes().sender->target_ips(), (std::vector<std::string>{"127.0.0.1"}));
    EXPECT_TRUE(link().sends_camera());  // stream 1 runs the camera
    EXPECT_TRUE(camera.running);
    // The status bar's link line shows the sending within a second.
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_TRUE(show->status_bar().link_shown());
    EXPECT_EQ(show->status_bar().link_text().rfind("LINK TX ", 0), 0u) << show->status_bar().link_text();
    // The main's beat reaches the follower's clock.
    main.control.send_beat("127.0.0.1", ctrl, 128.0, 8, 2, 0.3);
    ASSERT_TRUE(until([&] { return link().follower().received() >= 1; }));
    EXPECT_DOUBLE_EQ(beat.bpm, 128.0);
    // Its stop ends the stream and lets the camera go.
    main.control.send_stop("127.0.0.1", ctrl, 1);
    ASSERT_TRUE(until([&] { return !link().nodes().sender->is_active(); }));
    EXPECT_FALSE(link().sends_camera());
    EXPECT_FALSE(camera.running);
}

TEST_F(LinkShowNet, AStreamOneRequestBesideARunningTrackerSendsTheTrackersCameraAndGivesItBack) {
    with_tracking = true;
    make("[link]\nenabled = true\nrole = \"cam\"\n");
    ASSERT_TRUE(link().built());
    show->tracking().set_enabled(true);
    tracker->tracking_started.emit(TRACKING_MODE_LANDMARK);
    ASSERT_TRUE(show->tracking().running());
    ASSERT_FALSE(camera.running);
    Peer main(clock, "Stage", "main");
    join(main);
    ASSERT_TRUE(until([&] { return link().nodes().beacon->has_peer_ip("127.0.0.1"); }));
    const int ctrl = link().nodes().control->local_port();
    main.control.request_stream("127.0.0.1", ctrl, 1, "", 40000, 24.0, 0.75, "jpeg");
    ASSERT_TRUE(until([&] { return link().nodes().sender->is_active(); }));
    // The tracker holds the lens: its camera picture goes out, the deck's camera engine stays off.
    EXPECT_TRUE(link().sends_camera());
    EXPECT_FALSE(camera.running);
    EXPECT_TRUE(show->tracking().camera_source()->is_running());
    // The stop gives the tracker's camera back and tracking goes on.
    main.control.send_stop("127.0.0.1", ctrl, 1);
    ASSERT_TRUE(until([&] { return !link().nodes().sender->is_active(); }));
    EXPECT_FALSE(link().sends_camera());
    EXPECT_FALSE(show->tracking().camera_source()->is_running());
    EXPECT_FALSE(camera.running);
    EXPECT_TRUE(show->tracking().running());
}

TEST_F(LinkShowNet, AStreamStopsWhenThePeerThatAskedForItExpires) {
    make("[link]\nenabled = true\nrole = \"cam\"\n");
    ASSERT_TRUE(link().built());
    Peer main(clock, "Stage", "main");
    join(main);
    ASSERT_TRUE(until([&] { return link().nodes().beacon->has_peer_ip("127.0.0.1"); }));
    main.control.request_stream("127.0.0.1", link().nodes().control->local_port(), 1, "", 40000, 24.0, 0.75, "jpeg");
    ASSERT_TRUE(until([&] { return link().nodes().sender->is_active(); }));
    // The main is killed: no beacon, no stop.
    peers.clear();
    ASSERT_TRUE(until([&] { return !link().nodes().beacon->has_peer_ip("127.0.0.1"); }));
    EXPECT_FALSE(link().nodes().sender->is_active());
    EXPECT_FALSE(camera.running);
}

TEST_F(LinkShowNet, TheTripwireStopsAnOlderSenderAndAutomaticPullsSkipIt) {
    comp.receiving["tcp"] = true;
    env.comp = &comp;
    make("[link]\nenabled = true\ncodec = \"h264\"\n");
    ASSERT_TRUE(link().built());
    ASSERT_NE(link().nodes().tripwire, nullptr);
    Peer cam(clock, "Old", "cam");
    join(cam);
    ASSERT_TRUE(until([&] { return cam.has("start 1"); }));
    EXPECT_NE(cam.got[0].find("h264"), std::string::npos);
    // A JPEG datagram on the H.264 port from that peer.
    UdpSocket s;
    ASSERT_TRUE(s.open("127.0.0.1", 0));
    auto grams = build_video_datagrams(reinterpret_cast<const std::uint8_t*>("\xFF\xD8jpeg"), 6, 1, 1);
    ASSERT_FALSE(grams.empty());
    s.send_to({"127.0.0.1", link().nodes().tripwire->local_port()}, grams[0]);
    ASSERT_TRUE(until([&] { return cam.has("stop 1"); }));
    EXPECT_TRUE(link().nodes().peer.ip.empty());
    EXPECT_TRUE(link().nodes().pre_m2.count("127.0.0.1"));
    cam.got.clear();
    for (int i = 0; i < 60 * 4; ++i) frame();
    EXPECT_FALSE(cam.has("start"));
}

TEST_F(LinkShowNet, SwitchingTheLinkOffReturnsLaneBToItsClips) {
    make("[link]\nenabled = true\n");
    ASSERT_TRUE(link().built());
    show->lane_b().set_armed(true);
    show->lane_b().set_source(static_cast<int>(LaneBSource::NET));
    ASSERT_EQ(show->lane_b().source(), LaneBSource::NET);
    link().set_enabled(false);
    EXPECT_EQ(show->lane_b().source(), LaneBSource::CLIP);
    EXPECT_EQ(show->status().text(), "VIDEO LINK: OFF");
    EXPECT_TRUE(log.contains("torn down"));
    // NET is refused while the link is off.
    show->lane_b().set_source(static_cast<int>(LaneBSource::NET));
    EXPECT_EQ(show->lane_b().source(), LaneBSource::CLIP);
}

TEST_F(LinkShowNet, AMainSetForH264WithoutTheComponentReceivesJpegAndBindsNoTripwire) {
    make("[link]\nenabled = true\ncodec = \"h264\"\nname = \"\"\n");
    ASSERT_TRUE(link().built());
    EXPECT_EQ(link().nodes().peer_rx->codec(), "jpeg");
    EXPECT_TRUE(link().nodes().peer_listening());
    EXPECT_EQ(link().nodes().tripwire, nullptr);
    const std::string beacon = link().nodes().beacon->beacon_text();
    EXPECT_EQ(beacon.rfind("VXR1|testbox|main|jpeg|", 0), 0u) << beacon;  // the device's name when none is set
    // A cam phone has no receiver and announces none.
    link().cycle_role();
    ASSERT_TRUE(link().built());
    EXPECT_EQ(link().nodes().peer_rx, nullptr);
    EXPECT_EQ(link().nodes().beacon->beacon_text().rfind("VXR1|testbox|cam|jpeg|0|", 0), 0u);
    EXPECT_EQ(show->status().text(), "LINK ROLE: CAM");
}

TEST(LinkBeatFollower, MedianSlewAndSnapAtOneHundredTwentyBpm) {
    FakeClock clock;
    struct Case {
        std::vector<double> errors_ms;
        LinkBeatFollower::Step last;
        double median_ms;
    };
    // Bar 2 s, half a beat 0.25 s.
    const std::vector<Case> cases = {
        {{30, -10, 25}, LinkBeatFollower::Step::NUDGE, 25},
        {{310, 290, 300}, LinkBeatFollower::Step::SNAP, 300},
        {{10, -5, 15}, LinkBeatFollower::Step::HOLD, 10},
        {{1900, 1900, 1900}, LinkBeatFollower::Step::NUDGE, -100},  // +1.9 s wraps to -0.1 s
    };
    for (const Case& c : cases) {
        BeatClock beat(clock);
        beat.set_bpm(120.0);
        LinkBeatFollower f(beat);
        LinkBeatFollower::Outcome o;
        for (std::size_t i = 0; i < c.errors_ms.size(); ++i) {
            // The main's phase is the local one minus the error.
            o = f.on_beat(120.0, beat.phase - c.errors_ms[i] / 1000.0 / 2.0);
            if (i < 2) {
                EXPECT_EQ(o.step, LinkBeatFollower::Step::COLLECT);
            }
        }
        EXPECT_EQ(o.step, c.last) << c.median_ms;
        EXPECT_NEAR(o.median_sec * 1000.0, c.median_ms, 1e-6);
        if (c.last == LinkBeatFollower::Step::SNAP) {
            EXPECT_TRUE(f.errors().empty());
        }
        if (c.last == LinkBeatFollower::Step::NUDGE) {
            EXPECT_EQ(f.errors().size(), 3u);  // a nudge keeps them
        }
    }
    // A tempo under 40 is not taken, its phase is still followed; a number that is not finite is dropped.
    BeatClock beat(clock);
    LinkBeatFollower f(beat);
    f.on_beat(20.0, 0.5);
    EXPECT_DOUBLE_EQ(beat.bpm, 120.0);
    EXPECT_EQ(f.errors().size(), 1u);
    f.on_beat(std::nan(""), 0.5);
    EXPECT_EQ(f.received(), 1);
}

}  // namespace
}  // namespace vxr

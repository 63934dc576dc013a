#include "net/link/link_beacon.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/os/log.h"

namespace vxr {
namespace {

// Runs frames until `done` holds (datagrams on loopback arrive at once; the wait only guards slow runs).
template <typename F>
bool frames_until(F done, std::initializer_list<LinkBeacon*> nodes) {
    for (int i = 0; i < 200; ++i) {
        for (auto* n : nodes) n->process(0.016);
        if (done()) return true;
        ::poll(nullptr, 0, 5);
    }
    return false;
}

LinkBeaconOptions loopback(int listen_port = 0) {
    LinkBeaconOptions o;
    o.bind_ip = "127.0.0.1";
    o.listen_port = listen_port;
    o.destinations = {};
    return o;
}

struct Recorder {
    std::vector<std::string> events;
    void attach(LinkBeacon& b) {
        b.peer_appeared.connect([this](std::string n) { events.push_back("appeared " + n); });
        b.peer_lost.connect([this](std::string n) { events.push_back("lost " + n); });
        b.peers_changed.connect([this] { events.push_back("changed"); });
    }
};

TEST(LinkBeacon, TwoNodesOnDifferentPortsFindEachOther) {
    FakeClock clock;
    LinkBeacon a(clock, loopback()), b(clock, loopback());
    a.configure("stage", "main", 4851, 4850);
    b.configure("cam1", "cam", 0, 4860, "h264");
    ASSERT_TRUE(a.is_bound() && b.is_bound());
    // Each announces to the other and to itself: its own beacon must not be listed.
    a.set_destinations({{"127.0.0.1", b.listen_port()}, {"127.0.0.1", a.listen_port()}});
    b.set_destinations({{"127.0.0.1", a.listen_port()}, {"127.0.0.1", b.listen_port()}});
    clock.advance_sec(1.0);  // the next beacon goes out on the one-second timer
    ASSERT_TRUE(frames_until([&] { return a.get_peers().size() == 1 && b.get_peers().size() == 1; }, {&a, &b}));
    auto cam = a.get_peer("cam1");
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->ip, "127.0.0.1");
    EXPECT_EQ(cam->role, "cam");
    EXPECT_EQ(cam->codec, "h264");
    EXPECT_EQ(cam->video_port, 0);
    EXPECT_EQ(cam->ctrl_port, 4860);
    EXPECT_EQ(b.get_peer("stage")->video_port, 4851);
    EXPECT_FALSE(a.get_peer("stage"));
    EXPECT_FALSE(a.get_peer("nobody"));
}

struct BeaconFixture : ::testing::Test {
    FakeClock clock;
    std::unique_ptr<LinkBeacon> node;
    UdpSocket from1, from2;  // two loopback sources: 127.0.0.1 and 127.0.0.2
    Recorder rec;
    void make(LinkBeaconOptions o = loopback()) {
        node = std::make_unique<LinkBeacon>(clock, std::move(o));
        node->configure("stage", "main", 4851, 4850);
        rec.attach(*node);
    }
    void SetUp() override {
        ASSERT_TRUE(from1.open("127.0.0.1", 0));
        ASSERT_TRUE(from2.open("127.0.0.2", 0));
        make();
    }
    void send(UdpSocket& s, const std::string& text) {
        ASSERT_TRUE(s.send_to({"127.0.0.1", node->listen_port()},
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        // Loopback delivers at once; a frame or two takes it in.
        for (int i = 0; i < 3; ++i) node->process(0.016);
    }
};

TEST_F(BeaconFixture, AcceptsWellFormedBeaconsOnly) {
    struct Case {
        std::string text;
        bool listed;
    } cases[] = {
        {"VXR1|lf|main|jpeg|4851|4850\n", true},       // trailing line feed trimmed
        {"VXR1|zero|cam|jpeg|0|4850", true},           // no receiver
        {"VXR1|td1|td|srt|4860|4850", true},           // listed as sent
        {"VXR1|odd|dj|vp9|4851|4850", true},           // role and codec are not validated
        {"VXR1|a|b|main|jpeg|4851|4850", false},       // seven fields: a name holding "|"
        {"VXR2|magic|main|jpeg|4851|4850", false},
        {"VXR1||main|jpeg|4851|4850", false},          // empty name
        {"VXR1|   |main|jpeg|4851|4850", false},       // empty once trimmed
        {"VXR1|stage|main|jpeg|4851|4850", false},     // our own name
        {"VXR1|hex|main|jpeg|0x10|4850", false},
        {"VXR1|sign|main|jpeg|+5|4850", false},
        {"VXR1|neg|main|jpeg|4851|-1", false},
        {"VXR1|big|main|jpeg|99999|4850", false},
        {"VXR1|blank|main|jpeg| 5|4850", false},
        {"VXR1|esc\x1b[2J|main|jpeg|4851|4850", false},  // control bytes are never listed
        {std::string("VXR1|nul\0x|main|jpeg|4851|4850", 30), false},
        {"VXR1|" + std::string(600, 'n') + "|main|jpeg|4851|4850", false},  // longer than any beacon
        {"VXR1|five|main|jpeg|4851", false},
    };
    std::size_t listed = 0;
    for (const auto& c : cases) {
        send(from1, c.text);
        if (c.listed) ++listed;
        EXPECT_EQ(node->get_peers().size(), listed) << c.text.substr(0, 40);
    }
    auto lf = node->get_peer("lf");
    ASSERT_TRUE(lf);
    EXPECT_EQ(lf->ctrl_port, 4850);
    EXPECT_EQ(node->get_peer("td1")->codec, "srt");
}

TEST_F(BeaconFixture, KnownNameUpdatesItsRecordAndSignalsOnlyRealChanges) {
    send(from1, "VXR1|cam1|cam|jpeg|4851|4850");
    EXPECT_EQ(rec.events, (std::vector<std::string>{"appeared cam1", "changed"}));
    send(from1, "VXR1|cam1|cam|jpeg|4851|4850");
    EXPECT_EQ(rec.events.size(), 2u);  // the same announcement: no signal
    clock.advance_sec(5.5);  // the first address has fallen silent: the name may move
    send(from2, "VXR1|cam1|cam|jpeg|4851|4850");
    EXPECT_EQ(rec.events, (std::vector<std::string>{"appeared cam1", "changed", "changed"}));
    EXPECT_EQ(node->get_peer("cam1")->ip, "127.0.0.2");
    EXPECT_TRUE(node->has_peer_ip("127.0.0.2"));
    EXPECT_FALSE(node->has_peer_ip("127.0.0.1"));
}

TEST_F(BeaconFixture, NamesakeBeacon) {
    LogCapture log;
    send(from1, "VXR1|cam1|cam|jpeg|4851|4850");
    rec.events.clear();
    // Another host announces the same name while the first is still heard: nothing moves.
    for (int s = 0; s < 8; ++s) {
        clock.advance_sec(1.0);
        send(from1, "VXR1|cam1|cam|jpeg|4851|4850");
        send(from2, "VXR1|cam1|cam|h264|4853|4850");
        EXPECT_EQ(node->get_peer("cam1")->ip, "127.0.0.1");
    }
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(node->get_peer("cam1")->codec, "jpeg");
    EXPECT_FALSE(node->has_peer_ip("127.0.0.2"));
    const std::string said = "[LinkBeacon] 'cam1' is also announced from 127.0.0.2; keeping 127.0.0.1 while it is heard";
    const std::string text = log.text();
    const auto first = text.find(said);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(said, first + 1), std::string::npos);  // said once

    // The first falls silent past expiry: the newcomer takes the name.
    for (int s = 0; s < 7; ++s) {
        clock.advance_sec(1.0);
        send(from2, "VXR1|cam1|cam|h264|4853|4850");
    }
    ASSERT_TRUE(node->get_peer("cam1"));
    EXPECT_EQ(node->get_peer("cam1")->ip, "127.0.0.2");
    EXPECT_FALSE(node->has_peer_ip("127.0.0.1"));
}

TEST_F(BeaconFixture, SilentPeersExpireBetweenFiveAndSixSecondsInFirstHeardOrder) {
    send(from1, "VXR1|b|cam|jpeg|4851|4850");
    send(from1, "VXR1|a|cam|jpeg|4851|4850");
    send(from1, "VXR1|c|cam|jpeg|4851|4850");
    std::vector<std::string> order;
    for (const auto& p : node->get_peers()) order.push_back(p.name);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));  // first heard, not sorted

    clock.advance_sec(2.0);
    send(from1, "VXR1|c|cam|jpeg|4851|4850");  // c stays fresh
    rec.events.clear();
    clock.advance_sec(3.0);  // a and b silent for exactly 5000 ms: kept
    node->process(0.016);
    EXPECT_EQ(node->get_peers().size(), 3u);
    clock.advance_usec(1000);
    node->process(0.016);  // the timer is not due yet (it ran at the 5 s mark)
    EXPECT_EQ(node->get_peers().size(), 3u);
    clock.advance_sec(1.0);
    node->process(0.016);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"lost b", "lost a", "changed"}));
    ASSERT_EQ(node->get_peers().size(), 1u);

    send(from1, "VXR1|b|cam|jpeg|4851|4850");  // a return counts from its return
    order.clear();
    for (const auto& p : node->get_peers()) order.push_back(p.name);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b"}));
}

TEST_F(BeaconFixture, TheTableIsBoundedAgainstFloods) {
    LogCapture log;
    for (std::size_t i = 0; i < LinkBeacon::MAX_PEERS + 10; ++i) send(from1, "VXR1|n" + std::to_string(i) + "|cam|jpeg|1|2");
    EXPECT_EQ(node->get_peers().size(), LinkBeacon::MAX_PEERS);
    EXPECT_TRUE(log.contains("[LinkBeacon] peer table full (64) — ignoring new peer 'n64'"));
    EXPECT_FALSE(log.contains("n65"));  // said once
}

TEST_F(BeaconFixture, SourcesOffTheLocalNetworksAreNotListed) {
    auto o = loopback();
    o.accept_source = [](const std::string& ip) { return ip == "127.0.0.1"; };
    make(std::move(o));
    send(from2, "VXR1|far|cam|jpeg|4851|4850");
    EXPECT_TRUE(node->get_peers().empty());
    send(from1, "VXR1|near|cam|jpeg|4851|4850");
    EXPECT_EQ(node->get_peers().size(), 1u);
}

TEST(LinkBeacon, BusyPortIsRetriedEverySecondWhileAnnouncingGoesOn) {
    FakeClock clock;
    UdpSocket blocker, watcher;
    ASSERT_TRUE(blocker.open("127.0.0.1", 0));
    ASSERT_TRUE(watcher.open("127.0.0.1", 0));
    auto o = loopback(blocker.local_port());
    o.destinations = {{"127.0.0.1", watcher.local_port()}};
    LogCapture log;
    LinkBeacon b(clock, o);
    b.configure(" stage|left\n", "dj", 4851, 4850, "");
    EXPECT_TRUE(log.contains("[LinkBeacon] unknown role 'dj' (expected one of main, cam, td)"));
    EXPECT_TRUE(log.contains("[LinkBeacon] could not bind UDP " + std::to_string(blocker.local_port()) + " (98)"));
    EXPECT_FALSE(b.is_bound());
    auto d = watcher.receive();
    ASSERT_TRUE(d);  // announced at once all the same, with the cleaned name and the default codec
    EXPECT_EQ(std::string(d->bytes.begin(), d->bytes.end()), "VXR1|stage_left|dj|jpeg|4851|4850");

    blocker.close();
    clock.advance_sec(1.0);
    b.process(0.016);
    EXPECT_TRUE(b.is_bound());
    EXPECT_TRUE(log.contains("bound after retry — discovery restored"));
    EXPECT_TRUE(watcher.receive().has_value());  // the second beacon
}

TEST(LinkBeacon, EmptyNameStartsNothing) {
    FakeClock clock;
    LogCapture log;
    LinkBeacon b(clock, loopback());
    b.configure(" \r\n ", "main", 4851, 4850);
    EXPECT_EQ(log.text(), "[LinkBeacon] configure() with empty name — beacon not started\n");
    EXPECT_FALSE(b.is_configured());
    EXPECT_FALSE(b.is_bound());
}

TEST_F(BeaconFixture, AHandlerMayFreeTheBeaconWhileItExpiresPeers) {
    send(from1, "VXR1|a|cam|jpeg|4851|4850");
    send(from1, "VXR1|b|cam|jpeg|4851|4850");
    int lost = 0;
    node->peer_lost.connect([&](std::string) {
        ++lost;
        node.reset();
    });
    LinkBeacon* raw = node.get();
    clock.advance_sec(7.0);
    raw->process(0.016);  // must not touch the freed table
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(node);
}

}  // namespace
}  // namespace vxr

#include "net/osc/osc_input.h"
#include "net/osc/osc_output.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/os/log.h"

namespace vxr {
namespace {

bool wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 2000) > 0;
}

struct Received {
    std::string address;
    std::vector<OscArg> args;
};

struct OscInputFixture : ::testing::Test {
    FakeClock clock;
    OscInput input{clock, "127.0.0.1"};
    UdpSocket sender;
    std::vector<Received> got;
    void SetUp() override {
        ASSERT_EQ(input.listen(0), NetError::OK);
        ASSERT_TRUE(sender.open("127.0.0.1", 0));
        input.message.connect([this](std::string a, std::vector<OscArg> args) { got.push_back({a, args}); });
    }
    void send(const OscBytes& b) { ASSERT_TRUE(sender.send_to({"127.0.0.1", input.local_port()}, b)); }
    void step() {
        ASSERT_TRUE(wait_readable(input.fd()));
        input.process(0.016);
    }
};

OscBytes padded_message(std::size_t total) {
    // "/p" then ",s" then a string padded to reach exactly `total` bytes.
    std::size_t text = total - 4 - 4 - 4;  // address, tags, at least 4 bytes of string padding... adjust below
    OscBytes m = osc_encode_message("/p", {std::string(text, 'x')});
    while (m.size() > total) m = osc_encode_message("/p", {std::string(--text, 'x')});
    m.resize(total, 0);  // trailing zero bytes after the argument are ignored
    return m;
}

TEST_F(OscInputFixture, TakesDatagramsUpToTheSizeLimitAndLogsTheRest) {
    LogCapture log;
    send(padded_message(8192));
    step();
    ASSERT_EQ(got.size(), 1u);
    send(padded_message(8193));
    step();
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(log.contains("[osc] dropped datagram from 127.0.0.1: larger than 8192 bytes")) << log.text();

    clock.advance_sec(2);  // past the one-line-a-second limit of refusals
    send(OscBytes{'/', 'a', 'b', 'c'});
    step();
    EXPECT_TRUE(log.contains("address has no terminator")) << log.text();
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(OscInputFixture, DrainsAtMostSixtyFourDatagramsAFrame) {
    for (int i = 0; i < 70; ++i) send(osc_encode_message("/n", {std::int64_t{i}}));
    step();
    EXPECT_EQ(got.size(), 64u);
    input.process(0.016);
    EXPECT_EQ(got.size(), 70u);
    EXPECT_EQ(std::get<std::int32_t>(got.back().args[0]), 69);
}

TEST_F(OscInputFixture, AListenerMayStopTheInputMidFrame) {
    input.message.connect([this](std::string, std::vector<OscArg>) { input.stop(); });
    send(osc_encode_bundle({osc_encode_message("/a", {}), osc_encode_message("/b", {})}));
    send(osc_encode_message("/c", {}));
    step();
    EXPECT_EQ(got.size(), 1u);  // nothing read after the socket closed under the loop
    EXPECT_FALSE(input.is_listening());
}

TEST_F(OscInputFixture, AnAllowListKeepsOutOtherSenders) {
    UdpSocket other;  // a second loopback address stands in for a stranger on the network
    ASSERT_TRUE(other.open("127.0.0.2", 0));
    auto from_other = [&](const std::string& address) {
        ASSERT_TRUE(other.send_to({"127.0.0.1", input.local_port()}, osc_encode_message(address, {})));
    };
    auto addresses = [&] {
        std::vector<std::string> a;
        for (const auto& r : got) a.push_back(r.address);
        got.clear();
        return a;
    };
    using List = std::vector<std::string>;

    send(osc_encode_message("/one", {}));  // by default every host is heard
    from_other("/two");
    step();
    input.process(0.016);
    EXPECT_EQ(addresses(), (List{"/one", "/two"}));

    LogCapture log;
    EXPECT_TRUE(input.set_allowed_sources({"127.0.0.2"}));
    send(osc_encode_message("/stranger1", {}));
    send(osc_encode_message("/stranger2", {}));
    from_other("/friend");
    step();
    input.process(0.016);
    EXPECT_EQ(addresses(), (List{"/friend"}));
    EXPECT_EQ(input.dropped_unlisted(), 2);
    const std::string said = log.text();
    EXPECT_NE(said.find("dropped datagram from 127.0.0.1: not an allowed source"), std::string::npos) << said;
    EXPECT_EQ(said.find("not an allowed source"), said.rfind("not an allowed source")) << said;  // once

    // A list with nothing usable in it refuses every host rather than none.
    EXPECT_FALSE(input.set_allowed_sources({"localhost", "[127.0.0.2]"}));
    EXPECT_TRUE(input.allowed_sources().empty());
    from_other("/friend");
    step();
    EXPECT_TRUE(addresses().empty());
    EXPECT_EQ(input.dropped_unlisted(), 3);

    EXPECT_TRUE(input.set_allowed_sources({}));  // off again
    send(osc_encode_message("/one", {}));
    step();
    EXPECT_EQ(addresses(), (List{"/one"}));
}

TEST_F(OscInputFixture, UnknownAddressWarningIsRateLimited) {
    LogCapture log;
    input.warn_unknown("/nope\x1b[31m");
    EXPECT_EQ(log.text(), "[osc] unknown address (dropped): /nope\\x1b[31m\n");
    clock.advance_sec(5.0);  // exactly 5000 ms: still quiet
    input.warn_unknown("/again");
    EXPECT_FALSE(log.contains("/again"));
    clock.advance_usec(1000);
    input.warn_unknown("/again");
    EXPECT_TRUE(log.contains("/again"));
}

TEST(OscInput, BusyPortIsRefused) {
    FakeClock clock;
    OscInput a(clock, "127.0.0.1"), b(clock, "127.0.0.1");
    ASSERT_EQ(a.listen(0), NetError::OK);
    EXPECT_EQ(b.listen(a.local_port()), NetError::ALREADY_IN_USE);
    EXPECT_FALSE(b.is_listening());
    EXPECT_EQ(b.listen(70000), NetError::INVALID_PARAMETER);
}

// A loopback target that decodes whatever the sender's passes deliver.
struct OscOutputFixture : ::testing::Test {
    FakeClock clock{0};
    OscOutput out{clock};
    UdpSocket target;
    OscSnapshot snap;
    int provider_calls = 0;
    void SetUp() override {
        ASSERT_TRUE(target.open("127.0.0.1", 0));
        out.snapshot = [this] {
            ++provider_calls;
            return snap;
        };
        out.set_targets("127.0.0.1:" + std::to_string(target.local_port()));
        ASSERT_TRUE(out.has_targets());
    }
    // Runs one frame `ms` later and returns the messages that arrived (in order).
    std::vector<OscMessage> frame(int ms) {
        clock.advance_usec(ms * 1000);
        out.process(ms / 1000.0);
        std::vector<OscMessage> msgs;
        pollfd p{target.fd(), POLLIN, 0};
        while (::poll(&p, 1, msgs.empty() ? 50 : 0) > 0) {
            auto d = target.receive();
            if (!d) break;
            osc_decode(d->bytes.data(), d->bytes.size(), [&](OscMessage&& m) {
                msgs.push_back(std::move(m));
                return true;
            });
        }
        return msgs;
    }
    static double real(const OscMessage& m) { return std::get<double>(m.args.at(0)); }
};

TEST_F(OscOutputFixture, SendsChangesPastTheDeadbandAndEverythingOnKeyframes) {
    snap = {{"/v", 0.0}, {"/i", std::int64_t{4}}, {"/on", true}, {"/s", std::string("hi")}};
    auto first = frame(1000);  // the first pass sends every value
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(std::get<std::int32_t>(first[2].args[0]), 1);
    EXPECT_EQ(std::get<std::string>(first[3].args[0]), "hi");

    // +0.0004 a pass: sent on every third pass, measured from the value last sent.
    std::vector<int> sent_passes;
    for (int pass = 1; pass <= 9; ++pass) {
        snap[0].second = 0.0004 * pass;
        auto msgs = frame(34);
        if (!msgs.empty()) {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].address, "/v");
            sent_passes.push_back(pass);
        }
    }
    EXPECT_EQ(sent_passes, (std::vector<int>{3, 6, 9}));

    auto key = frame(1000 - 9 * 34);  // a keyframe re-sends all four
    EXPECT_EQ(key.size(), 4u);
}

TEST_F(OscOutputFixture, PacingEventsAndResets) {
    out.rate_hz = 0;  // paces like 1 Hz
    snap = {{"/x", 1.0}};
    EXPECT_EQ(frame(1000).size(), 1u);
    EXPECT_EQ(frame(999).size(), 0u);
    EXPECT_EQ(provider_calls, 1);  // no pass, no provider call

    out.rate_hz = 30;
    snap.clear();
    EXPECT_TRUE(frame(1001).empty());  // an empty snapshot sends nothing, even on a keyframe

    out.event("/vxr/out/track/acquired", std::int64_t{1});
    snap = {{"/x", 1.0}};
    auto msgs = frame(40);
    ASSERT_EQ(msgs.size(), 1u);  // /x unchanged since last sent: only the event
    EXPECT_EQ(msgs[0].address, "/vxr/out/track/acquired");

    // After set_targets every value goes again, even with the same list.
    out.set_targets("127.0.0.1:" + std::to_string(target.local_port()));
    EXPECT_EQ(frame(40).size(), 1u);

    // An address that leaves and comes back with its last value waits for the keyframe.
    snap.clear();
    frame(40);
    snap = {{"/x", 1.0}};
    EXPECT_TRUE(frame(40).empty());
    EXPECT_EQ(frame(1000).size(), 1u);
}

TEST_F(OscOutputFixture, AValueTooBigForAnyDatagramIsNeitherSentNorRemembered) {
    LogCapture log;
    // "/p" and ",s" take 8 bytes; a string of n letters pads to a multiple of 4. 8172 bytes is the largest
    // message a bundle of 8192 bytes holds alone.
    const std::string fits(8163, 'x'), too_big(8167, 'x');
    ASSERT_EQ(osc_encode_message("/p", {fits}).size(), 8172u);
    ASSERT_EQ(osc_encode_message("/p", {too_big}).size(), 8176u);

    snap = {{"/a", 1.0}, {"/p", too_big}, {"/b", 2.0}};
    auto first = frame(1000);
    ASSERT_EQ(first.size(), 2u);  // its neighbours still go
    EXPECT_EQ(first[0].address, "/a");
    EXPECT_EQ(first[1].address, "/b");
    EXPECT_EQ(out.sent_value("/p"), std::nullopt);
    EXPECT_EQ(out.sent_value("/a"), std::optional<OscValue>(1.0));
    out.event("/e", too_big);  // an event that cannot leave is dropped at once
    EXPECT_TRUE(frame(40).empty());
    frame(1000);  // a keyframe tries again and drops it again, quietly
    const std::string said = log.text();
    EXPECT_NE(said.find("/p of 8176 bytes cannot fit"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot fit"), said.rfind("cannot fit")) << said;

    snap = {{"/a", 1.0}, {"/p", fits}, {"/b", 2.0}};
    auto shrunk = frame(40);  // not a keyframe: the value that now fits goes at once
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(shrunk[0].address, "/p");
    EXPECT_EQ(out.sent_value("/p"), std::optional<OscValue>(fits));
}

TEST_F(OscOutputFixture, EventsWithoutAPassToDrainThemAreDiscarded) {
    out.set_targets("");
    out.event("/lost", std::int64_t{1});
    out.set_targets("127.0.0.1:" + std::to_string(target.local_port()));
    snap.clear();
    EXPECT_TRUE(frame(1000).empty());
}

TEST(OscOutputTargets, ParsesTheTargetListStrictly) {
    FakeClock clock;
    OscOutput out(clock);
    LogCapture log;
    out.set_targets("127.0.0.1:9000, 127.0.0.2:9001,,  ,stage.local:9000,127.0.0.1:80,[::1]:9000,::1:9002,:9000,"
                    "127.0.0.1,127.0.0.1:+9000,127.0.0.1:9000");
    std::vector<UdpEndpoint> want = {{"127.0.0.1", 9000}, {"127.0.0.2", 9001}, {"::1", 9002}, {"127.0.0.1", 9000}};
    EXPECT_EQ(out.targets(), want);
    for (const char* bad : {"stage.local:9000", "127.0.0.1:80", "[::1]:9000", ":9000", "127.0.0.1 ", "127.0.0.1:+9000"}) {
        std::string entry = bad;
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        EXPECT_TRUE(log.contains("[osc] out target skipped (want ip:port): " + entry + "\n")) << bad;
    }
    EXPECT_TRUE(log.contains("[osc] out -> 4 target(s)"));

    log.clear();
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "127.0.0.1:" + std::to_string(9100 + i) + ",";
    out.set_targets(nine);
    EXPECT_EQ(out.targets().size(), 8u);
    EXPECT_TRUE(log.contains("[osc] out target skipped (max 8): 127.0.0.1:9108"));
}

TEST(OscOutputTargets, DuplicateTargetsReceiveEveryDatagramTwice) {
    FakeClock clock{0};
    OscOutput out(clock);
    UdpSocket target;
    ASSERT_TRUE(target.open("127.0.0.1", 0));
    std::string t = "127.0.0.1:" + std::to_string(target.local_port());
    out.snapshot = [] { return OscSnapshot{{"/d", std::int64_t{1}}}; };
    out.set_targets(t + "," + t);
    clock.advance_sec(1);
    out.process(0);
    int n = 0;
    pollfd p{target.fd(), POLLIN, 0};
    while (::poll(&p, 1, n < 2 ? 1000 : 20) > 0 && target.receive()) ++n;
    EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace vxr

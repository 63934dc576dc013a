/*
 * Tests the receiving side on a fake clock. For JPEG, `ingest()` checks and filters datagrams and
 * puts frames together, a decoder works apart from the caller, and `collect()` takes its result
 * into the picture and counters. For H.264 the component receives and draws into the texture,
 * while the source polls its stats, pumps it and starts it again when it stops. `process()`
 * carries this on frame by frame and brings freshness up to date. The codec has to be chosen while
 * the source isn't listening.
 */
#include "net/link/net_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "native/video_link_fake.h"
#include "net/link/net_sender.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// Holds a GL name without GL. Name 0 acts as a texture that has none yet, which an H.264 listen
// refuses.
class TestTexture final : public ExternalTexture {
public:
    TestTexture(unsigned n, int w, int h) : name(n), w(w), h(h) {}
    unsigned gl_name() const override { return name; }
    int width() const override { return w; }
    int height() const override { return h; }
    void resize(int w_, int h_) override { w = w_; h = h_; }
    unsigned name;
    int w, h;
};

ExternalTextureFactory texture_named(unsigned name) {
    // The name is captured by value, so the factory still works after this function has returned;
    // the size is up to whoever calls it.
    return [name](int w, int h) { return std::make_unique<TestTexture>(name, w, h); };
}

// A flat colour survives JPEG nearly unchanged, so decoded pixels can be checked closely.
std::vector<std::uint8_t> test_jpeg(int w = 32, int h = 18) {
    Image im = Image::blank(w, h, 20, 120, 220);
    return jpeg_encode_for_link(im, 0.9);
}

struct SourceFixture : ::testing::Test {
    FakeClock clock;
    FakeVideoLink link;
    LogCapture log;

    // Feeds one whole frame and runs frames until the decoder's result was collected.
    static bool feed_and_collect(NetSource& rx, const std::vector<std::uint8_t>& jpeg, std::uint16_t seq,
                                 const std::string& from = "127.0.0.1") {
        // The counters are read before feeding, so the loop sees this frame's result and not an
        // earlier one.
        auto before = rx.get_stats();
        // The datagrams go straight into `ingest()`, so no socket is needed and the sending
        // address can be made up.
        for (auto& d : build_video_datagrams(jpeg.data(), jpeg.size(), 0, seq)) rx.ingest(d.data(), d.size(), from);
        for (int i = 0; i < 5000; ++i) {
            rx.collect();
            auto s = rx.get_stats();
            // Success and failure both end the wait: true means that the frame was decided, not
            // that it is good.
            if (s.frames_ok + s.decode_failures > before.frames_ok + before.decode_failures) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
};

TEST_F(SourceFixture, DecodesAFrameAndTracksFreshnessOnTheClock) {
    NetSource rx(clock, nullptr);
    std::vector<Freshness> changes;
    rx.state_changed.connect([&](Freshness f) { changes.push_back(f); });
    EXPECT_EQ(rx.freshness(), Freshness::LOST);  // before any picture
    // A placeholder 16 pixels wide stands in until the first picture, so `image()` has something
    // to give from the start.
    EXPECT_EQ(rx.image().width, 16);

    ASSERT_TRUE(feed_and_collect(rx, test_jpeg(), 1));
    EXPECT_EQ(rx.image().width, 32);
    EXPECT_EQ(rx.image().height, 18);
    EXPECT_NEAR(rx.image().pixel(5, 5)[2], 220, 8);
    EXPECT_EQ(rx.get_texture().serial, 1u);
    rx.process(0);

    struct Step {
        std::int64_t advance_ms;
        Freshness want;
    };
    // The ages add up from the picture's arrival: 249 ms is live, 250 stale, 1999 still stale,
    // 2000 lost. Each pair sits on the two sides of a limit.
    for (Step s : {Step{249, Freshness::LIVE}, Step{1, Freshness::STALE}, Step{1749, Freshness::STALE},
                   Step{1, Freshness::LOST}}) {
        clock.advance_usec(s.advance_ms * 1000);
        rx.process(0);
        EXPECT_EQ(rx.freshness(), s.want);
    }
    // The signal fires on a change, not on each `process()`, so the second STALE step adds
    // nothing. The first LOST isn't reported either, as it is the starting state.
    EXPECT_EQ(changes, (std::vector<Freshness>{Freshness::LIVE, Freshness::STALE, Freshness::LOST}));
}

TEST_F(SourceFixture, HostileDatagramsAreRefusedWithALogLine) {
    NetSource rx(clock, nullptr);
    // A sound header to start from: 10 bytes at offset 0 of a 100-byte frame. The last three cases
    // each change one field of it.
    VideoDatagramHeader h{false, 0, 1, 100, 0, 10};
    auto make = [&](VideoDatagramHeader hh, std::size_t payload) {
        std::vector<std::uint8_t> d(HEADER_SIZE + payload);
        write_video_header(hh, d.data());
        return d;
    };
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    VideoDatagramHeader big = h, wrong_len = h, past = h;
    // 2147483647 is far above the 1000000-byte frame limit; taken at its word, it would call for a
    // buffer of about 2 GB.
    big.total = 0x7FFFFFFF;
    wrong_len.length = 1382;
    // The offset alone is inside the frame, but 99 + 10 is 109, past the total of 100.
    past.offset = 99;
    const Case cases[] = {{std::vector<std::uint8_t>(5, 'V'), "truncated"},
                          {std::vector<std::uint8_t>(40, 0), "bad magic"},
                          {make(big, 10), "bad total"},
                          {make(wrong_len, 10), "length does not match size"},
                          {make(past, 10), "past end of frame"}};
    for (const auto& c : cases) {
        // A new source per case makes each refusal the first it sees, so no case leans on an
        // earlier one.
        NetSource fresh(clock, nullptr);
        log.clear();
        fresh.ingest(c.bytes.data(), c.bytes.size(), "10.1.2.3");
        EXPECT_TRUE(log.contains(std::string("datagram from 10.1.2.3 refused: ") + c.reason)) << log.text();
        // A refused datagram belongs to no frame, so it isn't counted as a dropped one.
        EXPECT_EQ(fresh.get_stats().frames_dropped, 0);
    }
}

TEST_F(SourceFixture, HostileJpegsCountAsDecodeFailures) {
    NetSource rx(clock, nullptr);
    auto good = test_jpeg(64, 36);
    // The same picture declaring 60000 x 60000 in its frame header: refused before any pixel is made.
    auto bomb = good;
    // FF C0 opens the baseline frame header. After the marker, two length bytes and a precision
    // byte come the height at i + 5 and the width at i + 7, both high byte first: EA 60 is 60000.
    // The bound on i + 8 keeps the last write inside the data.
    for (std::size_t i = 0; i + 8 < bomb.size(); ++i) {
        if (bomb[i] == 0xFF && bomb[i + 1] == 0xC0) {
            bomb[i + 5] = 0xEA, bomb[i + 6] = 0x60, bomb[i + 7] = 0xEA, bomb[i + 8] = 0x60;
            break;
        }
    }
    // Cut after 40 bytes, the file keeps its JPEG start but loses the picture.
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + 40);
    std::vector<std::uint8_t> noise(500, 0x5A);
    std::uint16_t seq = 10;
    for (const auto* bad : {&bomb, &truncated, &noise}) {
        // A new number each time makes this a new frame and not a repeat of the last.
        ASSERT_TRUE(feed_and_collect(rx, *bad, seq++));
    }
    EXPECT_TRUE(log.contains("declares 60000x60000, above 4096x4096")) << log.text();
    EXPECT_TRUE(log.contains("JPEG decode failed (1 so far)"));
    auto s = rx.get_stats();
    EXPECT_EQ(s.decode_failures, 3);
    // A frame that can't be decoded raises both counters.
    EXPECT_EQ(s.frames_dropped, 3);
    EXPECT_EQ(s.frames_ok, 0);
    // Receiving something isn't enough: freshness needs a decoded picture.
    EXPECT_EQ(rx.freshness(), Freshness::LOST);
    ASSERT_TRUE(feed_and_collect(rx, good, seq++));  // and the next good picture still shows
    EXPECT_EQ(rx.get_stats().frames_ok, 1);
}

TEST_F(SourceFixture, StreamAndSourceFiltersStillCountBytes) {
    NetSource rx(clock, nullptr);
    auto jpeg = test_jpeg();
    auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 1);
    rx.stream_filter = 1;
    long bytes = 0;
    for (auto& d : packets) {
        rx.ingest(d.data(), d.size(), "127.0.0.1");
        bytes += static_cast<long>(d.size());
    }
    // -1 takes any stream, so the address filter alone turns the second round away.
    rx.stream_filter = -1;
    rx.set_source_filter("10.0.0.7");
    for (auto& d : packets) {
        rx.ingest(d.data(), d.size(), "10.0.0.8");
        bytes += static_cast<long>(d.size());
    }
    // One second on the clock makes the rate easy to work out: 1000 bytes would be 8000 bits, or 8
    // kbps. Both filtered rounds count.
    clock.advance_usec(1000 * 1000);
    rx.process(0);
    auto s = rx.get_stats();
    EXPECT_EQ(s.frames_ok, 0);
    EXPECT_DOUBLE_EQ(s.kbps, bytes * 8.0 / 1000.0);
    EXPECT_EQ(log.text().find("refused"), std::string::npos);  // filtered, not hostile
    ASSERT_TRUE(feed_and_collect(rx, jpeg, 2, "10.0.0.7"));
    EXPECT_EQ(rx.get_stats().frames_ok, 1);
}

TEST_F(SourceFixture, CodecChoiceAndSrtPullRefusals) {
    NetSource none(clock, nullptr);
    none.set_codec("h264");
    EXPECT_EQ(none.get_codec(), "jpeg");
    EXPECT_TRUE(log.contains("codec 'h264' requested but VextrelVideoLink plugin is missing"));
    none.set_codec("av1");
    EXPECT_TRUE(log.contains("unknown codec 'av1' — keeping 'jpeg'"));
    EXPECT_EQ(none.pull_srt("10.0.0.1", 4860, 4850), NetError::UNAVAILABLE);
    EXPECT_TRUE(log.contains("pull_srt needs the h264 plugin — refusing"));

    NetSource rx(clock, &link, texture_named(5));
    rx.set_bind_address("127.0.0.1");
    ASSERT_TRUE(rx.listen(0) == NetError::OK);
    EXPECT_TRUE(rx.is_listening());
    rx.set_codec("h264");
    EXPECT_EQ(rx.get_codec(), "jpeg");
    EXPECT_TRUE(log.contains("set_codec('h264') while listening — ignored"));
    rx.stop();
    EXPECT_FALSE(rx.is_listening());
    rx.set_codec("h264");
    ASSERT_EQ(rx.get_codec(), "h264");
    // A blank host, a port below the range and one above it are each turned down before the
    // component is asked.
    for (auto [host, vport, cport] : {std::tuple{" ", 4860, 4850}, std::tuple{"10.0.0.1", 0, 4850},
                                      std::tuple{"10.0.0.1", 4860, 70000}}) {
        EXPECT_EQ(rx.pull_srt(host, vport, cport), NetError::INVALID_PARAMETER);
    }
    EXPECT_TRUE(log.contains("pull_srt with bad target 10.0.0.1:0 ctrl 4850 — refusing"));
    EXPECT_FALSE(link.called("start_receive"));
}

TEST_F(SourceFixture, BusyPortGivesTheBindError) {
    NetSource first(clock, nullptr), second(clock, nullptr);
    first.set_bind_address("127.0.0.1");
    second.set_bind_address("127.0.0.1");
    ASSERT_EQ(first.listen(0), NetError::OK);
    // The first source still holds the port. The system's error becomes the source's own code, and
    // the raw number goes to the log.
    EXPECT_EQ(second.listen(first.local_port()), NetError::ALREADY_IN_USE);
    EXPECT_TRUE(log.contains("could not bind UDP port " + std::to_string(first.local_port()) + ": error " +
                             std::to_string(EADDRINUSE)));
    EXPECT_FALSE(second.is_listening());
}

TEST_F(SourceFixture, H264ListenHandsTheTextureToTheComponent) {
    NetSource no_name(clock, &link, texture_named(0));
    no_name.set_codec("h264");
    EXPECT_EQ(no_name.listen(4853), NetError::CANT_CREATE);
    EXPECT_TRUE(log.contains("h264 listen failed: external texture has no GL name yet"));

    FakeVideoLink refusing;
    refusing.receive = false;
    NetSource r2(clock, &refusing, texture_named(3));
    r2.set_codec("h264");
    EXPECT_EQ(r2.listen(4853), NetError::CANT_CREATE);
    EXPECT_TRUE(log.contains("h264 listen failed: could not start receiver on port 4853 — plugin refused"));
    // 50 frames of 200 ms are 10 s, well over the 4 s between re-arm tries, so a retry would show.
    for (int i = 0; i < 50; ++i) {
        clock.advance_usec(200 * 1000);
        r2.process(0);
    }
    EXPECT_EQ(refusing.count("start_receive"), 1);  // a failed first listen is not re-armed

    FakeVideoLink no_srt;
    // Empty means a component without the SRT call, as opposed to one that refuses it.
    no_srt.receive_srt.reset();
    NetSource r3(clock, &no_srt, texture_named(3));
    r3.set_codec("h264");
    EXPECT_EQ(r3.pull_srt("10.0.0.9", 4860, 4850), NetError::CANT_CREATE);
    EXPECT_EQ(r3.pull_srt("10.0.0.9", 4860, 4850), NetError::CANT_CREATE);
    // Both pulls fail, but the reason isn't logged a second time.
    EXPECT_EQ(log.text().find("plugin has no SRT pull"), log.text().rfind("plugin has no SRT pull"));

    NetSource rx(clock, &link, texture_named(9));
    rx.set_codec("h264");
    ASSERT_TRUE(rx.listen(4853) == NetError::OK);
    EXPECT_TRUE(link.called("start_receive 4853 9 1280x720"));
    EXPECT_TRUE(rx.is_listening());
    EXPECT_TRUE(log.contains("slot 'tcp': slot-scoped receiver API"));
    EXPECT_TRUE(rx.get_texture().external);
    EXPECT_EQ(rx.get_texture().gl_name, 9u);

    // Only this receiver's slot resizes its texture.
    link.frame_geometry.emit(640, 480, "srt");
    EXPECT_EQ(rx.get_texture().width, 1280);
    link.frame_geometry.emit(640, 480, "tcp");
    EXPECT_EQ(rx.get_texture().width, 640);

    // The component does the receiving here, so a filter changed while listening has to be passed
    // on to its slot.
    rx.set_source_filter("10.0.0.2");
    EXPECT_TRUE(link.called("set_receive_peer tcp 10.0.0.2"));
    rx.stop();
    EXPECT_TRUE(link.called("stop_receive_slot tcp"));
    EXPECT_FALSE(rx.is_listening());
}

TEST_F(SourceFixture, H264TickPollsRearmsAndKeepsFramesGrowing) {
    link.slot_api = false;  // an older component: the whole-component calls
    NetSource rx(clock, &link, texture_named(4));
    rx.set_codec("h264");
    ASSERT_TRUE(rx.listen(4853) == NetError::OK);

    // A last frame 100 ms ago is within the 250 ms for LIVE; the 300 ms set further down is not.
    link.receive_stats["tcp"] = {{"last_frame_msec", 100}, {"frames_ok", 50}, {"fps", 30}};
    rx.process(0);
    EXPECT_TRUE(log.contains("slot 'tcp': LEGACY whole-plugin (pre-Stage-3 APK) receiver API"));
    EXPECT_EQ(link.pumps, 1);
    EXPECT_EQ(rx.get_stats().frames_ok, 50);
    EXPECT_EQ(rx.freshness(), Freshness::LIVE);
    int polls = link.count("get_stats");
    clock.advance_usec(50 * 1000);
    rx.process(0);
    EXPECT_EQ(link.count("get_stats"), polls);  // at most every 100 ms
    EXPECT_EQ(link.pumps, 2);                   // but pumped every frame

    // The total mustn't fall when the component counts from the start again: 50 kept from before
    // plus the new 2 gives 52.
    link.receive_stats["tcp"] = {{"last_frame_msec", 300}, {"frames_ok", 2}};  // counter restarted
    // 50 + 60 ms since the last poll passes the 100 ms limit, so this frame polls again.
    clock.advance_usec(60 * 1000);
    rx.process(0);
    EXPECT_EQ(rx.get_stats().frames_ok, 52);
    EXPECT_EQ(rx.freshness(), Freshness::STALE);

    // The component drops the receive: re-armed at once (the re-arm clock starts at 0), then every 4 s.
    link.receiving["tcp"] = false;
    // With starts refused as well, the receive stays down and the tries can be counted.
    link.receive = false;
    int starts = link.count("start_receive");
    for (int i = 0; i < 120; ++i) {  // 12 s in 100 ms frames
        clock.advance_usec(100 * 1000);
        rx.process(0);
    }
    // In 12 s that is one try near the start and two more at 4 s steps; a fourth would fall just
    // after the end.
    EXPECT_EQ(link.count("start_receive") - starts, 3);
    EXPECT_TRUE(log.contains("h264 rearm failed: could not start receiver on port 4853 — plugin refused (1 so far)"));
    // Repeated failures stay out of the log here, so a receiver that can't start doesn't add a
    // line every 4 s.
    EXPECT_FALSE(log.contains("(2 so far)"));
    link.receive = true;
    // 41 frames are 4.1 s, just over one gap between tries, so a retry falls within them.
    for (int i = 0; i < 41; ++i) {
        clock.advance_usec(100 * 1000);
        rx.process(0);
    }
    EXPECT_TRUE(rx.is_listening());
}

}  // namespace
}  // namespace vxr

/*
 * Drives the sender through `process()` with a fake clock, a target made of plain fields and a
 * video component that records its calls. `start()` decides who is sent what: it checks the
 * request, fits it into the table of targets, and for H.264 probes and starts the component. After
 * that a `process()` call adds its time to the pacing and may produce one frame, which goes to a
 * worker as JPEG or to the component as a texture or pixels. Component calls can be checked right
 * after a call, but the JPEG worker has to be waited for.
 */
#include "net/link/net_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "native/video_link_fake.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// A stream target with a settable GL name, standing in for the GL runtime's render target.
class TestTarget final : public StreamTarget {
public:
    void set_source(const StreamSource& s) override { source = s; }
    bool has_source() const override { return static_cast<bool>(source.image); }
    void set_size(int w_, int h_) override { w = w_; h = h_; }
    int width() const override { return w; }
    int height() const override { return h; }
    void set_updating(bool on) override { updating = on; }
    // The source picture is fetched anew on each call and scaled to the set size, so the CPU paths
    // get real pixels without GL; with no source the result is empty.
    Image read_back() override { return source.image ? stretch_image(source.image(), w, h) : Image{}; }
    unsigned gl_name() const override { return name; }
    void set_overlay_text(const std::string& t) override { overlay = t; }

    StreamSource source;
    int w = 0, h = 0;
    bool updating = false;
    // Changing this makes the target look as if it had got a new texture.
    unsigned name = 11;
    std::string overlay;
};

struct SenderFixture : ::testing::Test {
    FakeClock clock;
    TestTarget target;
    FakeVideoLink link;
    LogCapture log;
    // Declared last because `make` uses the clock and target, and so that the sender is destroyed
    // before the things it was given.
    std::unique_ptr<NetSender> sender = make(&link);

    // Builds a sender with another component, none, or a test's own encoder. The source is already
    // set, so a start has pictures to send. A component made in a test is declared before its
    // sender and so outlives it.
    std::unique_ptr<NetSender> make(VideoLink* l, JpegEncodeFn enc = jpeg_encode_for_link) {
        auto s = std::make_unique<NetSender>(clock, target, l, std::move(enc));
        s->set_source({nullptr, [] { return Image::blank(8, 8, 200, 10, 10); }});
        return s;
    }
};

TEST_F(SenderFixture, StartRefusesBadRequestsAndSaysWhy) {
    struct Case {
        const char* ip;
        int port;
        double fps;
        const char* codec;
        const char* transport;
        const char* log;
    };
    // Ordering comparisons with NaN are false, so a range clamp can let it through; it needs its
    // own refusal.
    const double nan = std::nan("");
    // Each row is wrong in one respect, so its log line shows which check turned it down.
    const Case cases[] = {
        {"  ", 4851, 24, "jpeg", "tcp", "start() with empty target ip, ignored"},
        {"localhost", 4851, 24, "jpeg", "tcp", "start() with bad target ip 'localhost'"},
        {"::1", 4851, 24, "jpeg", "tcp", "start() with bad target ip '::1'"},
        {"127.0.0.1", 0, 24, "jpeg", "tcp", "start() with bad port 0, ignored"},
        {"127.0.0.1", 65536, 24, "jpeg", "tcp", "start() with bad port 65536, ignored"},
        {"127.0.0.1", 4851, 24, "vp8", "tcp", "start() with unknown codec 'vp8', ignored"},
        {"127.0.0.1", 4851, 24, "jpeg", "udp", "start() with unknown transport 'udp', ignored"},
        {"127.0.0.1", 4851, nan, "jpeg", "tcp", "start() with non-finite fps or quality, ignored"},
        {"127.0.0.1", 4851, 24, "jpeg", "srt", "srt transport is h264-only (the TD leg), ignored"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_FALSE(sender->start(c.ip, c.port, 0, c.fps, 0.75, c.codec, c.transport)) << c.log;
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_FALSE(sender->is_active());
    }
    // Not even the srt row reached the component: requests are checked before it is called.
    EXPECT_TRUE(link.calls.empty());
}

TEST_F(SenderFixture, ClampsStreamRateAndQuality) {
    // Numbers out of range are pulled to the nearest limit: stream 300 to 255, 0 fps to 1, quality
    // 2 to 1. Spaces round the address are trimmed.
    ASSERT_TRUE(sender->start(" 127.0.0.1 ", 4851, 300, 0.0, 2.0));
    EXPECT_EQ(sender->stream_id(), 255);
    EXPECT_EQ(sender->fps(), 1.0);
    EXPECT_EQ(sender->quality(), 1.0);
    EXPECT_EQ(sender->target_ips(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(target.updating);
    EXPECT_EQ(target.w, STREAM_WIDTH);
}

// The table holds one stream id and one codec at a time. JPEG peers on the same stream share it, a
// new stream id or a second H.264 peer takes it over, and a codec clash is refused unless the peer
// asking is the only one there. Peers are told apart by address, not port. Each step builds on the
// table left by the one before.
TEST_F(SenderFixture, TargetTableFollowsStreamAndCodecRules) {
    ASSERT_TRUE(sender->start("10.0.0.1", 4851, 0));
    ASSERT_TRUE(sender->start("10.0.0.2", 4851, 0));
    EXPECT_EQ(sender->target_ips().size(), 2u);
    ASSERT_TRUE(sender->start("10.0.0.2", 5000, 0));  // same peer again: its port replaced
    EXPECT_EQ(sender->target_ips().size(), 2u);

    // Stopping an address that isn't in the table changes nothing.
    sender->stop_target("10.9.9.9");
    EXPECT_EQ(sender->target_ips().size(), 2u);

    // Another peer asks for H.264: refused, the JPEG watchers keep the stream.
    EXPECT_FALSE(sender->start("10.0.0.3", 4853, 0, 60, 0.75, "h264"));
    EXPECT_TRUE(log.contains("h264 start refused — 2 jpeg consumer(s) hold the stream"));
    // One watcher asks for H.264: refused, and it no longer gets JPEG either.
    EXPECT_FALSE(sender->start("10.0.0.2", 4853, 0, 60, 0.75, "h264"));
    EXPECT_EQ(sender->target_ips(), std::vector<std::string>{"10.0.0.1"});
    // The last watcher switches itself over.
    ASSERT_TRUE(sender->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    EXPECT_EQ(sender->codec(), "h264");
    EXPECT_EQ(target.w, H264_SIZE_W);
    // A second H.264 peer replaces the first; the component's send restarts.
    int stops = link.count("stop_send");
    ASSERT_TRUE(sender->start("10.0.0.4", 4853, 0, 60, 0.75, "h264"));
    EXPECT_EQ(sender->target_ips(), std::vector<std::string>{"10.0.0.4"});
    EXPECT_EQ(link.count("stop_send"), stops + 1);
    EXPECT_TRUE(link.called("start_send_gpu 10.0.0.4:4853 1280x720 60 4000000"));

    // Another peer asking for JPEG meets the same clash; the H.264 watcher itself may switch back.
    EXPECT_FALSE(sender->start("10.0.0.5", 4851, 1));
    EXPECT_TRUE(log.contains("jpeg start refused — 1 h264 consumer(s) hold the stream"));
    ASSERT_TRUE(sender->start("10.0.0.4", 4851, 1));
    EXPECT_EQ(sender->target_ips(), std::vector<std::string>{"10.0.0.4"});
    EXPECT_EQ(sender->codec(), "jpeg");
    EXPECT_EQ(target.w, STREAM_WIDTH);
    ASSERT_TRUE(sender->start("10.0.0.6", 4851, 0));
    EXPECT_EQ(sender->target_ips(), std::vector<std::string>{"10.0.0.6"});
    // The address is trimmed here too, and removing the last target ends the sending and the
    // target's updates.
    sender->stop_target(" 10.0.0.6 ");
    EXPECT_FALSE(sender->is_active());
    EXPECT_FALSE(target.updating);
}

TEST_F(SenderFixture, H264NeedsAComponentThatHasTheSendPath) {
    auto none = make(nullptr);
    EXPECT_FALSE(none->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    EXPECT_TRUE(log.contains("codec 'h264' requested but VextrelVideoLink plugin is missing"));
    EXPECT_TRUE(none->start("10.0.0.1", 4851));  // jpeg unaffected

    FakeVideoLink old;
    // Emptying this makes the fake act as a component without the stats call, which the sender
    // uses to probe for the send path.
    old.send_stats.reset();
    auto s = make(&old);
    EXPECT_FALSE(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    EXPECT_FALSE(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    EXPECT_TRUE(log.contains("VextrelVideoLink plugin predates the send path (milestone-1 APK)"));
    EXPECT_EQ(old.count("get_send_stats"), 1);  // a failed probe is not repeated
}

TEST_F(SenderFixture, GpuFeedFallbacks) {
    struct Case {
        // Empty means that the component has no GPU call, false that it has one and refuses, true
        // that it accepts.
        std::optional<bool> gpu;
        const char* transport;
        bool started;
        bool cpu_start;
        const char* log;
    };
    const Case cases[] = {
        {std::nullopt, "tcp", true, true, "plugin predates the GPU feed (pre-M2.5(b) APK) — using the CPU readback feed"},
        {false, "tcp", true, true, "start_send_gpu refused — falling back to the CPU readback feed for this stream"},
        {false, "srt", false, false, "start_send_gpu refused — srt has no cpu fallback, refusing this stream"},
        {true, "srt", true, false, ""},
    };
    for (const auto& c : cases) {
        FakeVideoLink l;
        l.send_gpu = c.gpu;
        log.clear();
        auto s = make(&l);
        EXPECT_EQ(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264", c.transport), c.started) << c.log;
        // The space at the end matters: without it `start_send_gpu` would match as well.
        EXPECT_EQ(l.called("start_send "), c.cpu_start) << c.log;
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        EXPECT_EQ(s->gpu_feed_running(), c.gpu.value_or(false) && c.started);
        if (!c.started) {
            EXPECT_TRUE(log.contains("plugin refused start_send 10.0.0.1:4853 — not sending"));
        }
    }
    // Without the GPU call, the CPU feed stays for the sender's life: an SRT start is then refused.
    FakeVideoLink l;
    l.send_gpu.reset();
    auto s = make(&l);
    // The sender remembers a missing call, whereas a refusal, as in the second row, concerns that
    // one stream.
    ASSERT_TRUE(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    log.clear();
    EXPECT_FALSE(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264", "srt"));
    EXPECT_TRUE(log.contains("srt transport requires the GPU feed"));
}

TEST_F(SenderFixture, SrtNeedsTheGpuFeedAndTheComponentsTransport) {
    sender->set_encoder_feed("cpu");
    EXPECT_FALSE(sender->start("10.0.0.1", 4860, 0, 60, 0.75, "h264", "srt"));
    EXPECT_FALSE(link.called("set_send_transport"));  // refused before switching the component

    FakeVideoLink l;
    l.send_transport_srt = false;
    auto s = make(&l);
    EXPECT_FALSE(s->start("10.0.0.1", 4860, 0, 60, 0.75, "h264", "srt"));
    EXPECT_FALSE(s->start("10.0.0.1", 4860, 0, 60, 0.75, "h264", "srt"));
    // Equal first and last positions mean that the second refusal didn't log the line again.
    EXPECT_EQ(log.text().find("plugin has no SRT transport"), log.text().rfind("plugin has no SRT transport"));
    // A failed srt start mustn't leave the component set to srt, so the tcp start has to set the
    // transport itself.
    EXPECT_TRUE(s->start("10.0.0.1", 4853, 0, 60, 0.75, "h264", "tcp"));  // tcp unaffected
    EXPECT_EQ(l.last_transport, "tcp");
}

TEST_F(SenderFixture, PacingAllowsOneCatchUpFrameAfterAStall) {
    // The CPU feed pushes the picture inside `process()`, so the fake's count can be read straight
    // after it.
    sender->set_encoder_feed("cpu");
    ASSERT_TRUE(sender->start("10.0.0.1", 4853, 0, 10, 0.75, "h264"));
    sender->process(0.05);
    // At 10 fps a frame is due every 0.1 s: 0.05 isn't enough, and the second 0.05 completes it.
    EXPECT_EQ(link.pushed_frames, 0);
    sender->process(0.05);
    EXPECT_EQ(link.pushed_frames, 1);
    // 1280 * 720 * 3 is 2764800, so the component is handed three bytes per pixel.
    EXPECT_TRUE(link.called("push_frame 2764800 1280x720"));
    // This call sends one frame, and of the time left over one interval at most is kept. That pays
    // for the next call, which brings no time of its own, and the two after it get nothing, so ten
    // missed frames don't come out as a burst.
    sender->process(1.0);  // a stall of ten intervals
    EXPECT_EQ(link.pushed_frames, 2);
    sender->process(0.0);
    EXPECT_EQ(link.pushed_frames, 3);
    sender->process(0.0);
    sender->process(0.0);
    EXPECT_EQ(link.pushed_frames, 3);
    EXPECT_EQ(sender->sequence(), 3);
}

TEST_F(SenderFixture, GpuTickHandsOverOnlyAChangedTextureAndSequenceWraps) {
    ASSERT_TRUE(sender->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    // The added 1e-9 keeps rounding from losing a tick; over 65536 calls it sums to about 0.00007
    // s, far less than a frame.
    for (int i = 0; i < 65536; ++i) sender->process(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(sender->sequence(), 0);  // 65536 ticks: wrapped past 65535
    // One handover serves all those ticks, as the GL name stayed 11.
    EXPECT_EQ(link.count("set_send_texture"), 1);
    target.name = 12;
    sender->process(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(link.count("set_send_texture 12 1280x720"), 1);
    EXPECT_EQ(link.pushed_frames, 0);
}

TEST_F(SenderFixture, BusyWorkerDropsFramesWithoutUsingSequenceNumbers) {
    std::promise<void> release;
    // The encoder can run for two frames and waits on the gate each time, which a shared future
    // allows and a plain one doesn't.
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> encoded{0};
    auto s = make(nullptr, [gate, &encoded](const Image&, double) {
        gate.wait();
        ++encoded;
        return std::vector<std::uint8_t>(10, 1);
    });
    ASSERT_TRUE(s->start("127.0.0.1", 9, 0, 60));
    // These calls return although the encoder is blocked, so a slow encode doesn't stall the
    // caller.
    for (int i = 0; i < 5; ++i) s->process(1.0 / 60.0 + 1e-9);
    // First job taken by the worker (now blocked) or still waiting; later ones find a full slot or
    // fill the freed slot once. Either way at most two sequence numbers are used.
    release.set_value();
    for (int i = 0; i < 2000 && s->get_stats().frames_sent + s->get_stats().frames_dropped < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LinkSendStats st = s->get_stats();
    EXPECT_EQ(st.frames_sent + st.frames_dropped, 5);
    // Numbers go to frames that are sent, so a receiver sees no gap for a frame dropped here.
    EXPECT_EQ(s->sequence(), st.frames_sent);
    EXPECT_GE(st.frames_dropped, 3);
}

TEST_F(SenderFixture, DebugCounterStampsClockAndSequence) {
    sender->set_debug_counter(true);
    ASSERT_TRUE(sender->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    // 1 ms is well under the 60 fps interval, so the sequence stays 0, yet the stamp is already
    // written.
    sender->process(0.001);
    EXPECT_EQ(target.overlay, "1000\nseq 0");
    // Switching off clears the text at once, without waiting for the next `process()`.
    sender->set_debug_counter(false);
    EXPECT_EQ(target.overlay, "");
}

TEST_F(SenderFixture, H264StatsComeFromTheComponent) {
    // The NaN field has to read as 0, since converting NaN to an integer is undefined in C++.
    link.send_stats = LinkRecord{{"fps", 59.5}, {"frames_sent", 100}, {"frames_dropped", std::nan("")}};
    sender->set_encoder_feed("cpu");
    ASSERT_TRUE(sender->start("10.0.0.1", 4853, 0, 60, 0.75, "h264"));
    sender->process(0.1);
    LinkSendStats st = sender->get_stats();
    EXPECT_EQ(st.codec, "h264");
    EXPECT_EQ(st.fps, 59.5);
    EXPECT_EQ(st.frames_sent, 100);
    EXPECT_EQ(st.frames_dropped, 0);
    sender->stop();
    EXPECT_TRUE(link.called("stop_send"));
    EXPECT_FALSE(sender->is_active());
}

}  // namespace
}  // namespace vxr

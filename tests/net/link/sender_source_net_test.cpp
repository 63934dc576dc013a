// The JPEG link end to end on loopback: NetSender's datagrams are caught, shuffled, duplicated and
// thinned by a relay, and reassembled and decoded by NetSource.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// Red is a ramp whose value at a given x can be computed, green is noise from 0 to 63 that keeps
// the JPEG from shrinking into a datagram or two, and blue is constant. The same seed gives the
// same picture again.
Image noisy_picture(int w, int h, std::uint32_t seed) {
    Image im = Image::blank(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(rng() & 0x3F);
            p[2] = 200;
        }
    return im;
}

UdpSocket catcher() {
    UdpSocket s;
    EXPECT_TRUE(s.open("127.0.0.1", 0));
    int buf = 4 << 20;
    // The tests read after the sender has written a whole frame or more, so the datagrams must fit
    // in the kernel's buffer until then; 4 << 20 is 4 MiB.
    setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    return s;
}

// Receives until `want` datagrams came or nothing came for a while.
std::vector<UdpDatagram> catch_datagrams(UdpSocket& s, std::size_t want,
                                         std::chrono::milliseconds quiet = std::chrono::seconds(5)) {
    std::vector<UdpDatagram> got;
    auto quiet_since = std::chrono::steady_clock::now();
    while (got.size() < want && std::chrono::steady_clock::now() - quiet_since < quiet) {
        if (auto d = s.receive()) {
            got.push_back(std::move(*d));
            quiet_since = std::chrono::steady_clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return got;
}

std::map<int, std::vector<std::vector<std::uint8_t>>> by_frame(const std::vector<UdpDatagram>& ds) {
    std::map<int, std::vector<std::vector<std::uint8_t>>> frames;
    for (const auto& d : ds) {
        VideoDatagramHeader h;
        EXPECT_EQ(read_video_header(d.bytes.data(), d.bytes.size(), h), DatagramCheck::OK);
        // The bytes keep their headers, so they can be sent on as they are. The map sorts by
        // sequence number, which is the sending order as long as the number doesn't wrap.
        frames[h.seq].push_back(d.bytes);
    }
    return frames;
}

// Sending finishes on the sender's worker, so the count is polled, with 5000 sleeps of 1 ms at
// most. A timeout isn't reported here but left to the caller's own checks. `frames` is a running
// total, not an increment.
void wait_sent(NetSender& s, long frames) {
    for (int i = 0; i < 5000 && s.get_stats().frames_sent < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct JpegLinkNet : ::testing::Test {
    FakeClock clock;
    ImageStreamTarget target;
};

TEST_F(JpegLinkNet, StreamSurvivesReorderingDuplicatesAndLoss) {
    UdpSocket tap = catcher();
    NetSender sender(clock, target, nullptr);
    sender.set_stream_size(320, 180);
    std::uint32_t seed = 1;
    sender.set_source({nullptr, [&] { return noisy_picture(320, 180, seed++); }});
    ASSERT_TRUE(sender.start("127.0.0.1", tap.local_port(), 0, 10, 1.0));
    const int frames = 4;
    for (int i = 0; i < frames; ++i) {
        // One frame is due per call at 10 fps. It is waited for because a frame that comes up
        // while the worker is busy can be dropped.
        sender.process(0.1 + 1e-6);
        wait_sent(sender, i + 1);
    }
    // The count is far above what four frames need, so the catch ends by 300 ms of silence and
    // takes whatever was sent.
    auto caught = by_frame(catch_datagrams(tap, 100000, std::chrono::milliseconds(300)));
    ASSERT_EQ(caught.size(), static_cast<std::size_t>(frames));
    ASSERT_GT(caught.begin()->second.size(), 3u) << "want several datagrams per frame";

    NetSource rx(clock, nullptr);
    rx.set_bind_address("127.0.0.1");
    ASSERT_TRUE(rx.listen(0) == NetError::OK);
    UdpSocket relay;
    ASSERT_TRUE(relay.open("127.0.0.1", 0));
    std::mt19937 rng(3);
    int frame_no = 0;
    for (auto& [seq, packets] : caught) {
        std::shuffle(packets.begin(), packets.end(), rng);
        // Put at index 2, the copy of the first packet arrives third: a b c d becomes a b a c d.
        packets.insert(packets.begin() + 2, packets[0]);  // a duplicate before the frame completes
        // The last entry is outside the duplicated pair, so taking d from a b a c d leaves a real
        // hole.
        if (frame_no == 2) packets.pop_back();  // a loss: this frame never completes
        for (auto& p : packets) ASSERT_TRUE(relay.send_to({"127.0.0.1", rx.local_port()}, p));
        for (int i = 0; i < 5000 && frame_no != 2; ++i) {
            rx.process(0);
            // For frame 3 the sum must pass 3: two good frames and one drop make 3, and the fourth
            // result ends the wait.
            if (rx.get_stats().frames_ok + rx.get_stats().frames_dropped > frame_no) break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++frame_no;
    }
    for (int i = 0; i < 5000 && rx.get_stats().frames_ok < frames - 1; ++i) {
        rx.process(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto st = rx.get_stats();
    EXPECT_EQ(st.frames_ok, frames - 1);
    EXPECT_EQ(st.frames_dropped, 1);  // the incomplete frame, abandoned when the next one began
    EXPECT_EQ(rx.image().width, 320);
    EXPECT_EQ(rx.image().height, 180);
    // 300 * 255 / 320 is 239, and the margin of 12 covers JPEG loss.
    EXPECT_NEAR(rx.image().pixel(300, 90)[0], 300 * 255 / 320, 12);
    EXPECT_NEAR(rx.image().pixel(10, 90)[2], 200, 12);
    // The fake clock never moved, so the picture's age is still zero however long the test took.
    EXPECT_EQ(rx.freshness(), Freshness::LIVE);
}

TEST_F(JpegLinkNet, EveryTargetGetsTheSameFrameAndANewStreamTakesOver) {
    UdpSocket a = catcher(), b = catcher();
    // A fixed 3000-byte result in place of a JPEG makes the datagram count known: three per
    // target.
    NetSender sender(clock, target, nullptr, [](const Image&, double) { return std::vector<std::uint8_t>(3000, 7); });
    sender.set_source({nullptr, [] { return Image::blank(4, 4); }});
    // Two peers on one loopback address differ by port only, so the second lives at 127.0.0.2.
    UdpSocket b2;
    ASSERT_TRUE(b2.open("127.0.0.2", 0));
    int buf = 4 << 20;
    setsockopt(b2.fd(), SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    ASSERT_TRUE(sender.start("127.0.0.1", a.local_port(), 0, 60));
    ASSERT_TRUE(sender.start("127.0.0.2", b2.local_port(), 0, 60));
    sender.process(0.02);
    wait_sent(sender, 1);
    auto got_a = catch_datagrams(a, 3), got_b = catch_datagrams(b2, 3);
    ASSERT_EQ(got_a.size(), 3u);
    ASSERT_EQ(got_b.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got_a[i].bytes, got_b[i].bytes);

    // The new stream id drops both watchers of stream 0 instead of adding a third target.
    ASSERT_TRUE(sender.start("127.0.0.1", b.local_port(), 1, 60));  // stream 1 from a third peer
    EXPECT_EQ(sender.target_ips(), std::vector<std::string>{"127.0.0.1"});
    sender.process(0.02);
    wait_sent(sender, 2);
    auto got_third = catch_datagrams(b, 3);
    ASSERT_EQ(got_third.size(), 3u);
    EXPECT_EQ(got_third[0].bytes[5], 1);  // stream byte
    EXPECT_TRUE(catch_datagrams(a, 1, std::chrono::milliseconds(100)).empty());
}

TEST_F(JpegLinkNet, LargestFrameIsSentAndOneByteMoreIsDropped) {
    UdpSocket tap = catcher();
    // Atomic, since the encoder callback reads it on the worker while the test changes it.
    std::atomic<std::size_t> size{MAX_FRAME_BYTES};
    NetSender sender(clock, target, nullptr,
                     [&](const Image&, double) { return std::vector<std::uint8_t>(size.load(), 0xC3); });
    sender.set_source({nullptr, [] { return Image::blank(4, 4); }});
    LogCapture log;
    ASSERT_TRUE(sender.start("127.0.0.1", tap.local_port(), 0, 60));
    sender.process(0.02);
    wait_sent(sender, 1);
    auto got = catch_datagrams(tap, 724);
    EXPECT_EQ(got.size(), 724u);
    size = MAX_FRAME_BYTES + 1;
    sender.process(0.02);
    // A dropped frame doesn't raise `frames_sent`, so the log line is what tells that the worker
    // has dealt with it.
    for (int i = 0; i < 5000 && !log.contains("exceeds"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.contains("frame 1000001 bytes exceeds 1000000, dropped (lower quality?)"));
    EXPECT_EQ(sender.get_stats().frames_sent, 1);
}

}  // namespace
}  // namespace vxr

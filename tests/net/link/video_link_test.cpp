#include <gtest/gtest.h>

#include "net/link/video_link_desktop.h"
#include "platform/media/h264_decoder.h"
#include "platform/media/h264_encoder.h"
#include "platform/os/log.h"
#include "tests/net/link/link_pictures.h"

namespace vxr {
namespace {

// The round trip test below expects the 128 back in the third colour channel.
Image gradient(int w, int h, int shift) { return test::link_gradient(w, h, shift, 128); }

// The encoder appends to `out`, so the packets of all frames gather there in order and are then
// joined without separators. Each frame shifts the gradient by 4 more (0, 4, 8 and so on), so no
// two neighbours are the same. `packets` is for callers that also need the packet borders.
std::vector<std::uint8_t> encode_stream(int w, int h, int frames, std::vector<H264Packet>* packets = nullptr) {
    H264Encoder enc;
    EXPECT_TRUE(enc.open({w, h, 10.0, 500000}));
    std::vector<H264Packet> out;
    for (int i = 0; i < frames; ++i) {
        Image im = gradient(w, h, i * 4);
        EXPECT_TRUE(enc.encode(im.rgba.data(), w, h, 4, out));
    }
    std::vector<std::uint8_t> bytes;
    for (auto& p : out) bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
    if (packets) *packets = out;
    return bytes;
}

TEST(H264Codec, RoundTripKeepsSizeAndPictureInAnyCuts) {
    std::vector<H264Packet> packets;
    auto stream = encode_stream(160, 90, 6, &packets);
    ASSERT_EQ(packets.size(), 6u);  // zero latency: one access unit out per frame in
    EXPECT_TRUE(packets[0].key);

    // Pieces of 7 bytes cut through start codes and headers, 1000 gives borders unrelated to the
    // packets, and the last size feeds everything at once. The decoder has to find the pictures
    // itself in each case.
    for (std::size_t cut : {std::size_t{7}, std::size_t{1000}, stream.size()}) {
        H264Decoder dec;
        std::vector<Image> pictures;
        for (std::size_t off = 0; off < stream.size(); off += cut)
            dec.feed(stream.data() + off, std::min(cut, stream.size() - off),
                     [&](Image&& p) { pictures.push_back(std::move(p)); });
        // The parser holds the newest access unit until the next one starts: all but the last come out.
        ASSERT_GE(pictures.size(), 5u) << cut;
        // H.264 codes blocks of 16 rows, so 90 rows are stored as 96 and cropped. A decoder that
        // ignored the cropping would report the wrong height.
        EXPECT_EQ(pictures[0].width, 160);
        EXPECT_EQ(pictures[0].height, 90);
        Image want = gradient(160, 90, 0);
        // Compression and the conversion to and from YUV both change values a little, so the
        // centre pixel is compared within 16 steps rather than exactly.
        EXPECT_NEAR(pictures[0].pixel(80, 45)[0], want.pixel(80, 45)[0], 16);
        EXPECT_NEAR(pictures[0].pixel(80, 45)[1], want.pixel(80, 45)[1], 16);
        EXPECT_NEAR(pictures[0].pixel(80, 45)[2], 128, 16);
    }
}

TEST(H264Codec, OversizedPicturesAreRefusedBeforeDecoding) {
    auto stream = encode_stream(160, 90, 3);
    LogCapture log;
    // Both sides of the stream's 160x90 exceed this limit. The refusal must show in the return
    // value, the counter and the log.
    H264Decoder small(64, 64);
    int pictures = small.feed(stream.data(), stream.size(), [](Image&&) {});
    EXPECT_EQ(pictures, 0);
    EXPECT_GE(small.refused_pictures(), 1);
    EXPECT_TRUE(log.contains("picture of 160x90 refused (limit 64x64")) << log.text();

    // Bytes that are no H.264 at all give nothing and do not crash.
    std::vector<std::uint8_t> noise(4096);
    // Neighbouring bytes differ by 37 (11, 48, 85 and so on), so two zero bytes never stand
    // together and no H.264 start code can occur.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    H264Decoder dec;
    EXPECT_EQ(dec.feed(noise.data(), noise.size(), [](Image&&) {}), 0);
}

TEST(H264Codec, EncoderRefusesUnusableSizes) {
    LogCapture log;
    H264Encoder enc;
    EXPECT_FALSE(enc.open({161, 90, 10.0, 500000}));  // odd width
    EXPECT_FALSE(enc.open({160, 90, 0.0, 500000}));
    ASSERT_TRUE(enc.open({160, 90, 10.0, 500000}));
    std::vector<H264Packet> out;
    std::vector<std::uint8_t> px(160 * 90 * 3);
    // Two bytes per pixel is no accepted layout, while three is, and the buffer is sized for
    // three. The refused call must leave the encoder usable for the next one.
    EXPECT_FALSE(enc.encode(px.data(), 160, 90, 2, out));
    EXPECT_TRUE(enc.encode(px.data(), 160, 90, 3, out));
}

struct DesktopLinkFixture : ::testing::Test {
    FakeClock clock;
    MainQueue queue;
};

TEST_F(DesktopLinkFixture, KnobsMakeProbeCallsMissing) {
    VideoLinkDesktopOptions opts;
    opts.has_gpu_feed = false;
    opts.has_srt = false;
    opts.has_slot_api = false;
    opts.has_srt_latency = false;
    opts.has_receive_peer = false;
    VideoLinkDesktop old(clock, queue, opts);
    // With a reader set, the missing start_send_gpu below can only come from the has_gpu_feed
    // option. The second link shows the other cause: the option is on but there is no reader.
    old.set_texture_reader([](unsigned, int, int) { return Image{}; });
    EXPECT_FALSE(old.set_send_transport("srt").has_value());
    EXPECT_EQ(old.set_send_transport("tcp"), std::optional<bool>(true));
    EXPECT_FALSE(old.start_send_gpu("127.0.0.1", 9, 160, 90, 10, 500000).has_value());
    EXPECT_FALSE(old.start_receive_srt("127.0.0.1", 9, 9, 1, 160, 90).has_value());
    EXPECT_FALSE(old.is_receiving_slot("tcp").has_value());
    EXPECT_FALSE(old.set_srt_latency(40).has_value());
    EXPECT_FALSE(old.set_receive_peer("tcp", "127.0.0.1").has_value());
    EXPECT_TRUE(old.get_send_stats().has_value());  // the send path itself is there
    EXPECT_EQ(old.is_receiving(), std::optional<bool>(false));

    VideoLinkDesktop full(clock, queue);
    EXPECT_FALSE(full.start_send_gpu("127.0.0.1", 9, 160, 90, 10, 500000).has_value());  // no reader yet
    EXPECT_EQ(full.set_send_transport("srt"), std::optional<bool>(true));
    // An unknown transport is refused with false, not reported as missing, so a caller can tell a
    // bad value from an old link.
    EXPECT_EQ(full.set_send_transport("quic"), std::optional<bool>(false));
    // Out-of-range latencies are accepted and clamped to 10 to 4000 ms: 1 becomes 10 and 99999
    // becomes 4000.
    EXPECT_EQ(full.set_srt_latency(1), std::optional<bool>(true));
    EXPECT_EQ(full.srt_latency_ms(), 10);
    EXPECT_EQ(full.set_srt_latency(99999), std::optional<bool>(true));
    EXPECT_EQ(full.srt_latency_ms(), 4000);
}

TEST_F(DesktopLinkFixture, RefusesTargetsThatAreNotAddressLiterals) {
    LogCapture log;
    VideoLinkDesktop link(clock, queue);
    struct Case {
        const char* host;
        int port;
    };
    // A host text that could add URL options, a name that would need resolving, bad ports.
    for (Case c : {Case{"127.0.0.1?mode=listener&passphrase=x", 4860}, Case{"td.local", 4860},
                   Case{"127.0.0.1", 0}, Case{"127.0.0.1", 70000}}) {
        // Pulling and sending must turn down the same targets. 0 and 70000 lie outside the usable
        // ports 1 to 65535.
        EXPECT_EQ(link.start_receive_srt(c.host, c.port, 4850, 1, 1280, 720), std::optional<bool>(false)) << c.host;
        EXPECT_EQ(link.start_send(c.host, c.port, 160, 90, 10, 500000), std::optional<bool>(false)) << c.host;
    }
    EXPECT_TRUE(log.contains("srt pull refused: bad target"));
    EXPECT_EQ(link.set_receive_peer("tcp", "not an ip"), std::optional<bool>(false));
    EXPECT_EQ(link.set_receive_peer("tcp", ""), std::optional<bool>(true));
    // None of the refused pulls may leave the slot marked as receiving.
    EXPECT_FALSE(link.is_receiving_slot("srt").value());
}

}  // namespace
}  // namespace vxr

// What keeps the H.264 link's pictures from waiting: no coalescing on its TCP sockets, and an encoder and
// parser that hand each picture on from its own call, at the link's size (where the encoder splits a
// picture into slices).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>

#include "net/link/video_link_tcp.h"
#include "platform/media/h264_decoder.h"
#include "platform/media/h264_encoder.h"
#include "tests/net/link/link_pictures.h"

namespace vxr {
namespace {

bool no_delay(int fd) {
    int v = 0;
    socklen_t len = sizeof v;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &len) == 0 && v != 0;
}

TEST(LinkLatency, BothEndsOfTheTcpStreamSendSmallWritesAtOnce) {
    LinkTcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0));
    LinkTcpStream sender;
    ASSERT_TRUE(sender.connect("127.0.0.1", listener.port(), 2000));
    LinkTcpStream receiver;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!receiver.is_open() && std::chrono::steady_clock::now() < until) receiver = listener.accept(100);
    ASSERT_TRUE(receiver.is_open());
    EXPECT_TRUE(no_delay(sender.fd()));
    EXPECT_TRUE(no_delay(receiver.fd()));
}

TEST(LinkLatency, EachPictureLeavesTheEncoderAndTheParserFromItsOwnCall) {
    constexpr int W = 1280, H = 720, FRAMES = 8;
    H264Encoder enc;
    ASSERT_TRUE(enc.open({W, H, 60.0, 4'000'000}));
    H264Decoder dec;
    // What the sender writes after each picture so the receiver's parser sees it end.
    static const std::uint8_t AUD[] = {0, 0, 0, 1, 9, 0xF0};
    std::vector<H264Packet> packets;
    int pictures = 0;
    for (int i = 0; i < FRAMES; ++i) {
        Image im = test::link_gradient(W, H, i * 9, static_cast<std::uint8_t>(i * 20));
        const std::size_t before = packets.size();
        ASSERT_TRUE(enc.encode(im.rgba.data(), W, H, 4, packets));
        ASSERT_EQ(packets.size(), before + 1) << "frame " << i << " held back by the encoder";
        const auto& p = packets.back();
        dec.feed(p.bytes.data(), p.bytes.size(), [&](Image&&) { ++pictures; });
        dec.feed(AUD, sizeof AUD, [&](Image&&) { ++pictures; });
        EXPECT_EQ(pictures, i + 1) << "frame " << i << " held back by the parser or decoder";
    }
}

}  // namespace
}  // namespace vxr

// A stream with no start code into the H.264 link receiver: its memory stays within a few pictures' worth
// (the decoder would otherwise keep every byte, looking for the end of a picture), it says so once, and the
// next real stream on the same receiver is decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "net/link/h264_stream_guard.h"
#include "net/link/video_link_desktop.h"
#include "net/link/video_link_tcp.h"
#include "platform/media/h264_encoder.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "tests/net/link/link_pictures.h"

namespace vxr {
namespace {

// Memory of this process held in RAM, in kB, read from Linux's /proc. Returns -1 when the entry
// cannot be found.
long resident_kb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        // Skips the rest of the line, so that its values are not taken for keys; `key` merely
        // serves as scratch space.
        std::getline(in, key);
    }
    return -1;
}

std::vector<std::uint8_t> rgb_of(const Image& im) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(im.width) * im.height * 3);
    // Drops the alpha byte: `i` moves by four and `j` by three, so the second pixel goes from
    // bytes 4..6 to bytes 3..5.
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = im.rgba[i];
        rgb[j + 1] = im.rgba[i + 1];
        rgb[j + 2] = im.rgba[i + 2];
    }
    return rgb;
}

int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Waits in real time and returns false once the limit has passed. The queue is drained before each
// check, so that work handed to this thread since the last round counts.
template <typename F>
bool wait_until(MainQueue& queue, F done, int limit_ms = 60000) {
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(limit_ms)) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(H264Flood, AStreamWithoutStartCodesCostsBoundedMemoryAndTheNextStreamDecodes) {
    SystemClock clock;
    MainQueue queue;
    LogCapture log;
    VideoLinkDesktopOptions o;
    o.bind_ip = "127.0.0.1";
    VideoLinkDesktop rx(clock, queue, o);
    int pictures = 0;
    rx.set_texture_upload([&](unsigned, const Image&) { ++pictures; });
    ASSERT_TRUE(rx.start_receive(0, 7, 1280, 720).value());
    const int port = rx.receive_port("tcp");

    // Taken once the receiver is running, so its own start-up cost is not counted as growth.
    const long before = resident_kb();
    {
        // The inner block closes this connection before the real stream connects.
        LinkTcpStream flood;
        ASSERT_TRUE(flood.connect("127.0.0.1", port, 2000));
        // A start code needs zero bytes and 0x55 is not one, so none can occur, not even across
        // two writes. 256 writes of 1 MiB make 256 MiB.
        std::vector<std::uint8_t> junk(1 << 20, 0x55);
        for (int i = 0; i < 256; ++i) ASSERT_TRUE(flood.write_all(junk.data(), junk.size(), 10000));
        // The receiver has read nearly all of it once the writes are done; the rest comes within moments.
        wait_until(queue, [&] { return log.contains("dropped to the next start code"); }, 5000);
        // The message appears at the first cut, which may come long before the end of the flood;
        // this pause lets the receiver read what is left before memory is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const long grown_mb = (resident_kb() - before) / 1024;
    EXPECT_LT(grown_mb, 48) << "256 MB without a start code grew the receiver by " << grown_mb << " MB";
    // One message for the whole flood, however many reads it took, or the log would grow in place
    // of the buffer.
    EXPECT_EQ(occurrences(log.text(), "dropped to the next start code"), 1) << log.text();

    // A real stream after it, on the same receiver.
    H264EncoderConfig cfg;
    cfg.width = 160;
    cfg.height = 90;
    cfg.fps = 30;
    cfg.bitrate_bps = 500000;
    H264Encoder enc;
    ASSERT_TRUE(enc.open(cfg));
    LinkTcpStream tx;
    ASSERT_TRUE(tx.connect("127.0.0.1", port, 2000));
    auto rgb = rgb_of(test::link_gradient(160, 90, 0, 60));
    std::vector<H264Packet> packets;
    // Encodes and sends the same picture again on each round, because an encoder may take in a
    // picture without giving out a packet yet. Two uploads show that decoding carries on after the
    // first.
    EXPECT_TRUE(wait_until(queue, [&] {
        packets.clear();
        if (enc.encode(rgb.data(), 160, 90, 3, packets)) {
            for (const auto& p : packets) tx.write_all(p.bytes.data(), p.bytes.size(), 1000);
        }
        rx.pump_frame();
        return pictures >= 2;
    }));
}

TEST(H264Flood, TheGuardCutsAtTheNextStartCodeEvenAcrossPushes) {
    LogCapture log;
    H264StreamGuard guard(1000, "test");
    std::vector<std::uint8_t> fed;
    int resets = 0;
    // Stands in for the decoder and records what the guard lets through.
    auto feed = [&](const std::uint8_t* p, std::size_t n) {
        fed.insert(fed.end(), p, p + n);
        return 0;
    };
    std::vector<std::uint8_t> junk(5000, 0x77);
    // Of 5000 bytes without a start code, the first 1000 go through. Then the guard resets the
    // decoder once and drops the rest.
    guard.push(junk.data(), junk.size(), feed, [&] { ++resets; });
    EXPECT_EQ(fed.size(), 1000u);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(guard.dropping());
    // A start code split over two pushes: 00 | 00 01 65.
    const std::uint8_t a[] = {0x12, 0x00};
    const std::uint8_t b[] = {0x00, 0x01, 0x65, 0x88};
    fed.clear();
    guard.push(a, sizeof a, feed, [&] { ++resets; });
    guard.push(b, sizeof b, feed, [&] { ++resets; });
    EXPECT_FALSE(guard.dropping());
    // The 0x12 is lost, but the zero that ended the first push comes back in front of the second:
    // the guard must hold back zeros at the end of a push, as they may begin a start code.
    EXPECT_EQ(fed, (std::vector<std::uint8_t>{0, 0, 1, 0x65, 0x88}));
    // Dropping went on into the first short push without another message.
    EXPECT_EQ(occurrences(log.text(), "dropped to the next start code"), 1);
}

}  // namespace
}  // namespace vxr

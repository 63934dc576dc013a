// The desktop video-link stand-in on loopback: between two stand-ins, and with the ffmpeg command-line
// tools as the peer on the other end (H.264 over TCP both ways, MPEG-TS over SRT both ways), and the
// link sender and receiver driving it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_link_desktop.h"
#include "net/link/video_link_tcp.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/net/link/link_pictures.h"

namespace vxr {
namespace {

// An outside program's output is not read here: it goes nowhere, so the program never blocks on it.
test::ChildProcess quiet_child(std::vector<std::string> argv) {
    test::ChildOptions opts;
    opts.stdout_path = "/dev/null";
    return test::ChildProcess(std::move(argv), opts);
}

// Port 0 lets the system pick a port. The listener goes away on return, so the number is free for
// ffmpeg to bind but nothing reserves it: ask for it right before starting the peer.
int free_tcp_port() {
    LinkTcpListener l;
    EXPECT_TRUE(l.listen("127.0.0.1", 0));
    return l.port();
}

// SRT runs over UDP, and a port that is free for TCP says nothing about UDP, so the SRT tests need
// their own probe.
int free_udp_port() {
    UdpSocket s;
    EXPECT_TRUE(s.open("127.0.0.1", 0));
    return s.local_port();
}

Image gradient(int w, int h, int shift) { return test::link_gradient(w, h, shift, 60); }

// Packs RGBA into the three-byte pixels that push_frame is given here: the read index steps by 4
// and the write index by 3, so every fourth byte is dropped. A 160x90 picture becomes 43200 bytes.
// Rows are taken to lie back to back, with no padding between them.
std::vector<std::uint8_t> rgb_of(const Image& im) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(im.width) * im.height * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = im.rgba[i];
        rgb[j + 1] = im.rgba[i + 1];
        rgb[j + 2] = im.rgba[i + 2];
    }
    return rgb;
}

// Frame lines of ffmpeg's framemd5 output whose picture is `bytes` large.
int framemd5_frames(const std::filesystem::path& p, int bytes) {
    std::istringstream in(test::read_file(p));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Lines that start with '#' are the framemd5 header, not frames.
        if (line.empty() || line[0] == '#') continue;
        // The size stands in a column that may be padded with spaces, hence the two forms. The
        // separator in front and the comma behind keep a size of 21600 from matching inside 121600
        // or 216000.
        if (line.find(", " + std::to_string(bytes) + ",") != std::string::npos ||
            line.find(" " + std::to_string(bytes) + ",") != std::string::npos)
            ++n;
    }
    return n;
}

// One call of the upload callback: which texture name it was for and how large the picture was.
// The pixels are not kept, so these tests check names and sizes.
struct Upload {
    unsigned texture;
    int width, height;
};

// The links are locals of each test, so they are destroyed before the clock, the queue and the
// lists that their callbacks write to. Keep it that way: a link that outlived the fixture would
// call into freed members.
struct LinkNet : ::testing::Test {
    SystemClock clock;
    MainQueue queue;
    LogCapture log;
    std::vector<Upload> uploads;
    std::vector<std::tuple<int, int, std::string>> geometry;

    VideoLinkDesktopOptions loopback() {
        VideoLinkDesktopOptions o;
        o.bind_ip = "127.0.0.1";
        return o;
    }
    // Records what the receiver hands out instead of touching a GPU. Call it before the first
    // pump, or early uploads and the single size report are missed.
    void watch(VideoLinkDesktop& rx) {
        rx.set_texture_upload([this](unsigned tex, const Image& p) { uploads.push_back({tex, p.width, p.height}); });
        rx.frame_geometry.connect([this](int w, int h, const std::string& slot) { geometry.emplace_back(w, h, slot); });
    }
    // Runs main-thread frames (about 5 ms each) until `done` or the limit.
    template <typename F>
    bool frames_until(F done, int limit_ms = 15000, std::function<void()> each = {}) {
        // Each round runs `each`, then the queued main-thread work, then `done`, so `done` sees
        // what this round's queue delivered. `each` therefore runs at least once even if the
        // condition already holds. The limit is real time, because network threads and child
        // processes do not follow a test clock.
        auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(limit_ms)) {
            if (each) each();
            queue.drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(LinkNet, TcpBetweenTwoStandIns) {
    VideoLinkDesktop rx(clock, queue, loopback()), tx(clock, queue, loopback());
    watch(rx);
    // Port 0 leaves the choice to the system, and receive_port gives the result to the sender. The
    // 7 comes back as the texture of each upload. 1280x720 does not fix the picture size: 160x90
    // is sent and 160x90 is what arrives.
    ASSERT_EQ(rx.start_receive(0, 7, 1280, 720), std::optional<bool>(true));
    ASSERT_EQ(rx.is_receiving_slot("tcp"), std::optional<bool>(true));
    ASSERT_EQ(tx.set_send_transport("tcp"), std::optional<bool>(true));
    ASSERT_EQ(tx.start_send("127.0.0.1", rx.receive_port("tcp"), 160, 90, 30, 500000), std::optional<bool>(true));
    int shift = 0;
    auto rgb = rgb_of(gradient(160, 90, 0));
    // Pushing goes on in every round because the connection comes up in the background. The pump
    // sits in the condition, since uploads appear when the receiver is pumped.
    ASSERT_TRUE(frames_until([&] { rx.pump_frame(); return uploads.size() >= 3; }, 15000, [&] {
        tx.push_frame(rgb.data(), rgb.size(), 160, 90);
        ++shift;
    }));
    EXPECT_EQ(uploads[0].texture, 7u);
    EXPECT_EQ(uploads[0].width, 160);
    EXPECT_EQ(uploads[0].height, 90);
    ASSERT_EQ(geometry.size(), 1u);  // reported once, when the size first showed
    EXPECT_EQ(geometry[0], std::make_tuple(160, 90, std::string("tcp")));
    LinkRecord st = rx.get_stats_slot("tcp").value();
    EXPECT_GE(link_stat(st, "frames_ok"), 3);
    EXPECT_GE(link_stat(st, "last_frame_msec"), 0);
    EXPECT_GE(link_count(tx.get_send_stats().value(), "frames_sent"), 3);
    rx.stop_receive_slot("tcp");
    EXPECT_EQ(rx.is_receiving_slot("tcp"), std::optional<bool>(false));
}

TEST_F(LinkNet, APictureArrivesWithoutWaitingForTheNextOne) {
    VideoLinkDesktop rx(clock, queue, loopback()), tx(clock, queue, loopback());
    watch(rx);
    ASSERT_TRUE(rx.start_receive(0, 7, 1280, 720).value());
    ASSERT_TRUE(tx.start_send("127.0.0.1", rx.receive_port("tcp"), 160, 90, 30, 500000).value());
    auto rgb = rgb_of(gradient(160, 90, 0));
    // Frames pushed before the connection is up are dropped; push until one was sent, then stop.
    long pushed = 0;
    // True when every pushed picture has been counted as sent or dropped. With 4 pushed, 3 dropped
    // and 1 sent it holds; right after a fifth push it does not. Waiting for it keeps at most one
    // picture in flight.
    auto settled = [&] {
        LinkRecord st = tx.get_send_stats().value();
        return link_count(st, "frames_sent") + link_count(st, "frames_dropped") == pushed;
    };
    ASSERT_TRUE(frames_until([&] { return link_count(tx.get_send_stats().value(), "frames_sent") >= 1; }, 10000, [&] {
        if (settled()) {
            tx.push_frame(rgb.data(), rgb.size(), 160, 90);
            ++pushed;
        }
    }));
    // The last round may have pushed one more picture before the condition was checked. Wait for
    // that one too, or the sent count read next could still grow and the comparison would be
    // against a stale number.
    ASSERT_TRUE(frames_until(settled, 5000));
    long sent = link_count(tx.get_send_stats().value(), "frames_sent");
    // Every sent picture reaches the receiver, the last one included, with nothing sent after it (a newer
    // picture may replace one not yet pumped: that one counts as dropped).
    auto arrived = [&] {
        // Pumping inside the count lets each poll take in what has arrived since the last one.
        rx.pump_frame();
        LinkRecord st = rx.get_stats_slot("tcp").value();
        return link_count(st, "frames_ok") + link_count(st, "frames_dropped");
    };
    EXPECT_TRUE(frames_until([&] { return arrived() == sent; }, 3000)) << arrived() << " of " << sent;
}

TEST_F(LinkNet, ReceivePeerFilterTurnsStrangersAway) {
    VideoLinkDesktop rx(clock, queue, loopback()), tx(clock, queue, loopback());
    watch(rx);
    ASSERT_TRUE(rx.start_receive(0, 7, 1280, 720).value());
    ASSERT_TRUE(rx.set_receive_peer("tcp", "127.0.0.2").value());
    ASSERT_TRUE(tx.start_send("127.0.0.1", rx.receive_port("tcp"), 160, 90, 30, 500000).value());
    auto rgb = rgb_of(gradient(160, 90, 0));
    EXPECT_TRUE(frames_until([&] { return log.contains("refused a sender at 127.0.0.1 (expecting 127.0.0.2"); },
                             10000, [&] { tx.push_frame(rgb.data(), rgb.size(), 160, 90); }));
    // The wait above does not pump. Without this call the list would be empty even if a picture
    // had been accepted, and the next check would prove nothing.
    rx.pump_frame();
    EXPECT_TRUE(uploads.empty());
}

TEST_F(LinkNet, FfmpegSendsH264IntoOurTcpReceiver) {
    VideoLinkDesktop rx(clock, queue, loopback());
    watch(rx);
    // The receiver has to listen before ffmpeg starts, because ffmpeg gives up if its connection
    // is refused.
    ASSERT_TRUE(rx.start_receive(0, 3, 1280, 720).value());
    // Five seconds at 10 pictures a second give 50, and three are enough. -re paces them in real
    // time, -g 10 puts a key picture in every second, and -bf 0 with zerolatency keeps the encoder
    // from holding pictures back.
    test::ChildProcess ff = quiet_child({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
              "testsrc2=size=160x90:rate=10", "-t", "5", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
              "zerolatency", "-bf", "0", "-g", "10", "-f", "h264",
              "tcp://127.0.0.1:" + std::to_string(rx.receive_port("tcp"))});
    ASSERT_TRUE(ff.started());
    ASSERT_TRUE(frames_until([&] { rx.pump_frame(); return uploads.size() >= 3; }));
    EXPECT_EQ(uploads.back().width, 160);
    EXPECT_EQ(uploads.back().height, 90);
    EXPECT_EQ(std::get<2>(geometry.at(0)), "tcp");
}

TEST_F(LinkNet, OurTcpSenderIntoFfmpeg) {
    test::TempDir dir;
    // Here ffmpeg is the listener, so the port must be known before it starts and goes into its
    // command line.
    int port = free_tcp_port();
    test::ChildProcess ff = quiet_child({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "h264", "-i",
              "tcp://127.0.0.1:" + std::to_string(port) + "?listen=1", "-frames:v", "3", "-f", "framemd5",
              (dir / "out.md5").string()});
    ASSERT_TRUE(ff.started());
    VideoLinkDesktop tx(clock, queue, loopback());
    ASSERT_TRUE(tx.start_send("127.0.0.1", port, 160, 90, 30, 500000).value());
    auto rgb = rgb_of(gradient(160, 90, 0));
    // The sender retries its connection every second until ffmpeg listens.
    ASSERT_TRUE(frames_until([&] { return ff.exited(); }, 20000, [&] { tx.push_frame(rgb.data(), rgb.size(), 160, 90); }));
    EXPECT_EQ(ff.wait_exit(0), 0);
    // framemd5 lists decoded pictures. In 4:2:0 each pixel has one brightness byte and each 2x2
    // block shares two colour bytes: 160 * 90 * 3 / 2 = 21600 bytes, so a wrong size would not be
    // counted.
    EXPECT_EQ(framemd5_frames(dir / "out.md5", 160 * 90 * 3 / 2), 3) << test::read_file(dir / "out.md5");
}

TEST_F(LinkNet, OurSrtSenderWithTheGpuFeedIntoFfmpeg) {
    test::TempDir dir;
    int port = free_udp_port();
    test::ChildProcess ff = quiet_child({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "mpegts", "-i",
              "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener", "-frames:v", "3", "-f", "framemd5",
              (dir / "out.md5").string()});
    ASSERT_TRUE(ff.started());
    VideoLinkDesktop tx(clock, queue, loopback());
    int reads = 0;
    // Stands in for the GPU read. Any name but 5 gives an empty picture, so ffmpeg can only get
    // its three pictures if the link passes on the name set below. The shift follows the read
    // count, which makes successive pictures differ.
    tx.set_texture_reader([&](unsigned tex, int w, int h) {
        ++reads;
        return tex == 5 ? gradient(w, h, reads) : Image{};
    });
    ASSERT_TRUE(tx.set_srt_latency(40).value());
    ASSERT_TRUE(tx.set_send_transport("srt").value());
    ASSERT_EQ(tx.start_send_gpu("127.0.0.1", port, 160, 90, 30, 500000), std::optional<bool>(true));
    tx.set_send_texture(5, 160, 90);
    // No picture is pushed here: process drives the feed. A step of 0.04 s is longer than one
    // picture at 30 a second (about 0.033 s), so each round has one due.
    ASSERT_TRUE(frames_until([&] { return ff.exited(); }, 20000, [&] { tx.process(0.04); }));
    EXPECT_EQ(ff.wait_exit(0), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(framemd5_frames(dir / "out.md5", 160 * 90 * 3 / 2), 3) << test::read_file(dir / "out.md5");
}

TEST_F(LinkNet, OurSrtPullFromAnFfmpegListener) {
    int port = free_udp_port();
    test::ChildProcess ff = quiet_child({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
              "testsrc2=size=160x90:rate=10", "-t", "8", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
              "zerolatency", "-bf", "0", "-g", "10", "-f", "mpegts",
              "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener"});
    ASSERT_TRUE(ff.started());
    VideoLinkDesktop rx(clock, queue, loopback());
    watch(rx);
    // The pull is re-armed while ffmpeg is not listening yet, as the receiver does.
    auto last_arm = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(frames_until([&] { rx.pump_frame(); return uploads.size() >= 3; }, 20000, [&] {
        // last_arm starts one second in the past, so the first round arms at once. After that,
        // attempts are at least 300 ms apart, which gives a pull time to connect before it is
        // replaced.
        if (!rx.is_receiving_slot("srt").value() && std::chrono::steady_clock::now() - last_arm > std::chrono::milliseconds(300)) {
            last_arm = std::chrono::steady_clock::now();
            rx.start_receive_srt("127.0.0.1", port, 4850, 9, 1280, 720);
        }
    }));
    EXPECT_EQ(uploads.back().texture, 9u);
    EXPECT_EQ(uploads.back().width, 160);
    EXPECT_EQ(geometry.at(0), std::make_tuple(160, 90, std::string("srt")));
}

// A texture without GL. Its fixed name 21 shows up again in the uploads, which proves that the
// receiver gave the link the name of the texture its factory made.
class PlainTexture final : public ExternalTexture {
public:
    PlainTexture(int w, int h) : w(w), h(h) {}
    unsigned gl_name() const override { return 21; }
    int width() const override { return w; }
    int height() const override { return h; }
    void resize(int w_, int h_) override { w = w_; h = h_; }
    int w, h;
};

TEST_F(LinkNet, SenderAndReceiverCarryH264ThroughTheStandIn) {
    VideoLinkDesktop rx_link(clock, queue, loopback()), tx_link(clock, queue, loopback());
    watch(rx_link);
    NetSource rx(clock, &rx_link, [](int w, int h) { return std::make_unique<PlainTexture>(w, h); });
    rx.set_codec("h264");
    // Listening comes first, since the sender needs the port the system picked.
    ASSERT_TRUE(rx.listen(0) == NetError::OK);
    ImageStreamTarget target;
    NetSender tx(clock, target, &tx_link);
    tx.set_source({nullptr, [] { return gradient(160, 90, 0); }});
    ASSERT_TRUE(tx.start("127.0.0.1", rx_link.receive_port("tcp"), 0, 30, 0.75, "h264"));
    EXPECT_FALSE(tx.gpu_feed_running());  // no texture reader on this desktop: the CPU feed
    EXPECT_TRUE(log.contains("plugin predates the GPU feed"));
    // The test never pumps the link itself: the receiver's process has to do it for uploads to
    // appear. The small extra in the sender's step keeps rounding from leaving it just short of
    // one picture interval.
    ASSERT_TRUE(frames_until([&] { return rx.freshness() == Freshness::LIVE && !uploads.empty(); }, 20000, [&] {
        tx.process(1.0 / 30.0 + 1e-6);
        rx.process(0.0);
    }));
    EXPECT_EQ(uploads.back().texture, 21u);
    // The source is 160x90, yet the stream has the H.264 link's own width: the size is the
    // sender's choice, not the source's.
    EXPECT_EQ(uploads.back().width, H264_SIZE_W);
    EXPECT_TRUE(rx.is_listening());
    // The result is ignored because the checks below decide. The wait gives the sender's
    // statistics time to catch up with pictures that have already arrived.
    frames_until([&] { return tx.get_stats().frames_sent > 0; }, 3000, [&] { tx.process(0.04); });
    EXPECT_EQ(tx.get_stats().codec, "h264");
    EXPECT_GT(tx.get_stats().frames_sent, 0);
    tx.stop();
    rx.stop();
    EXPECT_FALSE(rx.is_listening());
}

}  // namespace
}  // namespace vxr

// Link latency on loopback, from the moment the sender captures a frame to the moment the receiver has
// the decoded picture: the JPEG path (640x360, NetSender -> UDP -> NetSource) and the H.264 path
// (1280x720, NetSender -> desktop stand-in over TCP -> NetSource). Frames are streamed at 30 fps; each
// carries its number as a grey block that survives compression. Median and 99th percentile.
// The JPEG path is also timed to the picture uploaded into a GL texture (upload_link_picture, then
// glFinish, on the headless context): send to decoded texture. Without GL that figure is left out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "bench/support/gl_bench.h"
#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_link_desktop.h"
#include "platform/scene/main_queue.h"
#include "bench/support/picture_number.h"

using namespace vxr;

namespace {

constexpr int FRAMES = 150;
constexpr double FPS = 30.0;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Image numbered(int w, int h, int id) {
    Image im = Image::blank(w, h, 30, 90, 150);
    bench::stamp_number(im, id);
    return im;
}

using bench::number_of;

struct Figures {
    double median = 0, p99 = 0;
    std::size_t samples = 0;
};

Figures figures(std::vector<double> v) {
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.median = v[v.size() / 2];
    f.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.99))];
    f.samples = v.size();
    return f;
}

// What the receiving side found in one poll: the number read off a new picture (-1: none) and when the
// decoded picture was there (the poll may go on to upload it).
struct Arrival {
    int id = -1;
    double picture_ms = 0;
};

struct Latencies {
    std::vector<double> picture;  // capture to decoded picture
    std::vector<double> done;     // capture to the end of the poll that found it
};

// Streams FRAMES frames and collects capture-to-picture times; `poll` runs the receiving side once.
template <typename Poll>
Latencies stream(NetSender& tx, int& current, Poll poll) {
    std::map<int, double> sent;  // frame number mod 16 -> capture time
    Latencies lat;
    double next = now_ms();
    int id = 0;
    double end = now_ms() + FRAMES / FPS * 1000.0 + 1000.0;
    while (now_ms() < end) {
        if (id < FRAMES && now_ms() >= next) {
            current = id;
            sent[id % 16] = now_ms();
            tx.process(1.0 / FPS + 1e-6);
            ++id;
            next += 1000.0 / FPS;
        }
        Arrival got = poll();
        double done = now_ms();
        if (got.id >= 0 && sent.count(got.id)) {
            lat.picture.push_back(got.picture_ms - sent[got.id]);
            lat.done.push_back(done - sent[got.id]);
            sent.erase(got.id);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return lat;
}

}  // namespace

int main() {
    SystemClock clock;
    int current = 0;

    {
        // The receiver's texture lives on the headless context; without one only the picture is timed.
        auto gl = bench::open_headless_gl("latency");
        Texture shown;
        ImageStreamTarget target;
        NetSender tx(clock, target, nullptr);
        tx.set_source({nullptr, [&] { return numbered(640, 360, current); }});
        NetSource rx(clock, nullptr);
        rx.set_bind_address("127.0.0.1");
        rx.listen(0);
        tx.start("127.0.0.1", rx.local_port(), 0, FPS, 0.75);
        std::uint64_t seen = 0;
        auto lat = stream(tx, current, [&] {
            rx.process(0);
            if (rx.image_serial() == seen) return Arrival{};
            seen = rx.image_serial();
            Arrival a{number_of(rx.image()), now_ms()};
            if (gl) {
                if (!upload_link_picture(shown, rx.image())) return Arrival{};  // not in the texture: not timed
                glFinish();  // the upload has reached the texture
            }
            return a;
        });
        Figures f = figures(lat.picture);
        std::printf("net.latency_median_ms = %.2f ms\n", f.median);
        std::printf("net.latency_p99_ms = %.2f ms\n", f.p99);
        std::printf("net.latency_frames = %zu frames\n", f.samples);
        if (gl) {
            Figures t = figures(lat.done);
            std::printf("net.latency_texture_median_ms = %.2f ms\n", t.median);
            std::printf("net.latency_texture_p99_ms = %.2f ms\n", t.p99);
            std::printf("net.latency_texture_frames = %zu frames\n", t.samples);
        }
    }
    {
        MainQueue queue;
        VideoLinkDesktopOptions o;
        o.bind_ip = "127.0.0.1";
        VideoLinkDesktop rx_link(clock, queue, o), tx_link(clock, queue, o);
        int got = -1;
        rx_link.set_texture_upload([&](unsigned, const Image& p) { got = number_of(p); });
        class Tex final : public ExternalTexture {
        public:
            unsigned gl_name() const override { return 1; }
            int width() const override { return 1280; }
            int height() const override { return 720; }
            void resize(int, int) override {}
        };
        NetSource rx(clock, &rx_link, [](int, int) { return std::make_unique<Tex>(); });
        rx.set_codec("h264");
        rx.listen(0);
        ImageStreamTarget target;
        NetSender tx(clock, target, &tx_link);
        tx.set_source({nullptr, [&] { return numbered(640, 360, current); }});
        tx.start("127.0.0.1", rx_link.receive_port("tcp"), 0, FPS, 0.75, "h264");
        auto lat = stream(tx, current, [&] {
            queue.drain();
            got = -1;
            rx.process(0);
            return Arrival{got, now_ms()};
        });
        Figures f = figures(lat.picture);
        std::printf("net.latency_h264_median_ms = %.2f ms\n", f.median);
        std::printf("net.latency_h264_p99_ms = %.2f ms\n", f.p99);
        std::printf("net.latency_h264_frames = %zu frames\n", f.samples);
    }
    std::printf("# capture on the sender to decoded picture on the receiver, loopback, %d frames at %.0f fps;\n"
                "# latency_texture: the jpeg picture also uploaded into a GL texture on the receiver\n",
                FRAMES, FPS);
    return 0;
}

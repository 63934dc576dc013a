// The video link as a main and its follower run it, on loopback:
// - picture latency: from the moment the sending side captures a frame to the moment the receiving side
//   has the decoded picture, with the settings a pull asks for (JPEG: 640x360 at 24 fps, quality 0.75,
//   NetSender -> UDP -> NetSource; H.264: 1280x720 at 60 fps, 4 Mb/s, NetSender's CPU feed -> the desktop
//   video-link component over TCP -> NetSource), median and 99th percentile; beside it the codec floor, the
//   same pictures encoded and decoded alone with the same settings in the same run (libjpeg-turbo for JPEG,
//   x264 and libavcodec for H.264), and the ratio of the two;
// - beat offset: a main's beat clock and a follower's, each stepped on its own frame rhythm (60 and 50
//   frames a second) for two minutes, the main sending its beat at every bar and tempo change over the
//   control channel and the follower locking on with LinkBeatFollower; the follower's offset from the
//   main, sampled every follower frame after a 10 s lock-in: median of its size and the worst.
// Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "controller/link_follower.h"
#include "net/link/link_control.h"
#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_link_desktop.h"
#include "platform/media/h264_decoder.h"
#include "platform/media/h264_encoder.h"
#include "platform/scene/main_queue.h"

using namespace vxr;

namespace {

constexpr int FRAMES = 240;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A moving picture whose frame number (mod 16) is a grey block that survives either codec.
Image numbered(int w, int h, int id) {
    Image im = Image::blank(w, h, 30, 90, 150);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>((x + id * 7) & 0xFF);
            p[2] = static_cast<std::uint8_t>((y * 2 + id * 3) & 0xFF);
        }
    const std::uint8_t g = static_cast<std::uint8_t>((id % 16) * 16 + 8);
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w / 5; ++x) {
            auto* p = im.pixel(x, y);
            p[0] = p[1] = p[2] = g;
        }
    return im;
}

int number_of(const Image& im) {
    if (im.empty()) return -1;
    return im.pixel(im.width / 10, im.height / 6)[1] / 16;
}

struct Figures {
    double median = 0, p99 = 0, worst = 0;
    std::size_t samples = 0;
};

Figures figures(std::vector<double> v) {
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.median = v[v.size() / 2];
    f.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.99))];
    f.worst = v.back();
    f.samples = v.size();
    return f;
}

// Streams FRAMES frames at `fps` and collects capture-to-picture times; `poll` runs the receiving side once
// and answers the number of a new picture (-1: none).
template <typename Poll>
std::vector<double> stream(NetSender& tx, int& current, double fps, Poll poll) {
    std::map<int, double> sent;
    std::vector<double> lat;
    double next = now_ms();
    int id = 0;
    const double end = now_ms() + FRAMES / fps * 1000.0 + 1500.0;
    while (now_ms() < end) {
        if (id < FRAMES && now_ms() >= next) {
            current = id;
            sent[id % 16] = now_ms();
            tx.process(1.0 / fps + 1e-6);
            ++id;
            next += 1000.0 / fps;
        }
        const int got = poll();
        if (got >= 0 && sent.count(got)) {
            lat.push_back(now_ms() - sent[got]);
            sent.erase(got);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return lat;
}

std::vector<std::uint8_t> rgb_of(const Image& im) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(im.width) * im.height * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = im.rgba[i];
        rgb[j + 1] = im.rgba[i + 1];
        rgb[j + 2] = im.rgba[i + 2];
    }
    return rgb;
}

void print_pair(const char* name, const Figures& link, const Figures& floor) {
    std::printf("outputs.link_%s_median_ms = %.2f ms\n", name, link.median);
    std::printf("outputs.link_%s_p99_ms = %.2f ms\n", name, link.p99);
    std::printf("outputs.link_%s_frames = %zu frames\n", name, link.samples);
    std::printf("outputs.link_%s_codec_floor_median_ms = %.2f ms\n", name, floor.median);
    std::printf("outputs.link_%s_codec_floor_p99_ms = %.2f ms\n", name, floor.p99);
    if (floor.median > 0) std::printf("outputs.link_%s_median_ms.ratio = %.2f\n", name, link.median / floor.median);
    if (floor.p99 > 0) std::printf("outputs.link_%s_p99_ms.ratio = %.2f\n", name, link.p99 / floor.p99);
}

void jpeg_latency(SystemClock& clock) {
    int current = 0;
    ImageStreamTarget target;
    NetSender tx(clock, target, nullptr);
    tx.set_source({nullptr, [&] { return numbered(STREAM_WIDTH, STREAM_HEIGHT, current); }});
    NetSource rx(clock, nullptr);
    rx.set_bind_address("127.0.0.1");
    rx.listen(0);
    tx.start("127.0.0.1", rx.local_port(), 0, 24.0, 0.75, "jpeg");
    std::uint64_t seen = 0;
    Figures link = figures(stream(tx, current, 24.0, [&] {
        rx.process(0);
        if (rx.image_serial() == seen) return -1;
        seen = rx.image_serial();
        return number_of(rx.image());
    }));
    // The floor: the same pictures through the link's own JPEG encoder and decoder, nothing else.
    std::vector<double> floor;
    for (int i = 0; i < FRAMES; ++i) {
        Image im = numbered(STREAM_WIDTH, STREAM_HEIGHT, i);
        const double t0 = now_ms();
        std::vector<std::uint8_t> jpeg = jpeg_encode_for_link(im, 0.75);
        std::optional<Image> back = jpeg_decode_for_link(jpeg.data(), jpeg.size());
        if (back) floor.push_back(now_ms() - t0);
    }
    print_pair("jpeg", link, figures(floor));
}

void h264_latency(SystemClock& clock) {
    int current = 0;
    MainQueue queue;
    VideoLinkDesktopOptions o;
    o.bind_ip = "127.0.0.1";
    VideoLinkDesktop rx_link(clock, queue, o), tx_link(clock, queue, o);
    int got = -1;
    rx_link.set_texture_upload([&](unsigned, const Image& p) { got = number_of(p); });
    class Tex final : public ExternalTexture {
    public:
        unsigned gl_name() const override { return 1; }
        int width() const override { return H264_WIDTH; }
        int height() const override { return H264_HEIGHT; }
        void resize(int, int) override {}
    };
    NetSource rx(clock, &rx_link, [](int, int) { return std::make_unique<Tex>(); });
    rx.set_codec("h264");
    rx.listen(0);
    ImageStreamTarget target;
    NetSender tx(clock, target, &tx_link);
    tx.set_encoder_feed("cpu");
    tx.set_source({nullptr, [&] { return numbered(H264_SIZE_W, H264_SIZE_H, current); }});
    tx.start("127.0.0.1", rx_link.receive_port("tcp"), 0, 60.0, 0.75, "h264");
    // The receiver's connection comes up first: what is sent before it counts as lost, not as late.
    for (int i = 0; i < 60; ++i) {
        tx.process(1.0 / 60.0);
        queue.drain();
        rx.process(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    Figures link = figures(stream(tx, current, 60.0, [&] {
        queue.drain();
        got = -1;
        rx.process(0);
        return got;
    }));
    // The floor: x264 with the link's settings and libavcodec, on the same pictures, one after the other.
    H264EncoderConfig cfg;
    cfg.width = H264_SIZE_W;
    cfg.height = H264_SIZE_H;
    cfg.fps = 60.0;
    cfg.bitrate_bps = H264_BITRATE_BPS;
    H264Encoder enc;
    H264Decoder dec;
    std::vector<double> floor;
    if (enc.open(cfg)) {
        std::vector<H264Packet> packets;
        for (int i = 0; i < FRAMES; ++i) {
            std::vector<std::uint8_t> rgb = rgb_of(numbered(H264_SIZE_W, H264_SIZE_H, i));
            const double t0 = now_ms();
            packets.clear();
            enc.encode(rgb.data(), H264_SIZE_W, H264_SIZE_H, 3, packets);
            int pictures = 0;
            for (const auto& p : packets) pictures += dec.decode_packet(p.bytes.data(), p.bytes.size(), [](Image&&) {});
            if (pictures > 0) floor.push_back(now_ms() - t0);
        }
    }
    print_pair("h264", link, figures(floor));
}

void beat_offset(SystemClock& clock) {
    constexpr double RUN_SEC = 120.0, LOCK_IN_SEC = 10.0;
    FakeClock main_taps, cam_taps;  // the clocks' own tap clocks; no taps here
    BeatClock main(main_taps), cam(cam_taps);
    main.set_bpm(128.0);
    cam.set_bpm(120.0);
    LinkControl main_ctl(clock, "127.0.0.1"), cam_ctl(clock, "127.0.0.1");
    main_ctl.set_peer_lookup([](const std::string&) { return true; });
    cam_ctl.set_peer_lookup([](const std::string&) { return true; });
    cam_ctl.listen(0);
    const int cam_port = cam_ctl.local_port();
    LinkBeatFollower follower(cam);
    cam_ctl.beat_received.connect([&](double bpm, int, int, double phase) { follower.on_beat(bpm, phase); });
    int bar_index = 0;
    auto send = [&] { main_ctl.send_beat("127.0.0.1", cam_port, main.bpm, 0, bar_index, main.phase); };
    main.bar.connect([&](int i) {
        bar_index = i;
        send();
    });
    main.bpm_changed.connect([&](double) { send(); });

    const double t0 = now_ms();
    double main_last = t0, cam_last = t0;
    const double main_period = 1000.0 / 60.0, cam_period = 1000.0 / 50.0;
    double main_next = t0, cam_next = t0;
    std::vector<double> offsets;
    int tempo_steps = 0;
    while (now_ms() - t0 < RUN_SEC * 1000.0) {
        const double t = now_ms();
        if (t >= main_next) {
            main.process((t - main_last) / 1000.0);
            main_last = t;
            main_next += main_period;
            main_ctl.process(0);
            // The performer changes the tempo twice during the run.
            if (tempo_steps == 0 && t - t0 > 40'000) main.set_bpm(132.0), ++tempo_steps;
            if (tempo_steps == 1 && t - t0 > 80'000) main.set_bpm(126.0), ++tempo_steps;
        }
        if (t >= cam_next) {
            cam.process((t - cam_last) / 1000.0);
            cam_last = t;
            cam_next += cam_period;
            cam_ctl.process(0);
            if (t - t0 > LOCK_IN_SEC * 1000.0) {
                // The main's phase now, carried forward from its last frame.
                const double bar_sec = 60.0 / main.bpm * main.beats_per_bar;
                const double main_now = main.phase + (t - main_last) / 1000.0 / bar_sec;
                offsets.push_back(std::fabs(LinkBeatFollower::wrapped_error(cam.phase, main_now, bar_sec)) * 1000.0);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Figures f = figures(offsets);
    std::printf("outputs.link_beat_offset_median_ms = %.2f ms\n", f.median);
    std::printf("outputs.link_beat_offset_worst_ms = %.2f ms\n", f.worst);
    std::printf("outputs.link_beat_messages = %d messages\n", follower.received());
}

}  // namespace

int main() {
    SystemClock clock;
    jpeg_latency(clock);
    h264_latency(clock);
    beat_offset(clock);
    std::printf("# picture latency: capture on the sender to decoded picture on the receiver, loopback, %d frames;\n"
                "# codec floor: encode and decode of the same pictures alone, same settings, same run;\n"
                "# beat offset: follower against main over 2 minutes after a 10 s lock-in, frames at 60 and 50 fps\n",
                FRAMES);
    return 0;
}

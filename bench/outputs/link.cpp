// The video link as a main and its follower run it, on loopback:
// - picture latency: from the moment the sending side captures a frame to the moment the receiving side
//   has the decoded picture, with the settings a pull asks for (JPEG: 640x360 at 24 fps, quality 0.75,
//   NetSender -> UDP -> NetSource; H.264: 1280x720 at 60 fps, 4 Mb/s, NetSender's CPU feed -> the desktop
//   video-link component over TCP -> NetSource), median and 99th percentile; beside it the codec floor, the
//   same pictures encoded and decoded alone with the same settings in the same run (libjpeg-turbo for JPEG,
//   x264 and libavcodec for H.264), and the ratio of the two. H.264 runs as the app runs it: one thread
//   paced at 60 frames a second pumps both ends once a frame, on a demo clip's frames, and prints where
//   a picture's time goes (capture, send queue, convert, encode, socket, decode, the wait for the next
//   frame, pump, upload), median and 99th percentile of each;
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "controller/link/link_follower.h"
#include "net/link/link_control.h"
#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_link_desktop.h"
#include "platform/media/h264_decoder.h"
#include "platform/media/h264_encoder.h"
#include "platform/scene/main_queue.h"
#include "bench/support/picture_number.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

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
    bench::stamp_number(im, id);
    return im;
}

using bench::number_of;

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

// The clip's frames at the link's size, RGBA, decoded before the run so decoding it costs the run nothing.
std::vector<Image> clip_frames(const char* path, int w, int h, int count) {
    std::vector<Image> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path, nullptr, nullptr) < 0) return out;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return out;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* ctx = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
        return out;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    auto take = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0 && static_cast<int>(out.size()) < count) {
            sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w,
                                       h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            Image im = Image::blank(w, h, 0, 0, 0);
            std::uint8_t* dst[4] = {im.rgba.data(), nullptr, nullptr, nullptr};
            int dst_stride[4] = {w * 4, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
            out.push_back(std::move(im));
            av_frame_unref(frame);
        }
    };
    while (static_cast<int>(out.size()) < count && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(ctx, pkt) >= 0) take();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    take();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return out;
}

// A clip frame with the frame's number (mod 16) as a grey block in its corner.
Image stamped(const Image& clip, int id) {
    Image im = clip;
    bench::stamp_number(im, id);
    return im;
}

// Where a picture's time goes: each stage's mark per picture number.
class StageMarks {
public:
    using Marks = std::map<std::string, std::map<long, double>>;
    void mark(const char* stage, long picture, double at_ms) {
        std::lock_guard<std::mutex> g(_m);
        _marks[stage][picture] = at_ms;
    }
    // The bench's own capture marks, in time order; take() pairs each with the link's number of the picture
    // it became.
    void captured(double at_ms) {
        std::lock_guard<std::mutex> g(_m);
        _captures.push_back(at_ms);
    }
    void clear() {
        std::lock_guard<std::mutex> g(_m);
        _marks.clear();
        _captures.clear();
    }
    Marks take() {
        std::lock_guard<std::mutex> g(_m);
        Marks m = std::move(_marks);
        // A picture is pushed in the frame it was captured, after its capture: each pushed picture pairs with
        // the last capture at or before its push. Counting captures in order instead would pair every picture
        // after the first one the sender dropped with a capture seconds older.
        std::sort(_captures.begin(), _captures.end());
        for (const auto& [k, pushed_at] : m["pushed"]) {
            auto it = std::upper_bound(_captures.begin(), _captures.end(), pushed_at);
            if (it != _captures.begin()) m["captured"][k] = *std::prev(it);
        }
        return m;
    }

private:
    std::mutex _m;
    Marks _marks;
    std::vector<double> _captures;
};

void print_stages(const char* name, StageMarks::Marks marks) {
    static const char* ORDER[] = {"captured", "pushed", "taken",     "converted", "encoded", "written",
                                  "read",     "decoded", "delivered", "pumped",    "uploaded"};
    static const char* NAMES[] = {"capture",     "send_queue", "convert",    "encode", "socket_write",
                                  "socket_read", "decode",     "frame_wait", "pump",   "upload"};
    std::printf("# %s stages, pictures marked:", name);
    for (const char* s : ORDER) std::printf(" %s %zu", s, marks[s].size());
    std::printf("\n");
    for (std::size_t i = 0; i + 1 < std::size(ORDER); ++i) {
        std::vector<double> d;
        const auto& a = marks[ORDER[i]];
        const auto& b = marks[ORDER[i + 1]];
        for (const auto& [k, t] : a) {
            auto it = b.find(k);
            if (it != b.end()) d.push_back(it->second - t);
        }
        Figures f = figures(d);
        std::printf("outputs.link_%s_stage_%s_median_ms = %.2f ms\n", name, NAMES[i], f.median);
        std::printf("outputs.link_%s_stage_%s_p99_ms = %.2f ms\n", name, NAMES[i], f.p99);
    }
}

// The H.264 link as the app runs it: one thread, one frame every 1/60 s, each frame draining the main
// queue, then the sender's process and the receiver's process (which pumps the link component), then
// idling to the next frame; the pictures are a demo clip's frames, one per frame. `polled` instead
// drains and pumps every 200 us between the sender's frames (how this bench measured before), to show
// what the app's frame rhythm adds.
// `synthetic` sends the numbered ramp this bench sent before instead of the clip (polled only).
void h264_latency(SystemClock& clock, bool polled, bool synthetic = false) {
    const char* name = synthetic ? "h264_polled_ramp" : polled ? "h264_polled" : "h264";
    constexpr int RUN_FRAMES = 600;
    constexpr double FPS = 60.0;
    std::vector<Image> clip = clip_frames(VXR_SOURCE_DIR "/demo_clips/vxr_loop_04.mp4", H264_SIZE_W, H264_SIZE_H, 120);
    if (clip.empty()) {
        std::printf("# h264: the demo clip could not be read; no H.264 figures\n");
        return;
    }
    int current = 0;
    std::map<int, double> sent;
    StageMarks marks;
    MainQueue queue;
    VideoLinkDesktopOptions o;
    o.bind_ip = "127.0.0.1";
    VideoLinkDesktop rx_link(clock, queue, o), tx_link(clock, queue, o);
    auto mark = [&](const char* s, long k, double t) { marks.mark(s, k, t); };
    rx_link.set_stage_marks(mark);
    tx_link.set_stage_marks(mark);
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
    tx.set_source({nullptr, [&] {
                       const double t = now_ms();
                       sent[current % 16] = t;
                       marks.captured(t);
                       if (synthetic) return numbered(H264_SIZE_W, H264_SIZE_H, current);
                       return stamped(clip[static_cast<std::size_t>(current) % clip.size()], current);
                   }});
    tx.start("127.0.0.1", rx_link.receive_port("tcp"), 0, FPS, 0.75, "h264");

    std::vector<double> lat;
    got = -1;
    double next = now_ms(), last = next;
    const int warm = 60;  // the receiver's connection comes up first: what is sent before it is lost, not late
    for (int f = 0; f < warm + RUN_FRAMES + 30; ++f) {
        // The app sleeps until its next frame is due.
        while (now_ms() < next) {
            if (polled) {
                queue.drain();
                got = -1;
                rx.process(0);
                if (got >= 0 && sent.count(got)) {
                    if (f > warm) lat.push_back(now_ms() - sent[got]);
                    sent.erase(got);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } else {
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(next - now_ms()));
            }
        }
        next += 1000.0 / FPS;
        const double t = now_ms();
        const double dt = (t - last) / 1000.0;
        last = t;
        if (f == warm) {
            marks.clear();
            sent.clear();
        }
        queue.drain();
        if (f < warm + RUN_FRAMES) {
            current = f;
            tx.process(dt);
        }
        got = -1;
        rx.process(dt);
        if (f >= warm && got >= 0 && sent.count(got)) {
            lat.push_back(now_ms() - sent[got]);
            sent.erase(got);
        }
    }
    Figures link = figures(lat);
    StageMarks::Marks stage_marks = marks.take();

    // The floor: x264 with the link's settings and libavcodec, on the same pictures, one after the other.
    H264EncoderConfig cfg;
    cfg.width = H264_SIZE_W;
    cfg.height = H264_SIZE_H;
    cfg.fps = FPS;
    cfg.bitrate_bps = H264_BITRATE_BPS;
    H264Encoder enc;
    H264Decoder dec;
    std::vector<double> floor;
    long bytes = 0;
    if (enc.open(cfg)) {
        std::vector<H264Packet> packets;
        for (int i = 0; i < RUN_FRAMES; ++i) {
            std::vector<std::uint8_t> rgb = rgb_of(synthetic ? numbered(H264_SIZE_W, H264_SIZE_H, i)
                                                             : stamped(clip[static_cast<std::size_t>(i) % clip.size()], i));
            const double t0 = now_ms();
            packets.clear();
            enc.encode(rgb.data(), H264_SIZE_W, H264_SIZE_H, 3, packets);
            int pictures = 0;
            for (const auto& p : packets) {
                bytes += static_cast<long>(p.bytes.size());
                pictures += dec.decode_packet(p.bytes.data(), p.bytes.size(), [](Image&&) {});
            }
            if (pictures > 0) floor.push_back(now_ms() - t0);
        }
    }
    Figures fl = figures(floor);
    print_pair(name, link, fl);
    std::printf("outputs.link_%s_goal_ms = %.2f ms\n", name, 2.0 * fl.median + 1000.0 / FPS);
    std::printf("outputs.link_%s_goal_p99_ms = %.2f ms\n", name, 2.0 * fl.p99 + 1000.0 / FPS);
    std::printf("outputs.link_%s_bytes_per_picture = %ld B\n", name, floor.empty() ? 0L : bytes / static_cast<long>(RUN_FRAMES));
    print_stages(name, std::move(stage_marks));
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

// No argument runs every part; otherwise only the parts named ("jpeg", "h264", "h264_polled",
// "h264_polled_ramp", "beat").
int main(int argc, char** argv) {
    SystemClock clock;
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part) return true;
        return false;
    };
    if (wanted("jpeg")) jpeg_latency(clock);
    if (wanted("h264")) h264_latency(clock, false);
    if (wanted("h264_polled")) h264_latency(clock, true);
    if (wanted("h264_polled_ramp")) h264_latency(clock, true, true);
    if (wanted("beat")) beat_offset(clock);
    std::printf("# picture latency: capture on the sender to decoded picture on the receiver, loopback, %d frames;\n"
                "# codec floor: encode and decode of the same pictures alone, same settings, same run;\n"
                "# beat offset: follower against main over 2 minutes after a 10 s lock-in, frames at 60 and 50 fps\n"
                "# h264 runs 600 frames paced at 60 fps on one thread, both ends pumped once a frame (polled: every\n"
                "# 200 us); goal = 2 x codec floor + one frame. Stages: capture (picture to the sender, RGBA->RGB),\n"
                "# send_queue, convert (RGB->YUV), encode, socket write and read, decode (with YUV->RGBA),\n"
                "# frame_wait (decoded until the receiver's next frame drains it), pump (drained until the component\n"
                "# is pumped, after the sender's capture in the same frame), upload. The synthetic ramp this bench\n"
                "# sent before was built inside the timed capture on the polling thread (~8 ms), and while it was\n"
                "# built the decoded picture waited in the main queue: the old ~15 ms over the floor.\n",
                FRAMES);
    return 0;
}

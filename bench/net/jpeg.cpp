// JPEG of the video link: our sender path (encode + cut into datagrams) and receiver path (reassemble +
// size check + decode) per frame, beside TurboJPEG's own tjCompress2 / tjDecompress2 on the same picture
// with the same settings (quality 75, 4:2:0, fast DCT) into preallocated buffers.
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "net/link/video_datagram.h"

using namespace vxr;

namespace {

Image picture(int w, int h) {
    // Smooth gradients with fine noise and hard edges: roughly what a stage picture costs.
    Image im = Image::blank(w, h);
    // The fixed seed gives the same noise on every run, so the JPEG size and the timings of
    // separate runs compare on one picture.
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = im.pixel(x, y);
            int n = static_cast<int>(rng() % 24);
            // The ramp alone stops at 254 (x = 1279, w = 1280), but noise of up to 23 could lift
            // it to 277, which would wrap to 21 in a byte, hence the clamp.
            p[0] = static_cast<std::uint8_t>(std::min(255, x * 255 / w + n));
            p[1] = static_cast<std::uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 40);
            p[2] = static_cast<std::uint8_t>(std::min(255, y * 255 / h + n));
        }
    return im;
}

// Sorts the run times and takes the middle one, so a few stalled runs don't move the figure. With
// 60 runs that is t[30], the upper of the two middle values. `runs` must be at least 1, as an
// empty vector has no middle.
template <typename F>
double median_ms(int runs, F f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void run(int w, int h, const char* name) {
    Image im = picture(w, h);
    const int runs = 60;
    // Volatile, so the compiler must carry out each addition and can't drop the timed work as
    // unused.
    volatile std::size_t sink = 0;

    double ours_enc = median_ms(runs, [&] {
        auto jpeg = jpeg_encode_for_link(im, 0.75);
        auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 1);
        sink = sink + packets.size();
    });
    tjhandle c = tjInitCompress();
    // Worst-case size for this picture and subsampling: with TJFLAG_NOREALLOC the library may not
    // grow the buffer.
    std::vector<unsigned char> buf(tjBufSize(w, h, TJSAMP_420));
    unsigned long size = 0;
    double ref_enc = median_ms(runs, [&] {
        unsigned char* p = buf.data();
        // `size` goes in as the buffer's capacity and comes back as the JPEG's length, so it has
        // to be reset before each call.
        size = buf.size();
        tjCompress2(c, im.rgba.data(), w, 0, h, TJPF_RGBA, &p, &size, TJSAMP_420, 75, TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
        sink = sink + size;
    });
    tjDestroy(c);

    // Made once outside the timing, so both decoders work on the same JPEG bytes.
    auto jpeg = jpeg_encode_for_link(im, 0.75);
    auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 1);
    double ours_dec = median_ms(runs, [&] {
        // A new assembler each run: the same packets are fed every time, and nothing from the
        // previous pass may carry over.
        VideoFrameAssembler a;
        std::vector<std::uint8_t> frame;
        for (auto& p : packets) {
            auto r = a.ingest(p.data(), p.size());
            if (r.outcome == VideoFrameAssembler::Outcome::COMPLETE) frame = std::move(r.frame);
        }
        auto img = jpeg_decode_for_link(frame.data(), frame.size());
        sink = sink + (img ? img->width : 0);
    });
    tjhandle d = tjInitDecompress();
    // Four bytes per RGBA pixel with no row padding, matching the pitch of 0 passed below:
    // 1280x720 takes 3,686,400 bytes.
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    double ref_dec = median_ms(runs, [&] {
        tjDecompress2(d, jpeg.data(), jpeg.size(), out.data(), w, 0, h, TJPF_RGBA, TJFLAG_FASTDCT);
        sink = sink + out[0];
    });
    tjDestroy(d);

    std::printf("net.jpeg_bytes_%s = %zu bytes\n", name, jpeg.size());
    std::printf("net.jpeg_encode_%s_ms = %.3f ms\n", name, ours_enc);
    std::printf("net.jpeg_encode_%s_ref_ms = %.3f ms\n", name, ref_enc);
    // Time over time, so above 1 means our path takes longer than the bare library call.
    std::printf("net.jpeg_encode_%s.ratio = %.3f\n", name, ours_enc / ref_enc);
    std::printf("net.jpeg_decode_%s_ms = %.3f ms\n", name, ours_dec);
    std::printf("net.jpeg_decode_%s_ref_ms = %.3f ms\n", name, ref_dec);
    std::printf("net.jpeg_decode_%s.ratio = %.3f\n", name, ours_dec / ref_dec);
}

}  // namespace

int main() {
    run(1280, 720, "720");
    run(640, 360, "360");
    std::printf("# ours: encode + datagrams (sender worker), reassembly + size check + decode (receiver);\n"
                "# ref: tjCompress2 / tjDecompress2 alone, same settings, preallocated buffers; medians of 60\n");
    return 0;
}

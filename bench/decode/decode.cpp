// Decode-and-upload rate of one player on a 1080p clip: the fake clock steps one frame at a time, the
// player decodes on its thread and the main thread uploads each frame (Y, U, V planes) and draws it into
// a small target, so drawing costs little beside the upload (the bare rate); and the same drawn into
// 1920x1080, as the deck's decoder target converts it (the rate with the conversion, and the conversion's
// cost per frame in 1080p blits measured in the same run). Also the CPU time that warm standby
// players (opened, first frame shown, paused) cost per second of wall time.
// Usage: bench_decode_decode CLIP THREADS   (bench/decode/run makes the clip and the reference figure)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/support/gl_bench.h"
#include "bench/support/pass_timer.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/media/video_player.h"

using namespace vxr;

namespace {

double cpu_ms() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

bool pump(MainQueue& q, VideoPlayer& p, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        q.drain();
        if (done()) return true;
        p.wait_decoded(5);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLIP THREADS\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const int threads = std::atoi(argv[2]);
    auto gl = bench::open_headless_gl("decode");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    MainQueue queue;
    FakeClock clock;

    // Frames per second through a player drawn into a w x h target; < 0 when the clip cannot be played.
    auto rate_fps = [&](int w, int h, int* shown_frames) -> double {
        RenderTarget target(gfx.graph(), "bench", w, h);
        VideoPlayer player(queue, clock, {.name = "bench", .limits = {}, .decode_threads = threads, .verbose = false});
        player.set_loop(false);
        player.place_in(target, gfx.canvas(), gfx.shaders(), FitMode::COVER);
        player.open(clip);
        if (!pump(queue, player, [&] { return player.is_open() || player.is_failed(); }) || !player.is_open()) return -1.0;
        const int frames = player.frame_count();
        const auto step = static_cast<std::int64_t>(1e6 / player.fps());
        const auto t0 = std::chrono::steady_clock::now();
        int shown = 0;
        for (int i = 0; i < frames; ++i) {
            pump(queue, player, [&] { return player.decoded_to_now(); });
            gfx.graph().render_frame();
            clock.advance_usec(step);
            ++shown;
        }
        glFinish();
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (shown_frames) *shown_frames = player.frames_shown();
        return shown / sec;
    };
    {
        bench::BlitReference blit;
        blit.measure();
        int frames = 0;
        const double bare = rate_fps(64, 36, &frames);
        if (bare < 0) {
            std::fprintf(stderr, "cannot play %s\n", clip.c_str());
            return 1;
        }
        // As the deck shows it: the picture converted and drawn into the decoder's 1920x1080 target.
        const double deck = rate_fps(1920, 1080, nullptr);
        blit.measure();
        std::printf("decode.frames = %d frames\n", frames);
        std::printf("decode.rate_fps = %.1f fps (decode and upload, drawn into 64x36)\n", bare);
        std::printf("decode.rate_1080_fps = %.1f fps (the same, converted and drawn into 1920x1080 as the deck's decoder)\n", deck);
        std::printf("decode.rate_1080.ratio = %.3f (over the bare rate)\n", deck / bare);
        std::printf("decode.conversion_1080_blits = %.2f (the 1080p conversion per frame, in 1080p blits of %.3f ms)\n",
                    (1000.0 / deck - 1000.0 / bare) / blit.median(), blit.median());
    }

    {
        RenderTarget ta(gfx.graph(), "standby_a", 64, 36), tb(gfx.graph(), "standby_b", 64, 36);
        VideoPlayer a(queue, clock, {.name = "a", .limits = {}, .decode_threads = threads, .verbose = false});
        VideoPlayer b(queue, clock, {.name = "b", .limits = {}, .decode_threads = threads, .verbose = false});
        a.place_in(ta, gfx.canvas(), gfx.shaders());
        b.place_in(tb, gfx.canvas(), gfx.shaders());
        for (VideoPlayer* p : {&a, &b}) {
            p->set_autoplay(false);
            p->open(clip);
            pump(queue, *p, [&] { return p->is_open(); });
        }
        gfx.graph().render_frame();  // first frames drawn: warm
        ta.set_update_mode(UpdateMode::DISABLED);
        tb.set_update_mode(UpdateMode::DISABLED);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the short queues fill
        const double c0 = cpu_ms();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        std::printf("decode.standby_cpu_ms_per_s = %.3f ms/s (two warm standby players)\n", (cpu_ms() - c0) / wall);
    }
    return 0;
}

// The show headless in the SEQUENTIAL mode at 128 BPM, in real time at up to 60 frames a second, on four
// real clips whose corner block names the clip and the frame: over 100 beats, each beat's cut is timed
// against the beat clock (the moment the output first shows the new clip, read back after every drawn
// frame, minus the beat's exact time on the clock's own grid), and every drawn frame is checked for a gap
// (a picture that is no clip's frame, or a cut that does not open on the new clip's first frame).
// Figures: lanes.swap_error_ms_mean / _worst (ms), lanes.cuts, lanes.beats_without_cut (cuts the engine
// held past the next beat), lanes.gap_frames (must be 0), lanes.frames_checked and
// lanes.frame_interval_ms_mean (the resolution of the timing).
// Usage: bench_lanes_swap_timing   (makes its clips with ffmpeg in a temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/sound/beat_clock.h"
#include "app/show_app.h"
#include "controller/show_controller.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "bench/support/gl_bench.h"

namespace {

constexpr int BEATS = 100;
constexpr double BPM = 128.0;
constexpr int CLIPS = 4;

// The marker block's colour: red = 20 + 22 * (frame % 11), green = 30 + 25 * clip, blue = 128.
bool identify(const std::uint8_t* p, int* clip, int* frame) {
    *frame = static_cast<int>(std::lround((p[0] - 20) / 22.0));
    *clip = static_cast<int>(std::lround((p[1] - 30) / 25.0));
    return *frame >= 0 && *frame <= 10 && *clip >= 0 && *clip < 8 && std::abs(p[2] - 128) < 12 &&
           std::abs(p[0] - (20 + 22 * *frame)) < 9 && std::abs(p[1] - (30 + 25 * *clip)) < 9;
}

bool make_clips(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (int k = 0; k < CLIPS; ++k) {
        const std::string out = (dir / ("clip_" + std::to_string(k) + ".mp4")).string();
        const int g = 30 + 25 * k;
        // The block covers the whole picture's left half, so a read-back pixel there names clip and frame.
        const std::string cmd =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"color=c=black:s=320x180:r=30:d=2,"
            "format=rgb24,geq=r='if(lt(X,160),20+22*mod(N,11),128)':g='if(lt(X,160)," +
            std::to_string(g) + ",128)':b='128'\" -c:v libx264 -preset veryfast -crf 12 -pix_fmt yuv420p -an '" +
            out + "'";
        if (std::system(cmd.c_str()) != 0) return false;
    }
    return true;
}

}  // namespace

int main() {
    using namespace vxr;
    set_log_sink([](const std::string&) {});
    auto gl = vxr::bench::open_headless_gl("lanes");
    if (!gl) return 1;
    const auto data = std::filesystem::temp_directory_path() / ("vxr_bench_lanes_" + std::to_string(getpid()));
    if (!make_clips(data / "clips")) {
        std::fprintf(stderr, "lanes: ffmpeg could not make the clips\n");
        return 1;
    }
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\nmode = 1\nbpm = " << BPM
                                         << "\nquality = 2\n";

    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    SystemClock clock;
    MainQueue queue;
    SceneTree tree;
    FrameLoop loop(clock, queue, tree);
    loop.set_render([&gfx] { gfx.graph().render_frame(); });
    loop.set_max_fps(60);
    ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, data / "no_demo",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
    env.thermal_root = data / "no-thermal-zones";
    auto app = ShowApp::build(env);
    BeatClock& beat = app->controller().beat_clock();
    const RenderTarget& out = app->output_world();

    bool beat_in_frame = false;
    beat.beat.connect([&](int) { beat_in_frame = true; });
    std::vector<double> beat_at;  // s: each beat's exact time on the clock's grid
    std::vector<double> cut_at;   // s: the frame time at which the output first showed a new clip
    int gap_frames = 0, frames_checked = 0, last_clip = -1;
    double first_t = -1.0, last_t = -1.0;  // s: the checked frames' span
    bool started = false;
    const auto t_end = std::chrono::steady_clock::now() + std::chrono::seconds(30 + static_cast<int>(BEATS * 60 / BPM));
    while (std::chrono::steady_clock::now() < t_end && static_cast<int>(beat_at.size()) < BEATS + 1) {
        const std::int64_t wait = loop.usec_until_next_frame();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
        const double t = clock.now_sec();
        beat_in_frame = false;
        loop.tick();
        const Image im = read_back(out);
        if (im.empty()) continue;
        int clip = -1, fr = -1;
        const bool known = identify(im.pixel(im.width / 4, im.height / 2), &clip, &fr);
        if (!started) {
            // From the first clip on air, and from a beat on, so every cut has its beat.
            if (!known || !beat_in_frame) continue;
            started = true;
            last_clip = clip;
        }
        if (beat_in_frame) {
            // The clock is this far into the beat it has just passed.
            const double beats_in = beat.phase * beat.beats_per_bar;
            beat_at.push_back(t - (beats_in - std::floor(beats_in)) * beat.period_sec());
        }
        ++frames_checked;
        if (first_t < 0) first_t = t;
        last_t = t;
        if (!known) {
            ++gap_frames;
            continue;
        }
        if (clip != last_clip) {
            cut_at.push_back(t);
            if (fr != 0) ++gap_frames;  // the cut did not open on the clip's first frame
            last_clip = clip;
        }
    }
    // Each beat's cut: the first cut after it and before the next beat.
    std::vector<double> errors_ms;
    int without = 0;
    std::size_t c = 0;
    for (std::size_t b = 0; b + 1 < beat_at.size(); ++b) {
        while (c < cut_at.size() && cut_at[c] < beat_at[b]) ++c;
        if (c < cut_at.size() && cut_at[c] < beat_at[b + 1]) {
            errors_ms.push_back((cut_at[c] - beat_at[b]) * 1000.0);
        } else {
            ++without;
        }
    }
    double mean = 0.0, worst = 0.0;
    for (double e : errors_ms) mean += e, worst = std::max(worst, e);
    if (!errors_ms.empty()) mean /= static_cast<double>(errors_ms.size());
    std::printf("lanes.beats = %zu\n", beat_at.empty() ? 0 : beat_at.size() - 1);
    std::printf("lanes.cuts = %zu\n", errors_ms.size());
    std::printf("lanes.beats_without_cut = %d\n", without);
    std::printf("lanes.swap_error_ms_mean = %.2f ms\n", mean);
    std::printf("lanes.swap_error_ms_worst = %.2f ms\n", worst);
    std::printf("lanes.swap_error_ms_mean.ratio = %.3f\n", mean / (1000.0 / 60.0));  // against one 60 Hz frame
    std::printf("lanes.gap_frames = %d frames\n", gap_frames);
    std::printf("lanes.frames_checked = %d frames\n", frames_checked);
    // The error cannot be finer than the frame interval (the read-back of every frame slows the loop).
    std::printf("lanes.frame_interval_ms_mean = %.2f ms\n",
                frames_checked > 1 ? (last_t - first_t) * 1000.0 / (frames_checked - 1) : -1.0);

    app.reset();
    while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    std::filesystem::remove_all(data);
    return 0;
}

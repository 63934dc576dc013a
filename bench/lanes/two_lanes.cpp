// The show headless with one lane, then with lane B armed in the same run: each lane decoding its own
// 1080p30 H.264 clip, the two drawn through the mix at crossfader 0.5, then the effect (Kaleidoscope) and
// the warp, frames paced at 60 per second as on a display. Figures per phase:
//   frame_work_ms_p50 / _p99 / _mean: the work of a frame (services, scene, render and GL finish) without
//                                     the wait;
//   two_lanes_frame_work_ms_*.ratio: two lanes over one lane.
// The clips are made once with the ffmpeg tool into build-bench/bench-data/lanes (or $VXR_BENCH_DATA/lanes).
// Each phase runs PHASE_SECONDS after its warm-up; `bench_lanes_two_lanes SECONDS` sets another length.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "engine/clip_engine.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "bench/support/gl_bench.h"

namespace fs = std::filesystem;

namespace {

// Measured seconds per phase, on top of the warm-up: by default each phase lasts 3 + 20 = 23 s of
// wall time.
constexpr double PHASE_SECONDS = 20.0;
constexpr double WARM_SECONDS = 3.0;
constexpr int EFFECT_KALEIDOSCOPE = 2;

// Runs the ffmpeg tool with these arguments (no shell); true when it made `out`.
bool make_clip(const fs::path& out, const std::string& source) {
    // A non-empty file from an earlier run is reused as it is, so a change to `source` takes
    // effect only once the old clip is deleted.
    if (fs::exists(out) && fs::file_size(out) > 0) return true;
    // ffmpeg writes under a temporary name, so an encode cut short never leaves a file that the
    // check above would accept. The name still ends in .mp4 because ffmpeg picks the container
    // from the extension.
    const std::string part = out.string() + ".part.mp4";
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                     "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-crf", "23",
                                     "-pix_fmt", "yuv420p", "-an", part};
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must stay unchanged until the exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp("ffmpeg", argv.data());
        // Reached only when the exec fails, for example with no ffmpeg on the PATH. `_exit` keeps
        // the child from flushing stdio buffers copied from the parent or running its exit
        // handlers, and the non-zero status makes the parent return false.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    fs::rename(part, out);
    return true;
}

// Nearest-rank percentile, on a copy so that the caller's frame order survives the sort. For 1200
// samples p = 99 gives 0.99 * 1199 + 0.5 = 1187.51, so index 1187. Returns -1 when there are no
// samples.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double mean(const std::vector<double>& v) {
    // The 0.0 start value makes the sum run in double; an integer 0 would truncate at every step.
    return v.empty() ? -1.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Frame work of one run in ms. The brace initialisers in main rely on this field order.
struct Phase {
    double p50, p99, mean;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace vxr;
    const char* arg = argc > 1 ? argv[1] : nullptr;
    // Text that is no number reads as 0, so it falls back to the default just as any length under
    // 3 s does.
    const double secs = arg && std::atof(arg) >= 3.0 ? std::atof(arg) : PHASE_SECONDS;
    auto gl = vxr::bench::open_headless_gl("lanes");
    if (!gl) return 1;
    const char* data_env = std::getenv("VXR_BENCH_DATA");
    const fs::path bench_data = data_env ? fs::path(data_env) : fs::path(VXR_SOURCE_DIR "/build-bench/bench-data");
    const fs::path clip_dir = bench_data / "lanes";
    fs::create_directories(clip_dir);
    const fs::path clip_a = clip_dir / "lane_a_1080p30.mp4", clip_b = clip_dir / "lane_b_1080p30.mp4";
    if (!make_clip(clip_a, "testsrc2=s=1920x1080:r=30:d=10,noise=alls=12:allf=t") ||
        !make_clip(clip_b, "testsrc=s=1920x1080:r=30:d=10,noise=alls=12:allf=t")) {
        std::fprintf(stderr, "bench/lanes: ffmpeg could not make the 1080p clips\n");
        return 1;
    }

    // The process id keeps simultaneous runs apart. The show gets copies of the clips, so deleting
    // this folder at the end leaves the cached ones in place.
    const fs::path data = fs::temp_directory_path() / ("vxr_bench_lanes_" + std::to_string(getpid()));
    fs::create_directories(data / "clips");
    fs::copy_file(clip_a, data / "clips" / "a.mp4");
    fs::copy_file(clip_b, data / "clips" / "b.mp4");
    {
        // The settings have to be on disk before the app is built on this folder.
        SectionedConfigFile f;
        f.set("deck", "effect", static_cast<std::int64_t>(EFFECT_KALEIDOSCOPE));
        f.set("help", "tour_seen", true);
        f.set("seq", "xfade", 0.5);
        f.save((data / "settings.cfg").string());
    }

    // Declared outside the block below, so the figures outlive the app and its devices, which are
    // gone before the folder is removed.
    Phase phases[2] = {};
    bool b_played = false;
    {
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        // The callback holds `gfx` by reference, which is valid because `gfx` is declared before
        // `loop` and so destroyed after it.
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        // The environment carries the addresses of these locals, so `app` is reset before they go
        // out of scope.
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, data / "no_demo",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false, [] { return Vec2{1280, 720}; }};
        auto app = ShowApp::build(env);
        // Frames for `seconds` of wall time; the work of those after `warm` seconds, in ms.
        auto run = [&](double seconds, double warm) {
            std::vector<double> work;
            auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < warm + seconds) {
                auto wait = loop.usec_until_next_frame();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
                // Timing starts after the sleep, so pacing does not count as work.
                auto w0 = std::chrono::steady_clock::now();
                loop.tick();
                // Without this the figure would cover only submitting the GL commands, not the GPU
                // finishing them.
                glFinish();
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
                // A frame is sorted by its start time: one begun at 2.99 s is dropped with a 3 s
                // warm-up, even if it ends later.
                if (std::chrono::duration<double>(w0 - t0).count() > warm) work.push_back(ms);
            }
            return work;
        };
        std::vector<double> one = run(secs, WARM_SECONDS);
        // Arming comes after the first run, so both phases share one app and differ by lane B and
        // the mix. The second run's own warm-up keeps lane B's start out of the samples.
        app->controller().lane_b().set_armed(true);
        app->controller().crossfader().set_manual(0.5);
        std::vector<double> two = run(secs, WARM_SECONDS);
        ClipEngine* b = app->lane_b();
        // Read before the app is reset. Lane B must exist, have shown frames and be live in the
        // route; otherwise the second phase would not stand for two lanes and no figures are
        // printed.
        b_played = b && b->player->frames_shown() > 0 && app->controller().route().lane_b_live();
        phases[0] = {percentile(one, 50), percentile(one, 99), mean(one)};
        phases[1] = {percentile(two, 50), percentile(two, 99), mean(two)};
        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    fs::remove_all(data);
    if (!b_played) {
        std::fprintf(stderr, "bench/lanes: lane B did not play through the mix\n");
        return 1;
    }

    // Same order as `phases`; the names become part of the printed figure keys.
    const char* names[2] = {"one_lane", "two_lanes"};
    for (int i = 0; i < 2; ++i) {
        std::printf("lanes.%s_frame_work_ms_p50 = %.2f ms\n", names[i], phases[i].p50);
        std::printf("lanes.%s_frame_work_ms_p99 = %.2f ms\n", names[i], phases[i].p99);
        std::printf("lanes.%s_frame_work_ms_mean = %.2f ms\n", names[i], phases[i].mean);
    }
    std::printf("lanes.two_lanes_frame_work_ms_p50.ratio = %.3f\n", phases[1].p50 / phases[0].p50);
    std::printf("lanes.two_lanes_frame_work_ms_p99.ratio = %.3f\n", phases[1].p99 / phases[0].p99);
    std::printf("lanes.two_lanes_frame_work_ms_mean.ratio = %.3f\n", phases[1].mean / phases[0].mean);
    std::printf("\n%-10s %10s %10s %10s  (%.0f s per phase, 1080p30 clips, Kaleidoscope, paced at 60 fps)\n", "",
                "work p50", "work p99", "work mean", secs);
    for (int i = 0; i < 2; ++i) {
        // Each number takes 8 columns plus "ms", which matches the 10-column headings above.
        std::printf("%-10s %8.2fms %8.2fms %8.2fms\n", names[i], phases[i].p50, phases[i].p99, phases[i].mean);
    }
    return 0;
}

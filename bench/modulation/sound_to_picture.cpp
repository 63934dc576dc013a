// The modulation matrix in the running app (headless GL, full quality, frames paced at 60 per second),
// hearing 50 kicks at 90 BPM through SDL's disk audio driver as its microphone, with the HITS recipe on
// (HIT -> INTENSITY, HIT -> SPEED). Figures:
//   latency_ms_p50 / _max: from the moment the driver hands a kick's block of samples to the capture (its
//       read of the input file, watched through the file's position) to the end of the first rendered
//       frame (GL finished) whose effect intensity rose by RISE above the frame before the kick; the
//       median and the worst over the kicks seen to rise (latency_kicks says how many: a kick the sound
//       bus takes for no onset raises nothing),
//   frame_ms_p50 / _p99: the interval between rendered frames over the same run, beside it; and
//       latency_frames_p50 = latency_ms_p50 / frame_ms_p50,
//   matrix_us (steady: the three per-frame calls on a live state that needs no write) and matrix_write_us
//       (every call writes: a slot's depth flips between calls, so the FX parameters and the speed move):
//       the thread CPU time of one frame's deck_intensity + apply_mod_targets + drive_playback_speed, each
//       as .ratio to the controller's whole per-frame step measured in the same run (step_us).
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "engine/clip_engine.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/kick_input.h"
#include "bench/support/gl_bench.h"

namespace {

using Wall = std::chrono::steady_clock;
constexpr int KICKS = 50;
constexpr double BPM = 90.0;
constexpr double LEAD_SEC = 1.0;
constexpr double RISE = 0.3;  // intensity (relative)
constexpr int COST_FRAMES = 300;
constexpr int COST_REPS = 200;

double ms_between(Wall::time_point a, Wall::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::int64_t thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Watches how far the disk driver has read the input file: its open descriptor's position, polled from
// /proc. Each change is stamped, so a frame of the file has "arrived" at the first stamp past it.
class ReadWatch {
public:
    explicit ReadWatch(std::string path) : _path(std::move(path)), _thread([this] { _run(); }) {}
    ~ReadWatch() {
        _stop = true;
        _thread.join();
    }
    // When the driver had read past byte `offset`; false while it has not.
    bool arrival(long long offset, Wall::time_point* at) const {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& [t, pos] : _reads)
            if (pos > offset) {
                *at = t;
                return true;
            }
        return false;
    }

private:
    int _find_fd() const {
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (std::filesystem::read_symlink(e.path(), ec) == _path) return std::atoi(e.path().filename().c_str());
        }
        return -1;
    }
    long long _position(int fd) const {
        std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
        std::string key;
        long long pos = -1;
        while (in >> key) {
            if (key == "pos:") {
                in >> pos;
                break;
            }
        }
        return pos;
    }
    void _run() {
        int fd = -1;
        long long last = -1;
        while (!_stop) {
            if (fd < 0) fd = _find_fd();
            if (fd >= 0) {
                long long pos = _position(fd);
                if (pos < 0) {
                    fd = -1;  // closed at the file's end
                } else if (pos != last) {
                    last = pos;
                    std::lock_guard<std::mutex> lock(_mutex);
                    _reads.emplace_back(Wall::now(), pos);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::string _path;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<std::pair<Wall::time_point, long long>> _reads;
    std::thread _thread;
};

}  // namespace

int main() {
    using namespace vxr;
    auto gl = vxr::bench::open_headless_gl("modulation");
    if (!gl) return 1;
    const auto data = std::filesystem::temp_directory_path() / ("vxr_bench_mod_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::string input = (data / "kicks.raw").string();
    const std::vector<long long> kicks = test::write_kick_input(input, BPM, KICKS, LEAD_SEC);
    if (kicks.empty()) {
        std::fprintf(stderr, "cannot write %s\n", input.c_str());
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // Solarize, so the intensity is visible; the matrix's base at 0.
    std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\neffect = 12\n[mod]\nbase = 0.0\n";

    std::vector<double> latency_ms, frame_ms;
    double step_us = -1.0, matrix_us = -1.0, matrix_write_us = -1.0;
    int missed = 0;
    {
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        SystemClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        loop.set_render([&gfx] { gfx.graph().render_frame(); });
        loop.set_max_fps(60);
        ShowAppEnv env{&gfx, &tree, &queue, &loop, &clock, data, VXR_SOURCE_DIR "/demo_clips",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", true, [] { return Vec2{1280, 720}; }};
        auto app = ShowApp::build(env);
        ShowController& show = app->controller();
        ModMatrix& mod = show.modulation();
        auto frame = [&] {
            auto wait = loop.usec_until_next_frame();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
            loop.tick();
            glFinish();
            return Wall::now();
        };
        for (int i = 0; i < 30; ++i) frame();  // the splash and the first clip settle
        ReadWatch watch(input);
        show.modulation_rows().recipes()[3]->pressed.emit();  // HITS: the matrix on, the microphone asked for

        // Frames until the file has been read to its end and a second more.
        struct Drawn {
            Wall::time_point at;
            double intensity;
        };
        std::vector<Drawn> drawn;
        const long long end_byte = static_cast<long long>(std::filesystem::file_size(input)) - 1;
        Wall::time_point done{};
        const auto t0 = Wall::now();
        while (ms_between(t0, Wall::now()) < (LEAD_SEC + KICKS * 60.0 / BPM + 10.0) * 1000.0) {
            drawn.push_back({frame(), show.effects().last_intensity()});
            if (done == Wall::time_point{}) watch.arrival(end_byte - 1, &done);
            if (done != Wall::time_point{} && ms_between(done, Wall::now()) > 1000.0) break;
        }
        for (std::size_t i = 1; i < drawn.size(); ++i) frame_ms.push_back(ms_between(drawn[i - 1].at, drawn[i].at));
        for (long long k : kicks) {
            Wall::time_point arrived;
            if (!watch.arrival(k * 2 * static_cast<long long>(sizeof(float)), &arrived)) {
                ++missed;
                continue;
            }
            // The intensity drawn just before the kick arrived, then the first frame after it that rose.
            auto first_after = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.at > arrived; });
            if (first_after == drawn.begin() || first_after == drawn.end()) {
                ++missed;
                continue;
            }
            const double before = std::prev(first_after)->intensity;
            auto rose = std::find_if(first_after, drawn.end(), [&](const Drawn& d) { return d.intensity > before + RISE; });
            if (rose == drawn.end() || ms_between(arrived, rose->at) > 60.0 / BPM * 1000.0) {
                ++missed;
                continue;
            }
            latency_ms.push_back(ms_between(arrived, rose->at));
        }

        // The matrix's own cost beside the controller's step, on the same live state, with two more slots on
        // the bar phase (always moving once the sound has stopped): BEAT -> FX A (Solarize's threshold) and
        // BEAT -> SPEED.
        for (int i = 0; i < 3; ++i) mod.cycle_source(2), mod.cycle_source(3);
        mod.cycle_target(2);
        for (int i = 0; i < 3; ++i) mod.cycle_target(3);
        mod.set_depth(2, 1.0);
        mod.set_depth(3, 1.0);
        std::int64_t step0 = show.step_usec_total();
        std::uint64_t frames0 = show.frames();
        std::int64_t steady_ns = 0, write_ns = 0;
        for (int f = 0; f < COST_FRAMES; ++f) {
            frame();
            std::int64_t a = thread_cpu_ns();
            for (int r = 0; r < COST_REPS; ++r) {
                (void)mod.deck_intensity();
                mod.apply_mod_targets();
                mod.drive_playback_speed();
            }
            std::int64_t b = thread_cpu_ns();
            steady_ns += b - a;
            // Every call writes: the two bar-phase slots' depths flip between calls, so FX A and the speed move.
            std::int64_t flip_ns = 0;
            for (int r = 0; r < COST_REPS; ++r) {
                mod.set_depth(2, r % 2 ? 1.4 : 0.2);
                mod.set_depth(3, r % 2 ? 1.4 : 0.2);
                std::int64_t c = thread_cpu_ns();
                (void)mod.deck_intensity();
                mod.apply_mod_targets();
                mod.drive_playback_speed();
                flip_ns += thread_cpu_ns() - c;
            }
            write_ns += flip_ns;
            mod.set_depth(2, 1.0);
            mod.set_depth(3, 1.0);
        }
        const double step_frames = static_cast<double>(show.frames() - frames0);
        step_us = step_frames > 0 ? static_cast<double>(show.step_usec_total() - step0) / step_frames : -1.0;
        matrix_us = static_cast<double>(steady_ns) / (COST_FRAMES * COST_REPS) / 1000.0;
        matrix_write_us = static_cast<double>(write_ns) / (COST_FRAMES * COST_REPS) / 1000.0;

        app.reset();
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    const double p50 = percentile(latency_ms, 50.0);
    const double fp50 = percentile(frame_ms, 50.0);
    std::printf("modulation.latency_ms_p50 = %.1f ms\n", p50);
    std::printf("modulation.latency_ms_max = %.1f ms\n",
                latency_ms.empty() ? -1.0 : *std::max_element(latency_ms.begin(), latency_ms.end()));
    std::printf("modulation.latency_kicks = %zu of %d (%d not seen to rise)\n", latency_ms.size(), KICKS, missed);
    std::printf("modulation.frame_ms_p50 = %.2f ms\n", fp50);
    std::printf("modulation.frame_ms_p99 = %.2f ms\n", percentile(frame_ms, 99.0));
    std::printf("modulation.latency_frames_p50.ratio = %.2f\n", fp50 > 0 ? p50 / fp50 : -1.0);
    std::printf("modulation.step_us = %.1f us\n", step_us);
    std::printf("modulation.matrix_us = %.3f us\n", matrix_us);
    std::printf("modulation.matrix_us.ratio = %.4f\n", step_us > 0 ? matrix_us / step_us : -1.0);
    std::printf("modulation.matrix_write_us = %.3f us\n", matrix_write_us);
    std::printf("modulation.matrix_write_us.ratio = %.4f\n", step_us > 0 ? matrix_write_us / step_us : -1.0);
    std::filesystem::remove_all(data);
    return 0;
}

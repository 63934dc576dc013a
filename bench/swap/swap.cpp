// 200 jumps on a lane of real clips, in real time at 60 frames a second: every drawn frame's on-air
// picture is read back and its marker block identified (clip and frame number), to count frames where
// the picture was not a freshly decoded frame of the clip the lane says is on air (after an exchange:
// that clip's first frame), and the frames from each jump to its exchange.
// Usage: bench_swap_swap CLIPS_DIR   (bench/swap/run makes the clips)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/deferred_calls.h"
#include "bench/support/gl_bench.h"
#include "core/storage.h"
#include "engine/clip_engine.h"
#include "platform/gfx/read_back.h"
#include "platform/os/log.h"

using namespace vxr;

namespace {

constexpr int JUMPS = 200;
constexpr int FRAMES_BETWEEN_JUMPS = 9;
constexpr double FRAME_SEC = 1.0 / 60;

// The marker block's colour: red = 20 + 22 * (frame % 11), green = 30 + 25 * clip, blue = 128.
bool identify(const std::uint8_t* p, int* clip, int* frame) {
    *frame = static_cast<int>(std::lround((p[0] - 20) / 22.0));
    *clip = static_cast<int>(std::lround((p[1] - 30) / 25.0));
    return *frame >= 0 && *frame <= 10 && *clip >= 0 && *clip < 8 && std::abs(p[2] - 128) < 12 &&
           std::abs(p[0] - (20 + 22 * *frame)) < 9 && std::abs(p[1] - (30 + 25 * *clip)) < 9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CLIPS_DIR\n", argv[0]);
        return 2;
    }
    set_log_sink([](const std::string&) {});
    auto gl = bench::open_headless_gl("swap");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    MainQueue queue;
    SystemClock clock;
    bench::DeferredCalls deferred;
    const auto defer = deferred.defer();
    const std::string data = std::string(argv[1]) + "/data";
    StorageOptions so;
    so.data_dir = data;
    so.defer = defer;
    Storage storage(so);
    storage.start();
    ClipEngineOptions o{&storage, &gfx, &queue, &clock, defer, {}, 640, 360, 2};
    ClipEngine lane(o);

    int exchanged_at = -1, frame_no = 0;
    lane.active_texture_changed.connect([&](std::shared_ptr<Texture>) { exchanged_at = frame_no; });
    std::mt19937 rng(7);
    int wrong = 0, unreadable = 0, drawn = 0, jumps = 0, pending_target = -1, pending_since = 0;
    std::vector<int> latency;
    int last_clip = -1, last_frame = -1;
    bool fresh_expected = false;

    auto next_tick = std::chrono::steady_clock::now();
    const int total_frames = 30 + JUMPS * FRAMES_BETWEEN_JUMPS + 60;
    for (frame_no = 0; frame_no < total_frames; ++frame_no) {
        if (frame_no >= 30 && jumps < JUMPS && (frame_no - 30) % FRAMES_BETWEEN_JUMPS == 0 && !lane.clips.empty()) {
            int target = static_cast<int>(rng() % lane.clips.size());
            if (target == lane.current_index) target = (target + 1) % static_cast<int>(lane.clips.size());
            pending_target = target;
            pending_since = frame_no;
            lane.jump(target);
            ++jumps;
        }
        queue.drain();
        lane.process(FRAME_SEC);
        deferred.run();
        gfx.graph().render_frame();
        if (pending_target >= 0 && lane.current_index == pending_target && exchanged_at >= pending_since) {
            latency.push_back(exchanged_at - pending_since + 1);
            pending_target = -1;
        }
        if (frame_no >= 30 && lane.current_index >= 0) {
            Image im = read_back(*lane.active_texture());
            int clip = -1, fr = -1;
            ++drawn;
            if (!identify(im.pixel(16, 16), &clip, &fr)) {
                ++unreadable;
                ++wrong;
            } else if (clip != lane.current_index) {
                ++wrong;
            } else if (fresh_expected && fr != 0) {
                ++wrong;
            } else if (!fresh_expected && clip == last_clip && fr != last_frame && fr != (last_frame + 1) % 11 &&
                       fr != 0) {
                ++wrong;  // neither the same frame again nor the next one
            }
            last_clip = clip;
            last_frame = fr;
        }
        fresh_expected = exchanged_at == frame_no;  // an exchange in this frame's post-draw: next must be frame 0
        next_tick += std::chrono::microseconds(static_cast<int>(FRAME_SEC * 1e6));
        std::this_thread::sleep_until(next_tick);
    }
    std::sort(latency.begin(), latency.end());
    const int median = latency.empty() ? -1 : latency[latency.size() / 2];
    const int worst = latency.empty() ? -1 : latency.back();
    std::printf("swap.jumps = %d\n", jumps);
    std::printf("swap.exchanges = %zu\n", latency.size());
    std::printf("swap.frames_checked = %d frames\n", drawn);
    std::printf("swap.wrong_frames = %d frames (of them unreadable: %d)\n", wrong, unreadable);
    std::printf("swap.holds = %d\n", lane.swap_holds());
    std::printf("swap.jump_latency_median = %d frames\n", median);
    std::printf("swap.jump_latency_worst = %d frames\n", worst);
    return 0;
}

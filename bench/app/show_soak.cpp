// The show headless at each render quality with its own soak run on, the interface drawn into an
// offscreen screen of 1280x720 as the window would show it, frames paced at 60 per second as on a
// display. Figures per quality:
//   frame_ms_p50 / _p99: the frame-time log's own percentiles (the soak run's summary; paced, so 16.7 ms
//                        means the frame rate held),
//   frame_work_ms_p50 / _p99: the work of a frame (services, scene, render and GL finish) without the wait,
//   controller_step_us: the controller's per-frame step on its thread's CPU clock (no GL, no decoding):
//                       the mean over the whole run, and _p99 / _max over the frames after the warm-up,
//                       each against the 1 ms budget (.ratio = figure / 1000 us; under 1 is within it).
//   frame_work_blits: frame_work_ms_p50 in full-screen 1080p textured blits measured in the same run
//                     (before and after each run, with the app gone, the median taken); _mean_blits the
//                     same of the mean (a 30 fps clip redraws its decoder every other frame, and the median
//                     of such a run falls on one side or the other),
//   pass_<target>_ms / _blits: each render target's draw time per frame (medians over BREAKDOWN_FRAMES
//                     frames taken after the soak, every pass timed alone; "screen_1280x720" is the window's
//                     picture, the preview under the interface), in ms and in blits; _mean_blits the mean.
//   pass_effect_stage_cpu_ms: the stage's pass in the software renderer's CPU work (its worker threads' and
//                     the GL thread's run time over the pass, the mean), and beside each pass ratio below the
//                     same in CPU work (_over_full_cpu.ratio): the scenes run minutes apart and the load
//                     moves between them, and on a loaded machine a pass's wall time also holds the time its
//                     threads waited for a CPU, which does not shrink with the picture.
//   effect_<name>_<quality>_over_full_in_turn.ratio (and _cpu): the effect's full-quality scene ends with the
//                     three qualities drawn in turn in the same app, TURN_FRAMES frames each, TURN_ROUNDS
//                     rounds: the stage's pass at each under the same load.
// Beside the three qualities with the effect Off and no regions, the same three with the effect Bloom
// ("full_bloom", ...) and Feedback ("full_feedback", ...): the effect stage's pass at half and fast over its
// pass at full (effect_<name>_<quality>_over_full.ratio, means; a lower quality must cost less), and each
// quality's frame over full's with the same effect. Then full-quality scenes with 1, 6 and 24 drawn
// regions of 12 % of the output each (past six they lie over each other), showing the deck's picture
// ("regions1", "regions6", "regions24": what compositing regions costs, by their area, given as blits over
// the no-region frame), and six each playing a demo clip of its own ("regions6_clips"), whose floor is its
// six region decoders drawing at their fixed 1280x720 whenever their clips have a new picture: the
// breakdown's region_clip passes (their mean). VXR_BENCH_APP_SCENES picks scenes by name ("full,regions6").
// Each run takes RUN_SECONDS of wall time; `bench_app_show_soak SECONDS` (or VXR_BENCH_APP_SECS) sets
// another length, at least 12 s so the run outlasts the log's 5 s warm-up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/show_app.h"
#include "bench/support/app_bench.h"
#include "bench/support/pass_timer.h"
#include "controller/deck/effect_chain.h"
#include "controller/kit/effect_table.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "bench/support/gl_bench.h"

namespace {

constexpr double RUN_SECONDS = 60.0;
constexpr int BREAKDOWN_FRAMES = 180;
// An effect's qualities in turn: rounds, and timed frames per quality per round.
constexpr int TURN_ROUNDS = 6, TURN_FRAMES = 10;

// A run: its name in the figures, the quality, and the regions.cfg it starts with ("" for none).
struct Scene {
    std::string key;
    int quality;
    std::string regions_cfg;
    int effect = 0;  // the effect table's index: 0 Off
};

constexpr int EFFECT_FEEDBACK = 3, EFFECT_BLOOM = 8;

// `n` rectangles of 12 % of the output each (0.30 x 0.40), three by two, the seventh on over the first
// a little offset, and so on; with `clips`, each playing a demo clip of its own (at most six).
std::string regions(int n, bool clips) {
    const char* names[] = {"vxr_loop_03.mp4", "vxr_loop_04.mp4", "vxr_loop_05.mp4",
                           "TERRAIN_NOISE_001_loop01.mp4", "TERRAIN_NOISE_003_loop01.mp4",
                           "POP_box_glitchtex_05_loop02.mp4"};
    std::string out = "[regions]\ncount = " + std::to_string(n) + "\nfollow_deck = false\n[guides]\nprojector = false\n";
    for (int k = 0; k < n; ++k) {
        const double layer = 0.01 * (k / 6);
        double x = 0.02 + 0.33 * (k % 3) + layer, y = 0.06 + 0.48 * (k % 6 / 3) - layer;
        char buf[512];
        std::snprintf(buf, sizeof buf, "[region_%d]\npoints = vec2s[(%.3f, %.3f), (%.3f, %.3f), (%.3f, %.3f), (%.3f, %.3f)]\n",
                      k, x, y, x + 0.30, y, x + 0.30, y + 0.40, x, y + 0.40);
        out += buf;
        if (clips && k < 6) out += std::string("clip = \"") + names[k] + "\"\n";
    }
    return out;
}

double summary_value(const std::filesystem::path& dir, const std::string& run, const std::string& key) {
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("s4_" + run + "_", 0) != 0) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::string want = "# " + key + "=";
            if (line.rfind(want, 0) == 0) return std::atof(line.substr(want.size()).c_str());
        }
    }
    return -1.0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double mean(const std::vector<double>& v) {
    if (v.empty()) return -1.0;
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

double run_seconds(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : std::getenv("VXR_BENCH_APP_SECS");
    double s = arg ? std::atof(arg) : RUN_SECONDS;
    return s >= 12.0 ? s : RUN_SECONDS;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vxr;
    const double secs = run_seconds(argc, argv);
    auto gl = vxr::bench::open_headless_gl("app");
    if (!gl) return 1;
    auto data = std::filesystem::temp_directory_path() / ("vxr_bench_app_" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    struct Row {
        double p50, p99, work50, work99, step_us, step_p99, step_max;
        std::map<std::string, double> passes;
        std::map<std::string, double> pass_means;
        double work_mean;
        double blit;  // this scene's blit: the median of those measured between its frames
        std::map<std::string, double> pass_cpu;  // each pass's CPU work per frame on a software renderer (means)
        // An effect's full scene: the stage's pass per quality, the three drawn in turn (ms, means; -1 none).
        std::vector<double> turns, turns_cpu;
    };
    std::vector<Scene> scenes = {{"full", 0, ""}, {"half", 1, ""}, {"fast", 2, ""}};
    for (auto [name, effect] : {std::pair{"bloom", EFFECT_BLOOM}, std::pair{"feedback", EFFECT_FEEDBACK}})
        for (auto [q, quality] : {std::pair{"full", 0}, std::pair{"half", 1}, std::pair{"fast", 2}})
            scenes.push_back({std::string(q) + "_" + name, quality, "", effect});
    for (int n : {1, 6, 24}) scenes.push_back({"regions" + std::to_string(n), 0, regions(n, false)});
    scenes.push_back({"regions6_clips", 0, regions(6, true)});
    if (const char* only = std::getenv("VXR_BENCH_APP_SCENES")) {  // e.g. "full,regions6"
        std::vector<Scene> keep;
        for (auto& sc : scenes)
            if (("," + std::string(only) + ",").find("," + sc.key + ",") != std::string::npos) keep.push_back(sc);
        scenes = keep;
    }
    std::vector<Row> rows(scenes.size());
    auto blits = std::make_unique<bench::BlitReference>();
    // The machine's load moves under a run (other work shares it), so the reference is measured between the
    // scene's own frames: every BLIT_EVERY frames a short blit on a graph of its own, outside the frames'
    // timing; each scene's figures are in the median of its own blits.
    constexpr int BLIT_EVERY = 30;
    std::vector<double> scene_blits;
    auto measure_blit = [&] { scene_blits.push_back(blits->measure(4)); };
    for (size_t q = 0; q < scenes.size(); ++q) {
        const Scene& scene = scenes[q];
        std::string run = "bench_" + scene.key;
        scene_blits.clear();
        measure_blit();
        std::filesystem::remove(data / "regions.cfg");
        if (!scene.regions_cfg.empty()) std::ofstream(data / "regions.cfg") << scene.regions_cfg;
        {
            SectionedConfigFile f;
            f.load((data / "settings.cfg").string());
            f.set("deck", "quality", static_cast<std::int64_t>(scene.quality));
            f.set("deck", "effect", static_cast<std::int64_t>(scene.effect));
            f.set("help", "tour_seen", true);
            f.set("perf", "s4_run", run);
            f.set("perf", "s4_secs", std::max(10.0, secs - 1.0));
            f.set("perf", "s4_delay", 0.0);
            f.save((data / "settings.cfg").string());
        }
        std::uint64_t frames = 0;
        std::int64_t step_usec = 0;
        std::vector<double> work_ms;
        std::vector<double> step_us;  // the controller's step, frame by frame
        std::map<std::string, double> passes, pass_means, pass_cpu;
        std::vector<double> turns(QUALITY_COUNT, -1.0), turns_cpu(QUALITY_COUNT, -1.0);
        {
            bench::PacedApp paced(data);
            auto& app = paced.app;
            FrameLoop& loop = paced.loop;
            GfxDevice& gfx = paced.gfx;
            auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < secs + 1.0) {
                paced.wait_for_frame();
                auto w0 = std::chrono::steady_clock::now();
                std::int64_t s0 = app->controller().step_usec_total();
                loop.tick();
                double step = static_cast<double>(app->controller().step_usec_total() - s0);
                glFinish();
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
                if (std::chrono::duration<double>(w0 - t0).count() > 5.0) {  // after warm-up
                    work_ms.push_back(ms);
                    step_us.push_back(step);
                    if (work_ms.size() % BLIT_EVERY == 0) measure_blit();
                }
            }
            frames = app->controller().frames();
            step_usec = app->controller().step_usec_total();
            {
                bench::PassTimer timer(gfx.graph());
                for (int i = 0; i < BREAKDOWN_FRAMES; ++i) {
                    paced.wait_for_frame();
                    loop.tick();
                    glFinish();
                    timer.end_frame();
                    if (i % BLIT_EVERY == BLIT_EVERY - 1) {
                        gfx.graph().set_pass_probe(nullptr);
                        measure_blit();
                        timer.resume();
                    }
                }
                passes = timer.medians();
                pass_means = timer.means();
                if (timer.cpu_available()) pass_cpu = timer.cpu_means();
            }
            // An effect's full-quality scene then draws the three qualities in turn, a few frames each,
            // round after round, in the same app on the same clip: the stage's pass at each under one load.
            if (scene.effect != 0 && scene.quality == 0) {
                EffectChain& fx = app->controller().effects();
                std::vector<std::unique_ptr<bench::PassTimer>> timers;
                for (int k = 0; k < QUALITY_COUNT; ++k) {
                    timers.push_back(std::make_unique<bench::PassTimer>(gfx.graph()));
                    gfx.graph().set_pass_probe(nullptr);
                }
                for (int r = 0; r < TURN_ROUNDS; ++r)
                    for (int k = 0; k < QUALITY_COUNT; ++k) {
                        fx.set_quality(static_cast<Quality>(k));
                        for (int i = 0; i < 3; ++i) {  // the stage's new size settles
                            paced.wait_for_frame();
                            loop.tick();
                        }
                        glFinish();
                        timers[static_cast<size_t>(k)]->resume();
                        for (int i = 0; i < TURN_FRAMES; ++i) {
                            paced.wait_for_frame();
                            loop.tick();
                            glFinish();
                            timers[static_cast<size_t>(k)]->end_frame();
                        }
                        gfx.graph().set_pass_probe(nullptr);
                    }
                for (size_t k = 0; k < timers.size(); ++k) {
                    turns[k] = timers[k]->means()["effect_stage"];
                    turns_cpu[k] = timers[k]->cpu_available() ? timers[k]->cpu_means()["effect_stage"] : -1.0;
                }
                fx.set_quality(Quality::FULL);
            }
        }
        rows[q] = {summary_value(data, run, "p50.0_ms"), summary_value(data, run, "p99.0_ms"),
                   percentile(work_ms, 50.0), percentile(work_ms, 99.0),
                   frames ? static_cast<double>(step_usec) / static_cast<double>(frames) : -1.0,
                   percentile(step_us, 99.0),
                   step_us.empty() ? -1.0 : *std::max_element(step_us.begin(), step_us.end()), passes,
                   pass_means, mean(work_ms), 0.0};
        rows[q].pass_cpu = pass_cpu;
        rows[q].turns = turns;
        rows[q].turns_cpu = turns_cpu;
        measure_blit();
        rows[q].blit = bench::median_of(scene_blits);
    }
    std::printf("app.blit_1080_ms = %.3f ms (median of %zu, each the mean of 4 frames, between the scenes' frames)\n",
                blits->median(), blits->runs());
    for (size_t q = 0; q < scenes.size(); ++q) {
        const char* k = scenes[q].key.c_str();
        std::printf("app.%s_frame_ms_p50 = %.2f ms\n", k, rows[q].p50);
        std::printf("app.%s_frame_ms_p99 = %.2f ms\n", k, rows[q].p99);
        std::printf("app.%s_frame_work_ms_p50 = %.2f ms\n", k, rows[q].work50);
        std::printf("app.%s_frame_work_ms_p99 = %.2f ms\n", k, rows[q].work99);
        std::printf("app.%s_controller_step_us = %.1f us\n", k, rows[q].step_us);
        std::printf("app.%s_controller_step_us_p99 = %.1f us\n", k, rows[q].step_p99);
        std::printf("app.%s_controller_step_us_max = %.1f us\n", k, rows[q].step_max);
        std::printf("app.%s_controller_step_us.ratio = %.3f\n", k, rows[q].step_us / 1000.0);
        std::printf("app.%s_controller_step_us_p99.ratio = %.3f\n", k, rows[q].step_p99 / 1000.0);
        std::printf("app.%s_controller_step_us_max.ratio = %.3f\n", k, rows[q].step_max / 1000.0);
        const double blit = rows[q].blit;
        std::printf("app.%s_blit_1080_ms = %.3f ms\n", k, blit);
        std::printf("app.%s_frame_work_blits = %.2f\n", k, rows[q].work50 / blit);
        std::printf("app.%s_frame_work_ms_mean = %.2f ms\n", k, rows[q].work_mean);
        std::printf("app.%s_frame_work_mean_blits = %.2f\n", k, rows[q].work_mean / blit);
        double sum = 0, clips = 0, sum_means = 0;
        for (auto& [name, ms] : rows[q].passes) {
            std::string n = name == "Screen" ? "screen_1280x720" : name;
            for (char& c : n) c = c == ' ' ? '_' : c;
            std::printf("app.%s_pass_%s_ms = %.3f ms\n", k, n.c_str(), ms);
            std::printf("app.%s_pass_%s_blits = %.2f\n", k, n.c_str(), ms / blit);
            std::printf("app.%s_pass_%s_mean_blits = %.2f\n", k, n.c_str(), rows[q].pass_means[name] / blit);
            if (auto c = rows[q].pass_cpu.find(name); name == "effect_stage" && c != rows[q].pass_cpu.end())
                std::printf("app.%s_pass_%s_cpu_ms = %.3f ms (mean)\n", k, n.c_str(), c->second);
            sum += ms;
            sum_means += rows[q].pass_means[name];
            if (name == "region_clip") clips += rows[q].pass_means[name];
        }
        std::printf("app.%s_passes_blits = %.2f\n", k, sum / blit);
        std::printf("app.%s_passes_mean_blits = %.2f\n", k, sum_means / blit);
        if (clips > 0) std::printf("app.%s_region_decoders_floor_blits = %.2f (mean)\n", k, clips / blit);
    }
    // The regions' cost over the no-region frame at full quality, and for clips over their decoders' floor.
    auto row_of = [&](const char* key) -> const Row* {
        for (size_t q = 0; q < scenes.size(); ++q)
            if (scenes[q].key == key) return &rows[q];
        return nullptr;
    };
    // Means, since the decoders draw only in the frames their clips have a new picture.
    const Row* base = row_of("full");
    for (const char* key : {"regions1", "regions6", "regions24"})
        if (const Row* r = row_of(key); r && base)
            std::printf("app.%s_over_full_blits = %.2f (means)\n", key, r->work_mean / r->blit - base->work_mean / base->blit);
    // A lower quality never dearer: each quality's frame over full's with the same effect, and with an
    // effect on, its pass over the pass at full.
    for (const char* fx : {"", "_bloom", "_feedback"}) {
        const Row* full = row_of((std::string("full") + fx).c_str());
        for (const char* q : {"half", "fast"}) {
            const Row* r = row_of((q + std::string(fx)).c_str());
            if (!r || !full) continue;
            std::printf("app.%s%s_over_full%s.ratio = %.3f (frame work, means in blits)\n", q, fx, fx,
                        (r->work_mean / r->blit) / (full->work_mean / full->blit));
            auto pass = [](const Row* row) {
                auto it = row->pass_means.find("effect_stage");
                return it == row->pass_means.end() ? 0.0 : it->second / row->blit;
            };
            if (*fx && pass(full) > 0)
                std::printf("app.effect%s_%s_over_full.ratio = %.3f (the effect stage's pass, means in blits)\n", fx, q,
                            pass(r) / pass(full));
            auto cpu = [](const Row* row) {
                auto it = row->pass_cpu.find("effect_stage");
                return it == row->pass_cpu.end() ? 0.0 : it->second;
            };
            if (*fx && cpu(full) > 0)
                std::printf("app.effect%s_%s_over_full_cpu.ratio = %.3f (the effect stage's pass, CPU work, means)\n", fx,
                            q, cpu(r) / cpu(full));
        }
    }
    // The same pass ratios with the three qualities drawn in turn in one app (the full scene's last part).
    for (const char* fx : {"_bloom", "_feedback"}) {
        const Row* full = row_of((std::string("full") + fx).c_str());
        if (!full || full->turns.size() != QUALITY_COUNT || full->turns[0] <= 0) continue;
        for (int k = 1; k < QUALITY_COUNT; ++k) {
            const char* q = k == 1 ? "half" : "fast";
            std::printf("app.effect%s_%s_over_full_in_turn.ratio = %.3f (the effect stage's pass, qualities in turn, means)\n",
                        fx, q, full->turns[static_cast<size_t>(k)] / full->turns[0]);
            if (full->turns_cpu[0] > 0)
                std::printf("app.effect%s_%s_over_full_in_turn_cpu.ratio = %.3f (the same in CPU work)\n", fx, q,
                            full->turns_cpu[static_cast<size_t>(k)] / full->turns_cpu[0]);
        }
    }
    if (const Row* r = row_of("regions6_clips"); r && base) {
        const double over = r->work_mean / r->blit - base->work_mean / base->blit;
        std::printf("app.regions6_clips_over_full_blits = %.2f (means)\n", over);
        auto it = r->pass_means.find("region_clip");
        if (it != r->pass_means.end() && it->second > 0)
            std::printf("app.regions6_clips_over_full.ratio = %.3f (over the six region decoders' 1280x720 passes, means)\n",
                        over / (it->second / r->blit));
    }
    std::printf("\n%-14s %10s %10s %12s %12s %14s %14s %14s  (%.0f s per quality; controller budget 1000 us)\n",
                "", "frame p50", "frame p99", "work p50", "work p99", "ctrl mean", "ctrl p99", "ctrl max", secs);
    for (size_t q = 0; q < scenes.size(); ++q) {
        std::printf("%-14s %8.2fms %8.2fms %10.2fms %10.2fms %12.1fus %12.1fus %12.1fus\n", scenes[q].key.c_str(),
                    rows[q].p50, rows[q].p99, rows[q].work50, rows[q].work99, rows[q].step_us, rows[q].step_p99,
                    rows[q].step_max);
    }
    std::filesystem::remove_all(data);
    blits.reset();
    return 0;
}

// Frame-loop overhead: one frame of 200 nodes that do nothing (no drawing, null renderer), against a
// plain loop making the same 200 calls, and against a bare frame of a real window the way the app opens
// it (clear the default framebuffer, swap, wait for the GPU; SDL's offscreen driver when headless).
// Prints microseconds per frame and the loop's ratio over each reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "bench/support/gl_bench.h"
#include "platform/scene/frame_loop.h"

namespace {

constexpr int NODES = 200;
constexpr int FRAMES = 20000;
constexpr int RUNS = 7;
constexpr int WINDOW_W = 1280, WINDOW_H = 720;  // the app's window
constexpr int SWAP_FRAMES = 300;

volatile int g_sink = 0;

class Idle : public vxr::Node {
public:
    __attribute__((noinline)) void process(double delta_sec) override { g_sink = g_sink + (delta_sec > 1.0); }
};

struct PlainObject {
    virtual ~PlainObject() = default;
    __attribute__((noinline)) virtual void process(double delta_sec) { g_sink = g_sink + (delta_sec > 1.0); }
};

double now_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double best_of(double (*run)()) {
    double best = 1e300;
    for (int i = 0; i < RUNS; ++i) best = std::min(best, run());
    return best;
}

double frame_loop_run() {
    vxr::FakeClock clock;
    vxr::MainQueue queue;
    vxr::SceneTree tree;
    vxr::FrameLoop loop(clock, queue, tree);
    // A realistic shape: a few branches a few levels deep.
    for (int b = 0; b < 10; ++b) {
        vxr::Node* branch = tree.root().make_child<Idle>();
        for (int k = 0; k < NODES / 10 - 1; ++k) branch->make_child<Idle>();
    }
    loop.step(0.016);
    double t0 = now_us();
    for (int f = 0; f < FRAMES; ++f) loop.step(1.0 / 60.0);
    return (now_us() - t0) / FRAMES;
}

double empty_run() {
    std::vector<std::unique_ptr<PlainObject>> objects;
    for (int i = 0; i < NODES; ++i) objects.push_back(std::make_unique<PlainObject>());
    double t0 = now_us();
    for (int f = 0; f < FRAMES; ++f)
        for (auto& o : objects) o->process(1.0 / 60.0);
    return (now_us() - t0) / FRAMES;
}

// The bare frame: clear the window's back buffer and swap, finished on the GPU. Best mean of the runs.
double clear_swap_us(vxr::SdlGlWindow& window) {
    int w = 0, h = 0;
    window.drawable_size(&w, &h);
    auto frame = [&] {
        vxr::bench::clear_and_swap(window.context(), w, h);
        glFinish();
    };
    for (int i = 0; i < 10; ++i) frame();
    double best = 1e300;
    for (int r = 0; r < RUNS; ++r) {
        double t0 = now_us();
        for (int f = 0; f < SWAP_FRAMES; ++f) frame();
        best = std::min(best, (now_us() - t0) / SWAP_FRAMES);
    }
    return best;
}

}  // namespace

int main() {
    double frame = best_of(frame_loop_run);
    double empty = best_of(empty_run);
    auto window = vxr::bench::open_bench_window("frameloop", WINDOW_W, WINDOW_H);
    if (!window) return 1;
    double swap = clear_swap_us(*window);
    std::printf("frameloop.frame_us = %.3f us\n", frame);
    std::printf("frameloop.empty_us = %.3f us\n", empty);
    std::printf("frameloop.clear_swap_us = %.3f us\n", swap);
    std::printf("frameloop.frame.ratio = %.2f\n", frame / empty);
    std::printf("frameloop.frame_over_swap.ratio = %.6f\n", frame / swap);
    std::printf("# %d nodes, no drawing; references: %d virtual process() calls in a plain loop, and a bare "
                "clear-and-swap frame of a %dx%d window on %s (%s video)\n",
                NODES, NODES, WINDOW_W, WINDOW_H, window->context().renderer().c_str(), SDL_GetCurrentVideoDriver());
    return 0;
}

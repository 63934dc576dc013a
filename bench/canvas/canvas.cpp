// Canvas batch cost at 1920x1080 on the machine's GL (llvmpipe when headless): one frame of 2,000
// rectangles and 500 text runs, beside a bare clear frame measured in the same run.
// Prints canvas.batch_ms, canvas.clear_ms (ms per frame) and canvas.batch.ratio (batch over clear).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/gfx/font.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"

using namespace vxr;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int RECTS = 2000, RUNS = 500;
constexpr int WARMUP = 3, FRAMES = 20;

// Mean ms per frame; glFinish makes each frame's GPU work count.
double time_frames(RenderGraph& graph) {
    for (int i = 0; i < WARMUP; ++i) graph.render_frame();
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        graph.render_frame();
        glFinish();
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / FRAMES;
}

}  // namespace

int main() {
    std::string error;
    auto gl = GlContext::create_headless(&error);
    if (!gl) {
        std::fprintf(stderr, "canvas bench: no GL: %s\n", error.c_str());
        return 1;
    }
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto face = FontFace::load(VXR_SOURCE_DIR "/fonts/DejaVuSansMono.ttf", &error);
    if (!face) {
        std::fprintf(stderr, "canvas bench: %s (run scripts/setup)\n", error.c_str());
        return 1;
    }
    Font font(face, 15);
    font.set_glyph_spacing(-1);

    struct Item {
        Rect2 rect;
        Color color;
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(0, W - 60), uy(0, H - 30), us(4, 60), uc(0, 1);
    std::vector<Item> rects(RECTS), runs(RUNS);
    for (auto& r : rects) r = {{ux(rng), uy(rng), us(rng), us(rng)}, {uc(rng), uc(rng), uc(rng), 0.5f + uc(rng) / 2}};
    for (auto& r : runs) r = {{ux(rng), uy(rng), 0, 0}, {uc(rng), uc(rng), uc(rng), 1}};
    std::vector<std::string> texts(RUNS);
    for (int i = 0; i < RUNS; ++i) texts[static_cast<size_t>(i)] = "CLIP " + std::to_string(i) + " 120 BPM";

    RenderTarget target(gfx.graph(), "bench", W, H);
    target.set_draw([] {});
    double clear_ms = time_frames(gfx.graph());

    target.set_draw([&] {
        Canvas& c = gfx.canvas();
        for (const Item& r : rects) c.draw_rect(r.rect, r.color);
        for (int i = 0; i < RUNS; ++i) c.draw_text(font, {runs[i].rect.x, runs[i].rect.y}, texts[i], runs[i].color);
    });
    double batch_ms = time_frames(gfx.graph());

    std::printf("canvas.batch_ms = %.3f ms\n", batch_ms);
    std::printf("canvas.clear_ms = %.3f ms\n", clear_ms);
    std::printf("canvas.batch.ratio = %.3f\n", batch_ms / clear_ms);
    std::printf("# %d rects + %d text runs at %dx%d on %s; ratio = batch frame over clear frame\n", RECTS, RUNS,
                W, H, gl->renderer().c_str());
    return 0;
}

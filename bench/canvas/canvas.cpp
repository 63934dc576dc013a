// Canvas batch cost at 1920x1080 on the machine's GL (llvmpipe when headless): one frame of 2,000
// rectangles and 500 text runs. All on one context, a real window's the way the app opens it (SDL's
// offscreen driver when headless):
//   - the batch drawn into an offscreen target, beside a bare clear of that target (no swap);
//   - the batch drawn into the window and swapped, beside a bare clear-and-swap frame of the window.
//   - the text runs alone, drawn as they are and shrunk to half size (an interface at half scale, whose
//     glyphs are rasterised at the size they appear).
// Prints canvas.batch_ms, canvas.clear_ms, canvas.screen_batch_ms, canvas.clear_swap_ms, canvas.text_ms,
// canvas.text_half_ms (ms per frame), canvas.batch.ratio (batch over clear), canvas.screen_batch.ratio
// (screen batch over clear-and-swap), canvas.batch_over_swap.ratio (offscreen batch over clear-and-swap)
// and canvas.text_half.ratio (half-size text over text as it is).
#include <SDL2/SDL.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/support/gl_bench.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gfx_device.h"

using namespace vxr;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int RECTS = 2000, RUNS = 500;
constexpr int FRAMES = 20;
constexpr int SWAP_FRAMES = 200;  // the bare frame is cheap: more of them for a steady mean

}  // namespace

int main() {
    auto window = bench::open_bench_window("canvas", W, H);
    if (!window) return 1;
    int sw = 0, sh = 0;
    window->drawable_size(&sw, &sh);
    GlContext& gl = window->context();
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    std::string error;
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
    auto batch = [&] {
        Canvas& c = gfx.canvas();
        for (const Item& r : rects) c.draw_rect(r.rect, r.color);
        for (int i = 0; i < RUNS; ++i) c.draw_text(font, {runs[i].rect.x, runs[i].rect.y}, texts[i], runs[i].color);
    };
    auto render = [&] { gfx.graph().render_frame(); };

    // Offscreen: the graph renders the target only (no screen draw is set, so no screen pass).
    double clear_ms = 0, batch_ms = 0;
    {
        RenderTarget target(gfx.graph(), "bench", W, H);
        target.set_draw([] {});
        clear_ms = bench::mean_frame_ms(render, FRAMES);
        target.set_draw(batch);
        batch_ms = bench::mean_frame_ms(render, FRAMES);
    }
    double text_ms = 0, text_half_ms = 0;
    {
        RenderTarget target(gfx.graph(), "bench", W, H);
        auto text = [&](float scale) {
            Canvas& c = gfx.canvas();
            const Transform2D kept = c.transform();
            c.set_transform(Transform2D{scale, 0, 0, scale, 0, 0});
            for (int i = 0; i < RUNS; ++i) c.draw_text(font, {runs[i].rect.x, runs[i].rect.y}, texts[i], runs[i].color);
            c.set_transform(kept);
        };
        target.set_draw([&] { text(1.0f); });
        text_ms = bench::mean_frame_ms(render, FRAMES);
        target.set_draw([&] { text(0.5f); });
        text_half_ms = bench::mean_frame_ms(render, FRAMES);
    }

    // The window: a bare clear-and-swap, then the batch drawn by the screen pass and swapped.
    double clear_swap_ms = bench::mean_frame_ms([&] { bench::clear_and_swap(gl, sw, sh); }, SWAP_FRAMES);
    gfx.backend().set_screen_size(sw, sh);
    gfx.graph().set_screen_draw(batch);
    double screen_batch_ms = bench::mean_frame_ms([&] {
        gfx.graph().render_frame();
        gl.swap_buffers();
    }, FRAMES);
    gfx.graph().set_screen_draw(nullptr);

    std::printf("canvas.batch_ms = %.3f ms\n", batch_ms);
    std::printf("canvas.clear_ms = %.3f ms\n", clear_ms);
    std::printf("canvas.screen_batch_ms = %.3f ms\n", screen_batch_ms);
    std::printf("canvas.clear_swap_ms = %.3f ms\n", clear_swap_ms);
    std::printf("canvas.text_ms = %.3f ms\n", text_ms);
    std::printf("canvas.text_half_ms = %.3f ms\n", text_half_ms);
    std::printf("canvas.batch.ratio = %.3f\n", batch_ms / clear_ms);
    std::printf("canvas.screen_batch.ratio = %.3f\n", screen_batch_ms / clear_swap_ms);
    std::printf("canvas.batch_over_swap.ratio = %.3f\n", batch_ms / clear_swap_ms);
    std::printf("canvas.text_half.ratio = %.3f\n", text_half_ms / text_ms);
    std::printf("# %d rects + %d text runs at %dx%d (window drawable %dx%d) on %s (%s video); batch.ratio = "
                "offscreen batch over offscreen clear, screen_batch.ratio = batch in the window and swapped over a "
                "bare clear-and-swap\n",
                RECTS, RUNS, W, H, sw, sh, gl.renderer().c_str(), SDL_GetCurrentVideoDriver());
    return 0;
}

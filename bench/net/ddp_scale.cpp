// The LED panel's picture from a 1920x1080 deck output, on the machine's GL (llvmpipe when headless):
//   - ours: the two downscale stages in the render graph and a 64x64 read-back;
//   - reference: the CPU stages, which read back the whole 1920x1080 picture and scale it.
// The deck is a render target drawn once, so neither side pays for drawing it. Each fit mode is timed.
// Prints net.ddp_gpu_ms, net.ddp_cpu_ms (ms per frame, LETTERBOX) and net.ddp_gpu.ratio (gpu over cpu),
// then the same per fit.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "net/ddp/ddp_gpu_scaler.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"

using namespace vxr;

namespace {

constexpr int OUT_W = 1920, OUT_H = 1080;
constexpr int WARMUP = 3, FRAMES = 30;

double time_ms(const std::function<void()>& frame) {
    for (int i = 0; i < WARMUP; ++i) frame();
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        frame();
        glFinish();
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / FRAMES;
}

std::shared_ptr<Texture> test_picture(int w, int h) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>(((x / 64 + y / 64) & 1) * 255);
        }
    auto t = std::make_shared<Texture>();
    t->upload_image(im, false);
    return t;
}

}  // namespace

int main() {
    std::string error;
    auto gl = GlContext::create_headless(&error);
    if (!gl) {
        std::fprintf(stderr, "ddp_scale bench: no GL: %s\n", error.c_str());
        return 1;
    }
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto picture = test_picture(OUT_W, OUT_H);
    RenderTarget deck(gfx.graph(), "deck", OUT_W, OUT_H);
    deck.set_draw([&] { gfx.canvas().draw_texture_rect(picture, {0, 0, OUT_W, OUT_H}); });
    deck.set_update_mode(UpdateMode::ONCE);
    gfx.graph().render_frame();
    TargetDdpSource source(&deck);

    const struct {
        DdpFitMode fit;
        const char* name;
    } fits[] = {{DdpFitMode::LETTERBOX, "letterbox"}, {DdpFitMode::SQUASH, "squash"}, {DdpFitMode::CROP, "crop"}};
    bool first = true;
    for (const auto& f : fits) {
        GpuDdpScaler gpu(gfx);
        gpu.set_input(&source);
        gpu.set_fit_mode(f.fit);
        gpu.set_updating(true);
        std::size_t sink = 0;
        double gpu_ms = time_ms([&] {
            gfx.graph().render_frame();
            if (auto im = gpu.read_back()) sink += im->rgba[0];
        });
        gpu.set_updating(false);

        CpuDdpScaler cpu;
        cpu.set_input(&source);
        cpu.set_fit_mode(f.fit);
        double cpu_ms = time_ms([&] {
            gfx.graph().render_frame();
            if (auto im = cpu.read_back()) sink += im->rgba[0];
        });
        if (first) {
            std::printf("net.ddp_gpu_ms = %.3f ms\n", gpu_ms);
            std::printf("net.ddp_cpu_ms = %.3f ms\n", cpu_ms);
            std::printf("net.ddp_gpu.ratio = %.3f\n", gpu_ms / cpu_ms);
            first = false;
        }
        std::printf("net.ddp_gpu_%s_ms = %.3f ms\n", f.name, gpu_ms);
        std::printf("net.ddp_cpu_%s_ms = %.3f ms\n", f.name, cpu_ms);
        std::printf("net.ddp_gpu_%s.ratio = %.3f\n", f.name, gpu_ms / cpu_ms);
        if (sink == 1) std::printf(" \n");  // keeps the read-backs from being optimised away
    }
    return 0;
}

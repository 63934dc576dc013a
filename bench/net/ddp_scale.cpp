// The LED panel's picture from a 1920x1080 deck output, on the machine's GL (llvmpipe when headless):
//   - ours: the two downscale stages in the render graph and a 64x64 read-back;
//   - reference: the CPU stages, which read back the whole 1920x1080 picture and scale it.
// The deck is a render target drawn once, so neither side pays for drawing it. Each fit mode is timed.
// Prints net.ddp_gpu_ms, net.ddp_cpu_ms (ms per frame, LETTERBOX) and net.ddp_gpu.ratio (gpu over cpu),
// then the same per fit.
#include <cstdio>

#include "bench/support/gl_bench.h"
#include "net/ddp/ddp_gpu_scaler.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"

using namespace vxr;

namespace {

constexpr int OUT_W = 1920, OUT_H = 1080;
constexpr int FRAMES = 30;

}  // namespace

int main() {
    auto gl = bench::open_headless_gl("ddp_scale");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto picture = bench::test_picture(OUT_W, OUT_H);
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
        double gpu_ms = bench::mean_frame_ms([&] {
            gfx.graph().render_frame();
            if (auto im = gpu.read_back()) sink += im->rgba[0];
        }, FRAMES);
        gpu.set_updating(false);

        CpuDdpScaler cpu;
        cpu.set_input(&source);
        cpu.set_fit_mode(f.fit);
        double cpu_ms = bench::mean_frame_ms([&] {
            gfx.graph().render_frame();
            if (auto im = cpu.read_back()) sink += im->rgba[0];
        }, FRAMES);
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

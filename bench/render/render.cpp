// Output chain cost on the machine's GL (llvmpipe when headless), beside a plain full-screen blit of the
// same output size measured in the same run:
//   - effect stage (passthrough) at each quality size -> output warp (24 x 24 mesh, a keystone) -> 1920x1080;
//   - the region compositor with 1, 3 and 6 regions, each with its own clip (a 1280x720 picture drawn by a
//     stand-in source) into the 1920x1080 mask world;
//   - one Life generation with its 64x64 upload, draw and read-back, beside the same GPU path alone.
// Prints render.<figure>_ms (ms per frame) and render.<figure>.ratio (ours over the reference).
#include <cstdio>
#include <string>

#include "bench/support/gl_bench.h"
#include "engine/life_source.h"
#include "engine/quad_warp.h"
#include "engine/region_compositor.h"
#include "engine/shader_slot.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/scene/clock.h"

using namespace vxr;

namespace {

constexpr int OUT_W = 1920, OUT_H = 1080;
constexpr int FRAMES = 20;

// A region clip that always has a 1280x720 picture.
class PictureSource final : public RegionClipSource {
public:
    explicit PictureSource(std::shared_ptr<Texture> t) : _t(std::move(t)) {}
    void open(const std::string&) override {}
    bool is_open() const override { return true; }
    void set_autoplay(bool) override {}
    void play() override {}
    void pause() override {}
    void draw_cover(Canvas& canvas, Rect2 rect) override { canvas.draw_texture_rect(_t, rect, FitMode::COVER); }

private:
    std::shared_ptr<Texture> _t;
};

}  // namespace

int main() {
    auto gl = bench::open_headless_gl("render");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto deck = bench::test_picture(OUT_W, OUT_H);
    auto clip = bench::test_picture(1280, 720);

    // Reference: one full-screen blit of the output size, measured again beside each figure so that a
    // change in the machine's load touches both sides of a ratio alike.
    auto blit = [&] {
        RenderTarget out(gfx.graph(), "blit", OUT_W, OUT_H);
        out.set_draw([&] { gfx.canvas().draw_texture_rect(deck, {0, 0, OUT_W, OUT_H}); });
        return bench::mean_frame_ms([&] { gfx.graph().render_frame(); }, FRAMES);
    };
    std::printf("render.blit_1080_ms = %.3f ms\n", blit());

    const struct {
        const char* name;
        int w, h;
    } qualities[] = {{"1080", 1920, 1080}, {"720", 1280, 720}, {"540", 960, 540}};
    for (const auto& q : qualities) {
        double blit_ms = blit();  // before this figure's targets exist: the graph renders every target
        ShaderSlot stage(gfx, q.w, q.h);
        stage.set_input(deck);
        QuadWarp warp;
        warp.fill_rect({OUT_W, OUT_H});
        warp.set_corner(0, {120, 60});
        warp.set_corner(1, {1800, 20});
        warp.set_corner(2, {1860, 1050});
        warp.set_corner(3, {60, 1000});
        warp.set_source(stage.texture());
        RenderTarget output(gfx.graph(), "output", OUT_W, OUT_H);
        output.add_dependency(&stage.target());
        output.set_draw([&] { warp.draw(gfx.canvas()); });
        double ms = bench::mean_frame_ms([&] {
            stage.process(1.0 / 60);
            gfx.graph().render_frame();
        }, FRAMES);
        std::printf("render.chain_%s_ms = %.3f ms\n", q.name, ms);
        std::printf("render.chain_%s.ratio = %.3f\n", q.name, ms / blit_ms);
    }

    for (int n : {1, 3, 6}) {
        double blit_ms = blit();
        RenderTarget mask_world(gfx.graph(), "mask_world", OUT_W, OUT_H);
        mask_world.set_clip_enabled(true);
        RegionCompositor regions(gfx, [&] { return std::make_unique<PictureSource>(clip); }, {}, &mask_world);
        regions.setup({{"Off", "", false, false}});
        regions.set_source(deck);
        mask_world.set_draw([&] { regions.draw(gfx.canvas()); });
        for (int k = 0; k < n; ++k) {
            float x = 40.0f + static_cast<float>(k % 3) * 620, y = 60.0f + static_cast<float>(k / 3) * 520;
            int i = regions.add_region({{x, y}, {x + 560, y + 30}, {x + 520, y + 440}, {x + 280, y + 380}, {x + 20, y + 460}});
            regions.get_warp(i)->set_corner(1, {x + 600, y - 10});
            regions.rebuild_region(i);
            regions.set_clip(i, "bench.mp4");
        }
        double ms = bench::mean_frame_ms([&] {
            regions.process(1.0 / 60);
            gfx.graph().render_frame();
        }, FRAMES);
        std::printf("render.regions_%d_ms = %.3f ms\n", n, ms);
        std::printf("render.regions_%d.ratio = %.3f\n", n, ms / blit_ms);
    }

    {
        SystemClock clock;
        LifeSource life(&gfx, clock, 1);
        life.set_running(true);
        double ms = bench::mean_frame_ms([&] {
            life.step();
            gfx.graph().render_frame();
            Image im = life.read_pixels();
            (void)im;
        }, 200);
        double step_ms = bench::mean_frame_ms([&] { life.step(); }, 200);
        // Reference: the same GPU path without the automaton: a 64x64 RGB upload, one draw, a read-back.
        std::vector<std::uint8_t> rgb(64 * 64 * 3, 128);
        auto tex = std::make_shared<Texture>();
        tex->allocate(64, 64, TextureFormat::RGB8, rgb.data());
        RenderTarget plain(gfx.graph(), "plain64", 64, 64);
        plain.set_draw([&] { gfx.canvas().draw_texture_rect(tex, {0, 0, 64, 64}); });
        life.set_running(false);
        double ref = bench::mean_frame_ms([&] {
            tex->update(0, 0, 64, 64, rgb.data());
            plain.set_update_mode(UpdateMode::ONCE);
            gfx.graph().render_frame();
            Image im = read_back(plain);
            (void)im;
        }, 200);
        std::printf("render.life_readback_64_ms = %.3f ms\n", ms);
        std::printf("render.life_step_ms = %.3f ms\n", step_ms);
        std::printf("render.upload_draw_readback_64_ms = %.3f ms\n", ref);
        std::printf("render.life_readback_64.ratio = %.3f\n", ms / ref);
    }
    std::printf("# on %s; chain and regions ratios are over one %dx%d full-screen blit; the Life ratio is one\n"
                "# generation + upload + draw + read-back over the same upload + draw + read-back without the automaton\n",
                gl->renderer().c_str(), OUT_W, OUT_H);
    return 0;
}

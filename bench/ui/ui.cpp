// Interface cost at 1920x1080 on the machine's GL (llvmpipe when headless): one frame of layout and
// drawing of 500 buttons in a grid inside a scroll area, scrolled a little every frame, beside an empty
// interface frame measured in the same run. Prints ui.grid_ms, ui.layout_ms, ui.empty_ms (ms per frame),
// ui.grid.ratio (grid frame over empty frame), and the grid and empty frames in full-screen 1080p textured
// blits measured in the same run (ui.grid_blits, ui.empty_blits).
#include <cstdio>
#include <string>

#include "bench/support/pass_timer.h"
#include "bench/support/ui_bench.h"
#include "platform/gfx/gfx_device.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"

using namespace vxr;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int BUTTONS = 500, COLUMNS = 10;
constexpr int FRAMES = 30;

}  // namespace

int main() {
    auto gl = bench::open_headless_gl("ui");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto theme = Theme::make_default();
    if (!theme) {
        std::fprintf(stderr, "ui bench: no font (run scripts/setup)\n");
        return 1;
    }

    bench::BlitReference blit;
    blit.measure();
    RenderTarget target(gfx.graph(), "bench", W, H);
    target.set_clip_enabled(true);
    double empty_ms = bench::empty_interface_ms(gfx, target, theme, W, H, FRAMES);

    SceneTree tree;
    auto* ui = tree.root().make_child<UiRoot>(theme);
    ui->set_window_size(W, H);
    auto* sa = ui->make<ScrollArea>();
    sa->set_anchors_preset(Control::Preset::FULL_RECT);
    auto* col = sa->make<VBox>(8);
    for (int r = 0; r < BUTTONS / COLUMNS; ++r) {
        auto* row = col->make<HBox>(8);
        for (int c = 0; c < COLUMNS; ++c) {
            auto* b = row->make<Button>("CLIP " + std::to_string(r * COLUMNS + c));
            b->set_custom_minimum_size({0, 115});
            b->set_h_expand(true);
        }
    }
    ui->update_layout();
    double layout_ms = bench::mean_frame_ms([&](int i) {
        sa->set_scroll({0, static_cast<float>(i % 50) * 7});
        col->queue_layout();
        ui->update_layout();
    }, FRAMES);
    target.set_draw([&] { tree.draw(gfx.canvas()); });
    double grid_ms = bench::mean_frame_ms([&](int i) {
        sa->set_scroll({0, static_cast<float>(i % 50) * 7});
        gfx.graph().render_frame();
    }, FRAMES);

    blit.measure();
    std::printf("ui.grid_ms = %.3f ms\n", grid_ms);
    std::printf("ui.blit_1080_ms = %.3f ms\n", blit.median());
    std::printf("ui.grid_blits = %.2f\n", grid_ms / blit.median());
    std::printf("ui.empty_blits = %.2f\n", empty_ms / blit.median());
    std::printf("ui.layout_ms = %.3f ms\n", layout_ms);
    std::printf("ui.empty_ms = %.3f ms\n", empty_ms);
    std::printf("ui.grid.ratio = %.3f\n", grid_ms / empty_ms);
    std::printf("# %d buttons in a scroll area at %dx%d on %s (layout and draw per frame); ratio = grid frame "
                "over an empty interface frame\n",
                BUTTONS, W, H, gl->renderer().c_str());
    return 0;
}

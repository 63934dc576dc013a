// Interface cost at 1920x1080 on the machine's GL (llvmpipe when headless): one frame of layout and
// drawing of 500 buttons in a grid inside a scroll area, scrolled a little every frame, beside an empty
// interface frame measured in the same run. Prints ui.grid_ms, ui.layout_ms, ui.empty_ms (ms per frame)
// and ui.grid.ratio (grid frame over empty frame).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/ui_root.h"

using namespace vxr;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int BUTTONS = 500, COLUMNS = 10;
constexpr int WARMUP = 3, FRAMES = 30;

template <typename F>
double time_frames(F&& frame) {
    for (int i = 0; i < WARMUP; ++i) frame(i);
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        frame(i);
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
        std::fprintf(stderr, "ui bench: no GL: %s\n", error.c_str());
        return 1;
    }
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto theme = Theme::make_default();
    if (!theme) {
        std::fprintf(stderr, "ui bench: no font (run scripts/setup)\n");
        return 1;
    }

    SceneTree empty_tree;
    auto* empty_ui = empty_tree.root().make_child<UiRoot>(theme);
    empty_ui->set_window_size(W, H);
    RenderTarget target(gfx.graph(), "bench", W, H);
    target.set_clip_enabled(true);
    target.set_draw([&] { empty_tree.draw(gfx.canvas()); });
    double empty_ms = time_frames([&](int) { gfx.graph().render_frame(); });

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
    double layout_ms = time_frames([&](int i) {
        sa->set_scroll({0, static_cast<float>(i % 50) * 7});
        col->queue_layout();
        ui->update_layout();
    });
    target.set_draw([&] { tree.draw(gfx.canvas()); });
    double grid_ms = time_frames([&](int i) {
        sa->set_scroll({0, static_cast<float>(i % 50) * 7});
        gfx.graph().render_frame();
    });

    std::printf("ui.grid_ms = %.3f ms\n", grid_ms);
    std::printf("ui.layout_ms = %.3f ms\n", layout_ms);
    std::printf("ui.empty_ms = %.3f ms\n", empty_ms);
    std::printf("ui.grid.ratio = %.3f\n", grid_ms / empty_ms);
    std::printf("# %d buttons in a scroll area at %dx%d on %s (layout and draw per frame); ratio = grid frame "
                "over an empty interface frame\n",
                BUTTONS, W, H, gl->renderer().c_str());
    return 0;
}

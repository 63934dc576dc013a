#pragma once
// What the interface benchmarks share: the empty interface frame their ratios divide by.
#include <memory>
#include <utility>

#include "bench/support/gl_bench.h"
#include "platform/gfx/gfx_device.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"

namespace vxr::bench {

// Mean ms per frame of a w x h interface with nothing in it, drawn into `target` over `frames` frames.
// Leaves `target` drawing nothing (the empty interface is gone).
inline double empty_interface_ms(GfxDevice& gfx, RenderTarget& target, std::shared_ptr<Theme> theme, int w, int h,
                                 int frames) {
    SceneTree tree;
    auto* ui = tree.root().make_child<UiRoot>(std::move(theme));
    ui->set_window_size(w, h);
    target.set_draw([&] { tree.draw(gfx.canvas()); });
    double ms = mean_frame_ms([&] { gfx.graph().render_frame(); }, frames);
    target.set_draw(nullptr);
    return ms;
}

}  // namespace vxr::bench

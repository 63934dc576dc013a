#pragma once
// RenderRoute: which picture feeds which stage of the output chain, which offscreen targets draw, and
// their order, so one frame flows through the chain: source (lane A, the A/B mix or the camera) -> mask
// world (while drawn regions own the output) -> effect stage -> output warp. Re-run on every event that
// changes the route (refresh_output_source); nothing of it runs per frame.
// The mask world and the mix world come later than the route (the builders make the first, lane B's first
// arming the second): until then the source goes straight into the effect stage. Main thread.
#include <memory>

#include "controller/kit/show_later.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class RenderGraph;
class RenderTarget;

// The deck's picture as the deck source concern answers it.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual std::shared_ptr<Texture> source_texture() const = 0;  // camera, mix or lane A
    virtual bool source_is_camera() const = 0;
};

class RenderRoute {
public:
    // `graph`: the renderer whose drawn-frame notice ends the mix warm-up.
    RenderRoute(EffectStagePort& stage, OutputWarpPort& warp, RenderGraph& graph, const PictureSource& source);

    // The mask world with the region compositor, once the builders made it; cleared before it goes.
    void set_regions(RegionsPort& regions) { _regions.fill(regions); }
    void clear_regions() { _regions.clear(); }
    // Lane B's mix world, once lane B was first armed.
    void set_mix(MixPort& mix) { _mix.fill(mix); }
    // Before the mix world goes: lane A feeds the chain again.
    void clear_mix() {
        _mix.clear();
        _mix_warmed = false;
    }
    void set_mask_edit_active(bool on) { _mask_edit_active = on; }
    bool masks_own() const;
    bool mix_should_render() const;
    bool lane_b_live() const { return mix_should_render() && _mix_warmed; }

    void refresh_output_source();
    // After a change of the regions: the route again, and the next frame pushes the region intensity.
    void refresh_region_routing();
    // At the end of refresh_region_routing (the MSK cell shows the region count).
    Signal<> region_routing_changed;
    // The region intensity last pushed; -1 after a change of the regions (push at the next frame).
    float last_region_intensity() const { return _last_region_intensity; }
    // Whether `intensity` is to go into the regions this frame (it moved past `eps`, or the regions
    // changed); when it is, it counts as pushed.
    bool region_intensity_due(double intensity, double eps);
    bool has_compositor() const { return _regions.present(); }
    void set_compositor_source(std::shared_ptr<Texture> texture) {
        if (_regions.present()) _regions->set_source(std::move(texture));
    }

private:
    void _on_mix_warmed();

    EffectStagePort& _stage;
    OutputWarpPort& _warp;
    RenderGraph& _graph;
    const PictureSource& _source;
    Optional<RegionsPort> _regions;  // absent: no mask world, the source feeds the stage
    Optional<MixPort> _mix;          // absent: lane B never armed, no mix
    float _last_region_intensity = -1.0f;
    bool _mask_edit_active = false;
    bool _mix_warmed = false;
    bool _warm_pending = false;
    Lifetime _alive;
};

}  // namespace vxr

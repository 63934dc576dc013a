#pragma once
// RenderRoute: which picture feeds which stage of the output chain, which offscreen targets draw, and
// their order, so one frame flows through the chain: source (lane A, the A/B mix or the camera) -> mask
// world (while drawn regions own the output) -> effect stage -> output warp. Re-run on every event that
// changes the route (refresh_output_source); nothing of it runs per frame.
// The mix world and the mask world are optional (null until their owners make them): without them the
// source goes straight into the effect stage. Main thread.
#include <functional>
#include <memory>

#include "controller/show_ports.h"

namespace vxr {

class RenderGraph;
class RenderTarget;

struct RouteParts {
    EffectStagePort* stage = nullptr;
    OutputWarpPort* warp = nullptr;
    RenderGraph* graph = nullptr;  // the renderer whose drawn-frame notice ends the mix warm-up
    // The deck's source texture as the deck source concern answers it (camera, mix or lane A).
    std::function<std::shared_ptr<Texture>()> source_texture;
    // The test grid's owner re-parents it into the effect stage; may be empty.
    std::function<void()> keep_grid_in_stage;
};

// The region compositor's side of the route; set once the compositor exists.
struct MaskWorldParts {
    RenderTarget* world = nullptr;
    std::function<bool()> has_regions;
    std::function<void(std::shared_ptr<Texture>)> set_source;
};

// Lane B's mix world; set on lane B's first arming.
struct MixWorldParts {
    RenderTarget* world = nullptr;
    RenderTarget* lane_b_engine = nullptr;  // moved with the mix so deck B is drawn before it
    std::function<bool()> lane_b_armed;
    std::function<bool()> source_is_camera;
};

class RenderRoute {
public:
    explicit RenderRoute(RouteParts parts);

    void set_mask_world(MaskWorldParts mask) { _mask = std::move(mask); }
    void set_mix_world(MixWorldParts mix) { _mix = std::move(mix); }
    void set_mask_edit_active(bool on) { _mask_edit_active = on; }

    bool masks_own() const;
    bool mix_should_render() const;
    bool lane_b_live() const { return mix_should_render() && _mix_warmed; }

    void refresh_output_source();
    // After a change of the regions: the route again, and the next frame pushes the region intensity.
    void refresh_region_routing();

    // Called at the end of refresh_region_routing (the MSK cell shows the region count).
    std::function<void()> on_region_routing;
    // The region intensity last pushed (-1: push at the next frame); the frame loop reads and writes it.
    float last_region_intensity = -1.0f;
    bool has_compositor() const { return _mask.world != nullptr; }
    void set_compositor_source(std::shared_ptr<Texture> texture) {
        if (_mask.set_source) _mask.set_source(std::move(texture));
    }

private:
    void _on_mix_warmed();

    RouteParts _parts;
    MaskWorldParts _mask;
    MixWorldParts _mix;
    bool _mask_edit_active = false;
    bool _mix_warmed = false;
    bool _warm_pending = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vxr

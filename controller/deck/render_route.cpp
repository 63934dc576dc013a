#include "controller/deck/render_route.h"

#include <cmath>

#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// Whether `a` is drawn after `b` in the graph's order (both registered).
bool drawn_after(RenderGraph& graph, RenderTarget* a, RenderTarget* b) {
    int ia = -1, ib = -1;
    const auto& order = graph.order();
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[i] == a) ia = i;
        if (order[i] == b) ib = i;
    }
    return ia >= 0 && ib >= 0 && ia > ib;
}

void depend(RenderTarget* consumer, RenderTarget* producer, bool on) {
    if (!consumer || !producer) return;
    bool has = false;
    for (auto* d : consumer->dependencies()) has = has || d == producer;
    if (on && !has) consumer->add_dependency(producer);
    if (!on && has) consumer->remove_dependency(producer);
}

}  // namespace

RenderRoute::RenderRoute(EffectStagePort& stage, OutputWarpPort& warp, RenderGraph& graph,
                         const PictureSource& source)
    : _stage(stage), _warp(warp), _graph(graph), _source(source) {}

bool RenderRoute::masks_own() const {
    if (!_regions.present()) return false;
    return _mask_edit_active || _regions->has_regions();
}

bool RenderRoute::mix_should_render() const {
    if (!_mix.present()) return false;
    return _mix->lane_b_armed() && !_source.source_is_camera();
}

void RenderRoute::refresh_output_source() {
    RenderTarget& stage_target = _stage.target();
    RenderTarget* mask = _regions.present() ? &_regions->world() : nullptr;
    RenderTarget* mix = _mix.present() ? &_mix->world() : nullptr;

    // 1. Warm-up: a mix that starts drawing counts as live only once it has drawn a frame.
    if (mix && mix_should_render() && mix->update_mode() == UpdateMode::DISABLED) {
        _mix_warmed = false;
        if (!_warm_pending) {
            _warm_pending = true;
            _graph.call_after_frames(1, while_alive(_alive.token(), [this] {
                _warm_pending = false;
                _on_mix_warmed();
            }));
        }
    }

    // 2-4. The effect stage reads the mask world while regions own the output, else the source.
    bool own = masks_own();
    if (own && mask->parent() == stage_target.parent() && drawn_after(_graph, mask, &stage_target)) {
        mask->move_before(&stage_target);
    }
    depend(&stage_target, mask, own);
    std::shared_ptr<Texture> source = _source.source_texture();
    _stage.set_input(own ? mask->texture() : source);

    // 5-6. The warp draws the effect stage's picture, which draws every frame.
    _warp.set_source(_stage.texture());
    stage_target.set_update_mode(UpdateMode::ALWAYS);

    // 7. The mask world draws only while it owns the output.
    if (mask) mask->set_update_mode(own ? UpdateMode::ALWAYS : UpdateMode::DISABLED);

    // 8. The mix world sits before its consumers while lane B is live, and draws while it should.
    if (mix) {
        bool live = lane_b_live();
        if (live) {
            RenderTarget* before = own ? mask : &stage_target;
            // Deck B's decoders are producers of the mix (its dependencies), so they draw before it
            // wherever it sits.
            if (drawn_after(_graph, mix, before)) mix->move_before(before);
        }
        depend(&stage_target, mix, live && !own);
        depend(mask, mix, live && own);
        mix->set_update_mode(mix_should_render() ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
    }

    // 9-10. The compositor shows the source (the test grid comes with the warp editor).
    if (_regions.present()) _regions->set_source(source);

    // 11.
    log_line("route", "quad_warp <- ShaderSlot <- %s", own ? "MaskWorld" : "source");
}

void RenderRoute::_on_mix_warmed() {
    if (_mix_warmed || !mix_should_render()) return;
    _mix_warmed = true;
    refresh_output_source();
}

bool RenderRoute::region_intensity_due(double intensity, double eps) {
    float last = _last_region_intensity;
    if (last >= 0.0f && std::fabs(intensity - last) <= eps) return false;
    _last_region_intensity = static_cast<float>(intensity);
    return true;
}

void RenderRoute::refresh_region_routing() {
    if (!_regions.present()) return;
    refresh_output_source();
    _last_region_intensity = -1.0f;
    region_routing_changed.emit();
}

}  // namespace vxr

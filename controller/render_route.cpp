#include "controller/render_route.h"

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

RenderRoute::RenderRoute(RouteParts parts) : _parts(std::move(parts)) {}

bool RenderRoute::masks_own() const {
    if (!_mask.world) return false;
    return _mask_edit_active || (_mask.has_regions && _mask.has_regions());
}

bool RenderRoute::mix_should_render() const {
    if (!_mix.world) return false;
    bool armed = _mix.lane_b_armed && _mix.lane_b_armed();
    bool camera = _mix.source_is_camera && _mix.source_is_camera();
    return armed && !camera;
}

void RenderRoute::refresh_output_source() {
    EffectStagePort* stage = _parts.stage;
    if (!stage) return;
    RenderTarget& stage_target = stage->target();

    // 1. Warm-up: a mix that starts drawing counts as live only once it has drawn a frame.
    if (_mix.world && mix_should_render() && _mix.world->update_mode() == UpdateMode::DISABLED) {
        _mix_warmed = false;
        if (!_warm_pending && _parts.graph) {
            _warm_pending = true;
            std::weak_ptr<int> alive = _alive;
            _parts.graph->call_after_frames(1, [this, alive] {
                if (alive.expired()) return;
                _warm_pending = false;
                _on_mix_warmed();
            });
        }
    }

    // 2-4. The effect stage reads the mask world while regions own the output, else the source.
    bool own = masks_own();
    if (own && _mask.world->parent() == stage_target.parent() && _parts.graph &&
        drawn_after(*_parts.graph, _mask.world, &stage_target)) {
        _mask.world->move_before(&stage_target);
    }
    depend(&stage_target, _mask.world, own);
    std::shared_ptr<Texture> source = _parts.source_texture ? _parts.source_texture() : nullptr;
    stage->set_input(own ? _mask.world->texture() : source);

    // 5-6. The warp draws the effect stage's picture, which draws every frame.
    if (_parts.warp) _parts.warp->set_source(stage->texture());
    stage_target.set_update_mode(UpdateMode::ALWAYS);

    // 7. The mask world draws only while it owns the output.
    if (_mask.world) _mask.world->set_update_mode(own ? UpdateMode::ALWAYS : UpdateMode::DISABLED);

    // 8. The mix world sits before its consumers while lane B is live, and draws while it should.
    if (_mix.world) {
        bool live = lane_b_live();
        if (live) {
            RenderTarget* before = (own && _mask.world) ? _mask.world : &stage_target;
            if (_parts.graph && drawn_after(*_parts.graph, _mix.world, before)) {
                // Deck B is drawn before the mix it feeds, so it moves with it.
                if (_mix.lane_b_engine) _mix.lane_b_engine->move_before(before);
                _mix.world->move_before(before);
            }
        }
        depend(&stage_target, _mix.world, live && !own);
        depend(_mask.world, _mix.world, live && own);
        _mix.world->set_update_mode(mix_should_render() ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
    }

    // 9-10. The compositor shows the source; the test grid stays inside the effect stage.
    if (_mask.set_source) _mask.set_source(source);
    if (_parts.keep_grid_in_stage) _parts.keep_grid_in_stage();

    // 11.
    log_line("route", "quad_warp <- ShaderSlot <- %s", own ? "MaskWorld" : "source");
}

void RenderRoute::_on_mix_warmed() {
    if (_mix_warmed || !mix_should_render()) return;
    _mix_warmed = true;
    refresh_output_source();
}

void RenderRoute::refresh_region_routing() {
    if (!_mask.world) return;
    refresh_output_source();
    last_region_intensity = -1.0f;
    if (on_region_routing) on_region_routing();
}

}  // namespace vxr

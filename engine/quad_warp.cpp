#include "engine/quad_warp.h"

#include <cmath>

#include "core/config_file.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/material.h"

namespace vxr {

void QuadWarp::fill_rect(Vec2 size) {
    surface.fill_rect(size);
    rebuild();
}

void QuadWarp::reset_all(Vec2 size) {
    surface.reset_all(size);
    rebuild();
}

void QuadWarp::set_corner(int index, Vec2 pos) {
    surface.set_corner(index, pos);
    rebuild();
}

void QuadWarp::set_control_point(int idx, Vec2 pos) {
    surface.set_control_point(idx, pos);
    rebuild();
}

void QuadWarp::set_mesh_mode(bool on) {
    surface.set_mesh_mode(on);
    rebuild();
}

void QuadWarp::set_grid_size(int cols, int rows) {
    surface.set_grid_size(cols, rows);
    rebuild();
}

void QuadWarp::restore_state(const WarpState& state) {
    surface.restore_state(state);
    rebuild();
}

bool QuadWarp::load_from(const SectionedConfigFile& cfg, const std::string& section, Vec2 out_size) {
    if (!surface.load_from(cfg, section, out_size)) return false;
    rebuild();
    return true;
}

void QuadWarp::save_to(SectionedConfigFile& cfg, const std::string& section, Vec2 out_size) const {
    surface.save_to(cfg, section, out_size);
}

namespace {

// The warp that leaves its picture unwarped: corners on a rectangle from the origin (the untouched warp of
// an output that size) and no mesh offsets, of a size whose mesh vertices fall on whole pixels. Only then
// does one quad give the mesh's very pixels: elsewhere the two interpolations round apart by one step, or
// pick the other texel where a sample lies on the border between two.
std::optional<Rect2> unwarped_rect(const WarpSurface& s) {
    const auto& c = s.corners();
    if (c.size() != 4) return std::nullopt;
    if (s.mesh_mode())
        for (Vec2 o : s.offsets())
            if (o.x != 0.0f || o.y != 0.0f) return std::nullopt;
    const float w = c[1].x, h = c[3].y;
    if (c[0].x != 0.0f || c[0].y != 0.0f || c[1].y != 0.0f || c[2].x != w || c[2].y != h || c[3].x != 0.0f)
        return std::nullopt;
    if (!(w > 0.0f) || !(h > 0.0f)) return std::nullopt;
    const float n = static_cast<float>(WarpSurface::RENDER_TARGET);
    if (std::fmod(w, n) != 0.0f || std::fmod(h, n) != 0.0f) return std::nullopt;
    return Rect2{0.0f, 0.0f, w, h};
}

}  // namespace

void QuadWarp::rebuild() {
    if (!_mesh) _mesh.emplace();
    _mesh->clear();
    surface.build_into(&*_mesh);
    _rect = unwarped_rect(surface);
    ++_rebuilds;
}

void QuadWarp::draw(Canvas& canvas) const {
    if (!_mesh || !_source) return;
    const Material* material = _material_active ? _material.get() : nullptr;
    if (_rect) {
        canvas.draw_texture_rect(_source, *_rect, FitMode::STRETCH, COLOR_WHITE, material);
        return;
    }
    canvas.draw_mesh(*_mesh, _source, COLOR_WHITE, material);
}

}  // namespace vxr

#include "engine/quad_warp.h"

#include "core/config_file.h"
#include "platform/gfx/canvas.h"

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

void QuadWarp::rebuild() {
    if (!_mesh) _mesh.emplace();
    _mesh->clear();
    surface.build_into(&*_mesh);
    ++_rebuilds;
}

void QuadWarp::draw(Canvas& canvas) const {
    if (!_mesh || !_source) return;
    canvas.draw_mesh(*_mesh, _source, COLOR_WHITE, _material.get());
}

}  // namespace vxr

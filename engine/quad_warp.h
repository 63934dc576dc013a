#pragma once
// QuadWarp: the output warp. It owns one WarpSurface and draws a picture (the effect stage's) through it
// as a triangle mesh inside the output world, optionally through a material (the beat flip's), which then
// shades the picture in its own unit square. Whatever of the output lies outside the warped
// quadrilateral keeps the output world's background.
// Does: forwards to its surface; the forwards that change the warp rebuild the mesh at once, the others
// do not. The mesh is never rebuilt per frame: editors that change `surface` directly call rebuild().
// Does not: own the output world; its owner calls draw() from the output world's draw callback.
// Main thread.
//
//   QuadWarp warp;
//   warp.fill_rect({1920, 1080});
//   warp.set_source(stage.texture());
//   output_world.set_draw([&] { warp.draw(gfx.canvas()); });
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/warp_surface.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/mesh.h"

namespace vxr {

class Canvas;
class Material;
class SectionedConfigFile;
class Texture;

class QuadWarp {
public:
    static constexpr int RENDER_TARGET = WarpSurface::RENDER_TARGET;  // mesh subdivisions per axis
    static constexpr int MIN_GRID = WarpSurface::MIN_GRID;            // count of control points per mesh axis
    static constexpr int MAX_GRID = WarpSurface::MAX_GRID;            // count of control points per mesh axis
    static constexpr int DEFAULT_GRID = WarpSurface::DEFAULT_GRID;    // count of control points per mesh axis

    // Edited directly by the warp editor, which then calls rebuild(). Never replaced.
    WarpSurface surface;

    // Read-only mirrors of the surface.
    const std::vector<Vec2>& corners() const { return surface.corners(); }
    const std::vector<Vec2>& offsets() const { return surface.offsets(); }
    int grid_cols() const { return surface.grid_cols(); }
    int grid_rows() const { return surface.grid_rows(); }
    bool mesh_mode() const { return surface.mesh_mode(); }

    // Forwards that rebuild the mesh.
    void fill_rect(Vec2 size);
    void reset_all(Vec2 size);
    void set_corner(int index, Vec2 pos);
    void set_control_point(int idx, Vec2 pos);
    void set_mesh_mode(bool on);
    void set_grid_size(int cols, int rows);
    void restore_state(const WarpState& state);
    bool load_from(const SectionedConfigFile& cfg, const std::string& section, Vec2 out_size);

    // Forwards without a rebuild.
    int edit_cols() const { return surface.edit_cols(); }
    int edit_rows() const { return surface.edit_rows(); }
    int point_count() const { return surface.point_count(); }
    int corner_of_index(int idx) const { return surface.corner_of_index(idx); }
    Vec2 point_uv(int idx) const { return surface.point_uv(idx); }
    Vec2 control_rest(int idx) const { return surface.control_rest(idx); }
    Vec2 control_point(int idx) const { return surface.control_point(idx); }
    Vec2 surface_point(float u, float v) const { return surface.surface_point(u, v); }
    WarpState capture_state() const { return surface.capture_state(); }
    void save_to(SectionedConfigFile& cfg, const std::string& section, Vec2 out_size) const;

    // The picture drawn (the effect stage's output texture).
    void set_source(std::shared_ptr<Texture> texture) { _source = std::move(texture); }
    const std::shared_ptr<Texture>& source() const { return _source; }
    // The material slot (the beat flip's); null draws the picture plainly.
    void set_material(std::shared_ptr<Material> material) { _material = std::move(material); }
    const std::shared_ptr<Material>& material() const { return _material; }
    // Whether the material shades at all now (the flip showing); inactive, the picture is drawn plainly,
    // as the flip's shader would pass it through. Active by default.
    void set_material_active(bool active) { _material_active = active; }
    bool material_active() const { return _material_active; }

    // Refills the mesh from the surface with identity texture coordinates (made on first use).
    void rebuild();
    // The mesh drawn; null before the first rebuild.
    const Mesh2D* mesh() const { return _mesh ? &*_mesh : nullptr; }
    std::uint64_t rebuild_count() const { return _rebuilds; }

    // Draws the warped picture; nothing before the first rebuild or without a source. The untouched warp
    // draws as one quad, which puts the picture on the same pixels as the mesh would, at a fraction of the
    // triangles.
    void draw(Canvas& canvas) const;
    // The rectangle from the origin that the warp covers when it leaves the picture unwarped.
    const std::optional<Rect2>& identity_rect() const { return _rect; }

private:
    std::optional<Mesh2D> _mesh;
    std::optional<Rect2> _rect;  // set by rebuild() when the warp leaves the picture unwarped
    bool _material_active = true;
    std::shared_ptr<Texture> _source;
    std::shared_ptr<Material> _material;
    std::uint64_t _rebuilds = 0;
};

}  // namespace vxr

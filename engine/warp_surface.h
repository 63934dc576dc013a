#pragma once
// WarpSurface: the warp model alone, no drawing. It maps the unit square of a picture onto a quadrilateral
// of the output (four corners, output pixels) by a projective map, falling back to a bilinear map when the
// quadrilateral is concave, self-crossing or collapsed, and adds, in mesh mode, a grid of hand-placed
// displacements (offsets) interpolated bilinearly. It fills a triangle mesh (Mesh2D) whose positions are
// the warped points and whose texture coordinates carry the picture.
// Does: the maths, the grid and its resampling, capture / restore as a WarpState record, save / load as
// WarpConfigKeys inside a config-file section (positions as fractions of the output size).
// Does not: draw or decide when to rebuild: QuadWarp (the output warp) and the region compositor do.
// Main thread; plain value, copyable.
//
//   WarpSurface s;
//   s.fill_rect({1920, 1080});
//   s.set_corner(1, {1800, 60});
//   Vec2 centre = s.surface_point(0.5f, 0.5f);
//   s.build_into(&mesh);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"

namespace vxr {

class Mesh2D;
class SectionedConfigFile;

// A warp's whole state as a record. A field left unset is "missing": restore_state gives it its
// fallback (grid 2 x 2, mesh off); corners other than exactly 4 keep the present corners, offsets of
// another count than cols x rows become a zero field.
struct WarpState {
    std::vector<Vec2> corners;
    std::vector<Vec2> offsets;
    std::optional<int> cols;
    std::optional<int> rows;
    std::optional<bool> mesh;
};

// The key names of one warp inside a config section, behind a caller's prefix ("" for the warp slots,
// "warp_" inside a region's section).
struct WarpConfigKeys {
    std::string corners;  // vec2s: the 4 corners / output size
    std::string mesh;     // bool: mesh mode
    std::string grid;     // ivec2: (cols, rows)
    std::string offsets;  // vec2s: every offset / output size

    static WarpConfigKeys with_prefix(const std::string& prefix) {
        return {prefix + "corners", prefix + "mesh", prefix + "grid", prefix + "offsets"};
    }
};

// An affine map of the mesh's unit-square (u, v) to a texture coordinate: origin + u * axis_u + v * axis_v.
struct UvTransform {
    Vec2 origin{0.0f, 0.0f};
    Vec2 axis_u{1.0f, 0.0f};
    Vec2 axis_v{0.0f, 1.0f};
    Vec2 apply(float u, float v) const { return origin + axis_u * u + axis_v * v; }
};

class WarpSurface {
public:
    static constexpr int RENDER_TARGET = 24;  // mesh subdivisions per axis (see build_into)
    static constexpr double EPS = 0.000001;   // tolerance of the projective map's degeneracy tests
    static constexpr int MIN_GRID = 2;        // count of control points per mesh axis
    static constexpr int MAX_GRID = 8;        // count of control points per mesh axis
    static constexpr int DEFAULT_GRID = 3;    // count of control points per mesh axis

    // Fields, read by the editors; change them through the operations so the caches stay right.
    const std::vector<Vec2>& corners() const { return _corners; }  // TL, TR, BR, BL; empty until set
    const std::vector<Vec2>& offsets() const { return _offsets; }  // row-major, cols x rows when valid
    int grid_cols() const { return _cols; }
    int grid_rows() const { return _rows; }
    bool mesh_mode() const { return _mesh_mode; }
    bool offsets_valid() const { return _offsets.size() == static_cast<size_t>(_cols) * _rows; }

    void set_domain(Rect2 rect);  // corners on the rectangle; offsets untouched
    void fill_rect(Vec2 size) { set_domain({0, 0, size.x, size.y}); }
    void reset_all_in(Rect2 rect);  // a zero offset field of the present grid, then set_domain
    void reset_all(Vec2 size) { reset_all_in({0, 0, size.x, size.y}); }
    // Carries the warp from one rectangle to another (corners mapped, offsets scaled per axis).
    void refit(Rect2 from, Rect2 to);
    void set_corner(int index, Vec2 pos);  // index outside the corners present: ignored
    bool is_identity(Vec2 size) const;

    // The editable grid: the mesh grid in mesh mode, else the four corners alone (2 x 2).
    int edit_cols() const { return _mesh_mode ? _cols : 2; }
    int edit_rows() const { return _mesh_mode ? _rows : 2; }
    int point_count() const { return edit_cols() * edit_rows(); }
    int corner_of_index(int idx) const;  // 0..3 for the editable grid's corners, else -1
    Vec2 point_uv(int idx) const;
    Vec2 control_rest(int idx) const;   // the base map at point_uv(idx), without offsets
    Vec2 control_point(int idx) const;  // the full surface map at point_uv(idx)
    void set_control_point(int idx, Vec2 pos);

    void set_mesh_mode(bool on);
    void set_grid_size(int cols, int rows);  // clamped to 2..8; the offset field is resampled

    Vec2 surface_point(float u, float v) const;  // the full surface map
    Vec2 base_point(float u, float v) const;     // projective (or bilinear) map alone
    Vec2 offset_at(float u, float v) const;      // interpolated offset; zero without a valid field
    // True while the corners admit a projective map (convex, not collapsed); else the map is bilinear.
    bool is_projective() const;

    WarpState capture_state() const;
    void restore_state(const WarpState& state);

    // Writes the four WarpConfigKeys (corners, mesh, grid, offsets, in that order) into `section`,
    // positions divided by `out_size`. Refused with a log line when out_size is not positive.
    void save_to(SectionedConfigFile& cfg, const std::string& section, Vec2 out_size,
                 const std::string& prefix = "") const;
    // False, changing nothing, when the section has no prefix + "corners" (or out_size is not positive);
    // else the stored warp scaled by out_size is restored (grid 2 x 2 and mesh off when missing); true.
    bool load_from(const SectionedConfigFile& cfg, const std::string& section, Vec2 out_size,
                   const std::string& prefix = "");

    // Fills `mesh` (nothing without 4 corners or a mesh): (nx + 1) x (ny + 1) vertices at the surface map,
    // texture coordinates uv_xform(u, v), two triangles per cell.
    void build_into(Mesh2D* mesh, const UvTransform& uv_xform = {}) const;
    // The subdivision build_into uses: 24 x 24, or in mesh mode a whole number of cells per grid cell.
    int subdiv_x() const { return _subdiv_for(_mesh_mode ? _cols : 2); }
    int subdiv_y() const { return _subdiv_for(_mesh_mode ? _rows : 2); }

private:
    struct Coeffs {
        bool valid = false;
        float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    };
    static int _subdiv_for(int points);
    const Coeffs& _coeffs() const;
    void _corners_changed() { _cache_valid = false; }
    void _pin_corner_offsets();

    std::vector<Vec2> _corners;
    int _cols = DEFAULT_GRID;
    int _rows = DEFAULT_GRID;
    std::vector<Vec2> _offsets;
    bool _mesh_mode = false;

    mutable bool _cache_valid = false;
    mutable Coeffs _cache;
    mutable std::vector<std::uint16_t> _index_cache;
    mutable int _index_nx = -1;
    mutable int _index_ny = -1;
};

}  // namespace vxr

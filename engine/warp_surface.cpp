/*
 * Turns four corners and an optional grid of offsets into a warped surface, and keeps that state
 * editable, resizable and storable. Corner edits mark the cached projective coefficients stale;
 * the next evaluation rebuilds them. Points flow from base_point through offset_at to
 * surface_point, which both the editing handles and the mesh builder sample, so handles and drawn
 * picture agree. Offsets are displacements in output pixels from the base map, so moving a corner
 * carries the bends along. The four corner offsets are held at zero, which leaves a corner's
 * position to the corner list alone.
 */
#include "engine/warp_surface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/config_file.h"
#include "platform/gfx/mesh.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr float NEAR_PX = 0.001f;  // "approximately equal" for positions in output pixels

// Any NaN coordinate makes the comparison false, so such points never count as equal.
bool near(Vec2 a, Vec2 b, float tol = NEAR_PX) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

bool near_rect(Rect2 a, Rect2 b) {
    return near({a.x, a.y}, {b.x, b.y}) && near({a.w, a.h}, {b.w, b.h});
}

// The finite test is needed beside the sign test, because infinity is greater than zero.
bool usable_size(Vec2 s) { return std::isfinite(s.x) && std::isfinite(s.y) && s.x > 0 && s.y > 0; }

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

void WarpSurface::set_domain(Rect2 r) {
    _corners = {{r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
    _corners_changed();
}

void WarpSurface::reset_all_in(Rect2 rect) {
    _offsets.assign(static_cast<size_t>(_cols) * _rows, Vec2{});
    set_domain(rect);
}

// Corners are positions and take both shift and scale; offsets are displacements and take the
// scale alone. From 1920x1080 to 960x540, both at the origin, a corner at (1800, 60) goes to (900,
// 30) and an offset (10, 0) to (5, 0).
void WarpSurface::refit(Rect2 from, Rect2 to) {
    // Written as a negated test so that a NaN size is turned away along with zero and negative
    // ones, before the divisions below.
    if (!(from.w > 0) || !(from.h > 0)) return;
    if (near_rect(from, to)) return;
    Vec2 k{to.w / from.w, to.h / from.h};
    for (Vec2& c : _corners) c = {to.x + (c.x - from.x) * k.x, to.y + (c.y - from.y) * k.y};
    for (Vec2& o : _offsets) o = {o.x * k.x, o.y * k.y};
    _corners_changed();
}

void WarpSurface::set_corner(int index, Vec2 pos) {
    if (index < 0 || index >= static_cast<int>(_corners.size())) return;
    _corners[static_cast<size_t>(index)] = pos;
    _corners_changed();
}

bool WarpSurface::is_identity(Vec2 size) const {
    if (_corners.size() != 4) return false;
    const Vec2 want[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
    for (int k = 0; k < 4; ++k)
        if (!near(_corners[static_cast<size_t>(k)], want[k])) return false;
    // With mesh mode off, stored offsets don't affect the surface, so they are not looked at.
    if (_mesh_mode)
        for (Vec2 o : _offsets)
            if (!near(o, {})) return false;
    return true;
}

// Grid indices run row by row while corners run clockwise, hence the swap at the bottom: in a 3 x
// 3 grid, indices 0, 2, 8 and 6 are corners 0, 1, 2 and 3.
int WarpSurface::corner_of_index(int idx) const {
    int ec = edit_cols(), er = edit_rows();
    if (idx < 0 || idx >= ec * er) return -1;
    if (idx == 0) return 0;
    if (idx == ec - 1) return 1;
    if (idx == ec * er - 1) return 2;
    if (idx == (er - 1) * ec) return 3;
    return -1;
}

Vec2 WarpSurface::point_uv(int idx) const {
    int ec = edit_cols(), er = edit_rows();
    // The second modulo brings a negative remainder back into range: -1 in a grid three wide gives
    // column 2.
    int col = ((idx % ec) + ec) % ec;
    int row = idx >= 0 ? idx / ec : 0;
    return {static_cast<float>(col) / static_cast<float>(ec - 1), static_cast<float>(row) / static_cast<float>(er - 1)};
}

Vec2 WarpSurface::control_rest(int idx) const {
    Vec2 uv = point_uv(idx);
    return base_point(uv.x, uv.y);
}

Vec2 WarpSurface::control_point(int idx) const {
    Vec2 uv = point_uv(idx);
    return surface_point(uv.x, uv.y);
}

// A corner handle moves the quadrilateral itself and so reshapes the whole base map. Any other
// handle stores its distance from the rest position, so control_point then gives back pos, up to
// rounding. That leaves the cached coefficients valid, since they depend on the corners alone.
void WarpSurface::set_control_point(int idx, Vec2 pos) {
    if (idx < 0 || idx >= point_count()) return;
    int corner = corner_of_index(idx);
    if (corner >= 0) {
        set_corner(corner, pos);
        return;
    }
    if (!_mesh_mode || !offsets_valid()) return;
    _offsets[static_cast<size_t>(idx)] = pos - control_rest(idx);
}

// Switching off keeps the offsets, so switching on again brings the same bends back. A zero field
// is made only when the stored count doesn't fit the grid.
void WarpSurface::set_mesh_mode(bool on) {
    if (on == _mesh_mode) return;
    _mesh_mode = on;
    if (on && !offsets_valid()) _offsets.assign(static_cast<size_t>(_cols) * _rows, Vec2{});
}

void WarpSurface::set_grid_size(int cols, int rows) {
    cols = std::clamp(cols, MIN_GRID, MAX_GRID);
    rows = std::clamp(rows, MIN_GRID, MAX_GRID);
    // An unchanged size still goes on when the field doesn't fit, so that the call ends with a
    // valid one.
    if (cols == _cols && rows == _rows && offsets_valid()) return;
    // Sample the present field before the size changes, so the old grid's bends survive.
    std::vector<Vec2> fresh(static_cast<size_t>(cols) * rows);
    // offset_at reads _cols and _rows, so this has to run before they are replaced. Going from 3
    // to 5 columns, new column 1 samples u = 0.25, halfway between old columns 0 and 1.
    if (offsets_valid()) {
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                fresh[static_cast<size_t>(j * cols + i)] =
                    offset_at(static_cast<float>(i) / static_cast<float>(cols - 1),
                              static_cast<float>(j) / static_cast<float>(rows - 1));
    }
    _cols = cols;
    _rows = rows;
    _offsets = std::move(fresh);
    _pin_corner_offsets();
}

// A nonzero offset here would make the surface miss the corner position in mesh mode, and
// set_control_point could not clear it, as it sends corner handles to set_corner.
void WarpSurface::_pin_corner_offsets() {
    if (!offsets_valid()) return;
    size_t c = static_cast<size_t>(_cols), r = static_cast<size_t>(_rows);
    _offsets[0] = _offsets[c - 1] = _offsets[(r - 1) * c] = _offsets[r * c - 1] = Vec2{};
}

const WarpSurface::Coeffs& WarpSurface::_coeffs() const {
    if (_cache_valid) return _cache;
    // Set before the early returns, so a failed solve is remembered as well and not repeated for
    // every point.
    _cache_valid = true;
    _cache = Coeffs{};
    if (_corners.size() != 4) return _cache;
    // Computed in double, held as floats.
    const double x0 = _corners[0].x, y0 = _corners[0].y, x1 = _corners[1].x, y1 = _corners[1].y;
    const double x2 = _corners[2].x, y2 = _corners[2].y, x3 = _corners[3].x, y3 = _corners[3].y;
    // Both sums vanish when the corners form a parallelogram; the map is then affine and g and h
    // are zero.
    double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double a, b, c, d, e, f, g, h;
    if (std::fabs(sx) < EPS && std::fabs(sy) < EPS) {
        a = x1 - x0, b = x3 - x0, c = x0, d = y1 - y0, e = y3 - y0, f = y0, g = 0, h = 0;
    } else {
        double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        double den = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(den) < EPS) return _cache;
        // For corners (0,0), (4,0), (3,2), (1,2): sx = -2, sy = 0 and den = -4, giving g = 0 and h
        // = 1. The square's centre then lands on (2, 1.33), above the middle height, as
        // perspective demands.
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
        // Not convex: the map would pass through infinity inside the square.
        if (std::min({1 + g, 1 + h, 1 + g + h}) < EPS) return _cache;
        a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
        d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
    }
    _cache = {true,
              static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
              static_cast<float>(e), static_cast<float>(f), static_cast<float>(g), static_cast<float>(h)};
    return _cache;
}

bool WarpSurface::is_projective() const { return _coeffs().valid; }

Vec2 WarpSurface::base_point(float u, float v) const {
    if (_corners.size() != 4) return {};
    const Coeffs& k = _coeffs();
    if (k.valid) {
        // This divisor is linear in u and v, so being positive at the four corners, as _coeffs
        // checked, keeps it positive across the unit square.
        double w = static_cast<double>(k.g) * u + static_cast<double>(k.h) * v + 1.0;
        double x = (static_cast<double>(k.a) * u + static_cast<double>(k.b) * v + k.c) / w;
        double y = (static_cast<double>(k.d) * u + static_cast<double>(k.e) * v + k.f) / w;
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    // Concave, self-crossing or collapsed: bilinear, so the picture folds but stays finite.
    Vec2 top = lerp(_corners[0], _corners[1], u);
    // Corner 3 comes before corner 2 because both edges must run left to right.
    Vec2 bottom = lerp(_corners[3], _corners[2], u);
    return lerp(top, bottom, v);
}

Vec2 WarpSurface::offset_at(float u, float v) const {
    if (!offsets_valid()) return {};
    const int C = _cols, R = _rows;
    float fx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(C - 1);
    float fy = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(R - 1);
    // Stopping at C - 2 keeps the right-hand neighbour inside the grid. With 3 columns and u = 1,
    // fx is 2, i0 becomes 1 and tx is 1, which picks the last column exactly.
    int i0 = std::clamp(static_cast<int>(std::floor(fx)), 0, C - 2);
    int j0 = std::clamp(static_cast<int>(std::floor(fy)), 0, R - 2);
    float tx = fx - static_cast<float>(i0), ty = fy - static_cast<float>(j0);
    auto at = [&](int i, int j) { return _offsets[static_cast<size_t>(j * C + i)]; };
    Vec2 top = lerp(at(i0, j0), at(i0 + 1, j0), tx);
    Vec2 bottom = lerp(at(i0, j0 + 1), at(i0 + 1, j0 + 1), tx);
    return lerp(top, bottom, ty);
}

Vec2 WarpSurface::surface_point(float u, float v) const {
    Vec2 p = base_point(u, v);
    return _mesh_mode ? p + offset_at(u, v) : p;
}

WarpState WarpSurface::capture_state() const {
    return {_corners, _offsets, _cols, _rows, _mesh_mode};
}

// The grid is clamped before the offsets are counted against it. A record of 20 x 3 with 60
// offsets becomes 8 x 3, which needs 24, so its field is replaced by zeros.
void WarpSurface::restore_state(const WarpState& s) {
    _cols = std::clamp(s.cols.value_or(2), MIN_GRID, MAX_GRID);
    _rows = std::clamp(s.rows.value_or(2), MIN_GRID, MAX_GRID);
    _mesh_mode = s.mesh.value_or(false);
    if (s.offsets.size() == static_cast<size_t>(_cols) * _rows)
        _offsets = s.offsets;
    else
        _offsets.assign(static_cast<size_t>(_cols) * _rows, Vec2{});
    _pin_corner_offsets();
    if (s.corners.size() == 4) _corners = s.corners;
    _corners_changed();
}

void WarpSurface::save_to(SectionedConfigFile& cfg, const std::string& section, Vec2 out_size,
                          const std::string& prefix) const {
    if (!usable_size(out_size)) {
        log_line("warp", "not saved: output size %gx%g is not positive", out_size.x, out_size.y);
        return;
    }
    const WarpConfigKeys keys = WarpConfigKeys::with_prefix(prefix);
    // Fractions let a warp follow a change of output size: x = 1800 at width 1920 is stored as
    // 0.9375 and loads as 3600 at width 3840.
    auto normalised = [&](const std::vector<Vec2>& pts) {
        std::vector<Vec2d> out;
        out.reserve(pts.size());
        for (Vec2 p : pts)
            out.push_back({static_cast<double>(p.x) / out_size.x, static_cast<double>(p.y) / out_size.y});
        return out;
    };
    cfg.set(section, keys.corners, normalised(_corners));
    cfg.set(section, keys.mesh, _mesh_mode);
    cfg.set(section, keys.grid, Vec2i{_cols, _rows});
    cfg.set(section, keys.offsets, normalised(_offsets));
}

bool WarpSurface::load_from(const SectionedConfigFile& cfg, const std::string& section, Vec2 out_size,
                            const std::string& prefix) {
    const WarpConfigKeys keys = WarpConfigKeys::with_prefix(prefix);
    // Checked before the size, so a section without a warp returns quietly, with no log line.
    if (!cfg.has_key(section, keys.corners)) return false;
    if (!usable_size(out_size)) {
        log_line("warp", "not loaded: output size %gx%g is not positive", out_size.x, out_size.y);
        return false;
    }
    // Arrays holding a non-finite number read as empty: such corners stay as they are, such offsets
    // become a zero field, so a hand-edited "nan" never reaches the mesh. A number finite in the file
    // but beyond a float once scaled to the output size ("1e38") counts as non-finite too.
    auto scaled = [&](const std::string& key) {
        std::vector<Vec2> out;
        for (Vec2d p : cfg.get_vec2_array(section, key)) {
            const double x = p.x * out_size.x, y = p.y * out_size.y;
            // The negated comparisons also catch NaN. One bad number discards the whole array,
            // because dropping a single point would shift the rest.
            if (!(std::fabs(x) <= FLT_MAX) || !(std::fabs(y) <= FLT_MAX)) return std::vector<Vec2>{};
            out.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
        return out;
    };
    WarpState s;
    s.corners = scaled(keys.corners);
    s.offsets = scaled(keys.offsets);
    Vec2i grid = cfg.get_ivec2(section, keys.grid, Vec2i{2, 2});
    s.cols = grid.x;
    s.rows = grid.y;
    s.mesh = cfg.get_bool(section, keys.mesh, false);
    restore_state(s);
    return true;
}

// Rounding up to a multiple of the grid cells puts every grid line on a row or column of vertices,
// so the creases of the bilinear field fall on triangle edges. Eight points make 7 cells and 28
// subdivisions; six make 5 cells and 25.
int WarpSurface::_subdiv_for(int points) {
    int cells = std::max(points - 1, 1);
    return (RENDER_TARGET + cells - 1) / cells * cells;  // ceil(24 / cells) * cells
}

void WarpSurface::build_into(Mesh2D* mesh, const UvTransform& uv_xform) const {
    if (!mesh || _corners.size() != 4) return;
    const int nx = subdiv_x(), ny = subdiv_y();
    std::vector<MeshVertex>& verts = mesh->vertices();
    verts.clear();
    for (int jy = 0; jy <= ny; ++jy) {
        float v = static_cast<float>(jy) / static_cast<float>(ny);
        for (int ix = 0; ix <= nx; ++ix) {
            float u = static_cast<float>(ix) / static_cast<float>(nx);
            verts.push_back({surface_point(u, v), uv_xform.apply(u, v)});
        }
    }
    // Indices depend on the subdivision alone, so dragging a point reuses them and recomputes just
    // the vertices.
    if (nx != _index_nx || ny != _index_ny) {
        _index_cache.clear();
        for (int jy = 0; jy < ny; ++jy)
            for (int ix = 0; ix < nx; ++ix) {
                // Sixteen bits are enough: the finest mesh is 28 x 28 cells, or 841 vertices. With
                // nx = 24 a row holds 25 vertices, and the first cell gives triangles 0, 1, 25 and
                // 1, 26, 25.
                auto k = static_cast<std::uint16_t>(jy * (nx + 1) + ix);
                auto w = static_cast<std::uint16_t>(nx + 1);
                _index_cache.insert(_index_cache.end(),
                                    {k, static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + w),
                                     static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + w + 1),
                                     static_cast<std::uint16_t>(k + w)});
            }
        _index_nx = nx;
        _index_ny = ny;
    }
    mesh->indices().assign(_index_cache.begin(), _index_cache.end());
}

}  // namespace vxr

/*
 * Keeps the list of regions and turns each accepted edit into derived state on that region's
 * record: texture, material, fitted warp and mesh. Outline edits meet in _follow_outline, which
 * first carries the warp to the new domain and then rebuilds the mesh; content edits only rebuild
 * the mesh, and effect edits also choose the material. draw is const and uses what the last
 * rebuild left, so a change to a record shows only after _rebuild_mesh has run. Setters refuse
 * most non-finite input at the door, because one NaN in an outline would spread through its bounds
 * into the domain.
 */
#include "engine/region_compositor.h"

#include <algorithm>
#include <cmath>

#include "engine/region_geometry.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Differences up to this many pixels count as float noise: they neither cause a warp refit nor
// make a warp count as edited.
constexpr float TOL_PX = 0.001f;

// A NaN in any field fails its comparison, so such rectangles count as different.
bool same_rect(Rect2 a, Rect2 b) {
    return std::fabs(a.x - b.x) <= TOL_PX && std::fabs(a.y - b.y) <= TOL_PX && std::fabs(a.w - b.w) <= TOL_PX &&
           std::fabs(a.h - b.h) <= TOL_PX;
}

bool has_area(Rect2 r) { return r.w > 0 && r.h > 0; }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// An empty list passes, which lets set_points empty an outline.
bool all_finite(const std::vector<Vec2>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return finite(p); });
}

}  // namespace

RegionCompositor::RegionCompositor(GfxDevice& gfx, RegionClipSourceFactory make_source, PlayableFn playable,
                                   RenderTarget* mask_world)
    : _gfx(gfx), _make_source(std::move(make_source)), _playable(std::move(playable)), _mask_world(mask_world) {}

RegionCompositor::~RegionCompositor() = default;

// Materials already made are left alone: a region present at this moment takes the new table when
// _apply_effect next runs for it.
void RegionCompositor::setup(const EffectList& effects) { _effects = effects; }

void RegionCompositor::set_source(std::shared_ptr<Texture> texture) {
    _deck = std::move(texture);
    // A region showing its own clip does not use the deck picture, so it is skipped unless all
    // regions follow the deck.
    for (auto& r : _regions)
        if (!r->vp || _follow_deck_all) _rebuild_mesh(*r);
}

// Written straight into the materials that exist now and not stored here; a region showing the
// plain picture has none and is passed over.
void RegionCompositor::set_intensity(float v) {
    for (auto& r : _regions)
        if (r->material) r->material->set_uniform("intensity", v);
}

void RegionCompositor::set_checker(bool on) {
    if (on == _checker) return;
    _checker = on;
    for (auto& r : _regions) {
        _apply_effect(*r);
        // The mesh has to change along with the material: the checker is drawn with the default
        // texture mapping, a picture with its content transform.
        _rebuild_mesh(*r);
    }
}

void RegionCompositor::set_output_size(Vec2 size) {
    // Written as a negated comparison so that NaN is refused too; finite then rules out infinity.
    if (!(size.x > 0) || !(size.y > 0) || !finite(size)) return;
    _output_size = size;
}

// outline_bounds raises each side to at least 1 px, so the whole output is used for an outline
// without points, while a single point at (100, 50) gives the 1 x 1 domain there.
Rect2 RegionCompositor::_domain(const RegionRecord& r) const {
    Rect2 b = outline_bounds(r.points);
    return has_area(b) ? b : _whole_output();
}

// --- regions -------------------------------------------------------------------------------------------

int RegionCompositor::add_region(const std::vector<Vec2>& points) {
    auto r = std::make_unique<RegionRecord>();
    // A bad outline still makes a region, an empty one, so the returned index is valid and the
    // caller's numbering holds.
    if (all_finite(points))
        r->points = points;
    else
        log_line("regions", "outline with a non-finite point taken as empty");
    Rect2 dom = _domain(*r);
    // The warp and its recorded rectangle start out equal, so the _follow_outline call below finds
    // nothing to refit and just builds the mesh.
    r->warp.set_domain(dom);
    r->warp_domain = dom;
    // The record lives on the heap, so this reference outlasts the move of its owning pointer into
    // the list.
    RegionRecord& ref = *r;
    _regions.push_back(std::move(r));
    _apply_effect(ref);
    _follow_outline(ref);
    return region_count() - 1;
}

void RegionCompositor::remove_region(int i) {
    if (!_valid(i)) return;
    _free_decoder(*_regions[static_cast<size_t>(i)]);
    // Later regions move down by one, so indices above i that a caller has kept are stale after
    // this.
    _regions.erase(_regions.begin() + i);
}

void RegionCompositor::clear() {
    for (auto& r : _regions) _free_decoder(*r);
    _regions.clear();
}

std::vector<Vec2> RegionCompositor::get_points(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->points : std::vector<Vec2>{};
}

// Unlike add_region, a non-finite point here drops the whole call and the old outline stays. The
// recorded geo scale and rotation are not touched.
void RegionCompositor::set_points(int i, const std::vector<Vec2>& points) {
    RegionRecord* r = _at(i);
    if (!r || !all_finite(points)) return;
    r->points = points;
    _follow_outline(*r);
}

int RegionCompositor::get_effect(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->effect : 0;
}

void RegionCompositor::set_effect(int i, int effect_index) {
    RegionRecord* r = _at(i);
    if (!r) return;
    // Stored without a range check, since _apply_effect treats an index outside the table as no
    // effect. While the checker is on the choice is only remembered; it shows once the checker
    // goes off.
    r->effect = effect_index;
    _apply_effect(*r);
    _rebuild_mesh(*r);
}

Vec2 RegionCompositor::region_centroid(int i) const {
    const RegionRecord* r = region(i);
    return r ? outline_centroid(r->points) : Vec2{};
}

Rect2 RegionCompositor::region_bounds(int i) const {
    const RegionRecord* r = region(i);
    return r ? outline_bounds(r->points) : Rect2{};
}

void RegionCompositor::translate_region(int i, Vec2 delta) {
    RegionRecord* r = _at(i);
    if (!r || !finite(delta)) return;
    for (Vec2& p : r->points) p = p + delta;
    _follow_outline(*r);
}

// Zero, negative and NaN factors are refused, so an outline can be neither collapsed nor mirrored.
// The factors multiply up in geo_scale: 2 and then 1.5 leave 3, which set_geo_scale relies on.
void RegionCompositor::scale_region(int i, float f, Vec2 pivot) {
    RegionRecord* r = _at(i);
    if (!r || !(f > 0) || !std::isfinite(f) || !finite(pivot)) return;
    for (Vec2& p : r->points) p = pivot + (p - pivot) * f;
    r->geo_scale *= f;
    _follow_outline(*r);
}

// The domain is an upright bounding box and does not turn with the points, so the turn is also
// added to the content rotation. geo_rot is a plain sum and is not wrapped at a full turn.
void RegionCompositor::rotate_region(int i, float angle, Vec2 pivot) {
    RegionRecord* r = _at(i);
    if (!r || !std::isfinite(angle) || !finite(pivot)) return;
    for (Vec2& p : r->points) p = rotate_about(p, pivot, angle);
    r->geo_rot += angle;
    r->content_rotation += angle;  // the picture turns with the outline
    _follow_outline(*r);
}

// Sets the recorded totals and leaves the points alone, so the outline should already carry this
// scale and turn. After restoring a scale of 2, set_geo_scale with 1 halves the outline.
void RegionCompositor::restore_geo(int i, float gscale, float grot) {
    RegionRecord* r = _at(i);
    if (!r) return;
    r->geo_scale = gscale > 0 && std::isfinite(gscale) ? gscale : 1.0f;
    r->geo_rot = std::isfinite(grot) ? grot : 0.0f;
}

float RegionCompositor::get_geo_scale(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->geo_scale : 1.0f;
}

float RegionCompositor::get_geo_rot(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->geo_rot : 0.0f;
}

// The centre is the mean of the points, not the middle of the bounds, so it leans towards the side
// with more points.
void RegionCompositor::set_region_center(int i, Vec2 target) {
    if (!_valid(i)) return;
    translate_region(i, target - region_centroid(i));
}

void RegionCompositor::set_geo_scale(int i, float s) {
    RegionRecord* r = _at(i);
    if (!r || !(s > 0) || !(r->geo_scale > 0)) return;
    // Turns the absolute target into a factor on the present scale: from 2 to 3 the factor is 1.5,
    // and scale_region then brings geo_scale to 3. An infinite target is refused there.
    scale_region(i, s / r->geo_scale, region_centroid(i));
}

void RegionCompositor::set_geo_rot(int i, float radians) {
    RegionRecord* r = _at(i);
    if (!r) return;
    // Only the difference is turned: from 0.5 to 2.0 radians the outline moves by 1.5. A NaN
    // target makes the difference NaN, which rotate_region refuses.
    rotate_region(i, radians - r->geo_rot, region_centroid(i));
}

bool RegionCompositor::delete_point(int i, int vertex) {
    RegionRecord* r = _at(i);
    // A triangle keeps its points, because an outline with fewer than three has no inside and is
    // neither drawn nor hit.
    if (!r || r->points.size() <= 3 || vertex < 0 || vertex >= static_cast<int>(r->points.size())) return false;
    r->points.erase(r->points.begin() + vertex);
    _follow_outline(*r);
    return true;
}

int RegionCompositor::region_at(Vec2 pos) const {
    // Searched from the last region back, because draw paints later regions over earlier ones and
    // the topmost one should be picked.
    for (int i = region_count() - 1; i >= 0; --i)
        if (outline_contains(_regions[static_cast<size_t>(i)]->points, pos)) return i;
    return -1;
}

// --- warps ---------------------------------------------------------------------------------------------

void RegionCompositor::_carry_warp_to_domain(RegionRecord& r) {
    Rect2 want = _domain(r);
    Rect2 have = r.warp_domain;
    // The refit needs the rectangle the warp is still expressed in, so warp_domain may be
    // overwritten only afterwards; doing it first would make both rectangles equal and skip the
    // refit.
    if (has_area(have) && !same_rect(have, want)) r.warp.refit(have, want);
    r.warp_domain = want;
}

void RegionCompositor::_follow_outline(RegionRecord& r) {
    _carry_warp_to_domain(r);
    _rebuild_mesh(r);
}

// Changes made through this pointer do not reach the mesh until rebuild_region is called. The
// pointer holds while other regions come and go, and dies with its own region.
WarpSurface* RegionCompositor::get_warp(int i) {
    RegionRecord* r = _at(i);
    return r ? &r->warp : nullptr;
}

Rect2 RegionCompositor::warp_domain(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->warp_domain : _whole_output();
}

// For a warp whose points were set in another rectangle than the present domain. Naming that
// rectangle as the current one first makes the carry step refit from it to the outline's domain;
// an unusable one is replaced by the whole output.
void RegionCompositor::adopt_warp_domain(int i, Rect2 authored) {
    RegionRecord* r = _at(i);
    if (!r) return;
    bool usable = has_area(authored) && std::isfinite(authored.x) && std::isfinite(authored.y) &&
                  std::isfinite(authored.w) && std::isfinite(authored.h);
    r->warp_domain = usable ? authored : _whole_output();
    _carry_warp_to_domain(*r);
    _rebuild_mesh(*r);
}

// Plain means that the four corners lie on the domain's corners, clockwise from the top left, and
// all offsets are zero, each within TOL_PX. A bad index also counts as plain.
bool RegionCompositor::warp_is_plain(int i) const {
    const RegionRecord* r = region(i);
    if (!r) return true;
    const auto& c = r->warp.corners();
    if (c.size() != 4) return false;
    Rect2 d = _domain(*r);
    const Vec2 want[4] = {{d.x, d.y}, {d.right(), d.y}, {d.right(), d.bottom()}, {d.x, d.bottom()}};
    for (int k = 0; k < 4; ++k)
        if (std::fabs(c[static_cast<size_t>(k)].x - want[k].x) > TOL_PX ||
            std::fabs(c[static_cast<size_t>(k)].y - want[k].y) > TOL_PX)
            return false;
    for (Vec2 o : r->warp.offsets())
        if (std::fabs(o.x) > TOL_PX || std::fabs(o.y) > TOL_PX) return false;
    return true;
}

std::vector<Vec2> RegionCompositor::fit_quad(const std::vector<Vec2>& points) { return fit_outline_quad(points); }

bool RegionCompositor::fit_warp_to_mask(int i) {
    RegionRecord* r = _at(i);
    if (!r) return false;
    std::vector<Vec2> q = fit_quad(r->points);
    // fit_quad gives a quad just for three or four points. Leaving before the reset keeps the
    // existing warp when there is none.
    if (q.size() != 4) return false;
    r->warp.reset_all_in(_domain(*r));
    for (int k = 0; k < 4; ++k) r->warp.set_corner(k, q[static_cast<size_t>(k)]);
    _rebuild_mesh(*r);
    return true;
}

void RegionCompositor::rebuild_region(int i) {
    RegionRecord* r = _at(i);
    if (r) _rebuild_mesh(*r);
}

// --- content -------------------------------------------------------------------------------------------

Vec2 RegionCompositor::get_content_scale(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->content_scale : Vec2{1, 1};
}

void RegionCompositor::set_content_scale(int i, Vec2 s) {
    RegionRecord* r = _at(i);
    if (!r || !finite(s)) return;
    // Each axis is limited by itself: 5 becomes 4, and 0 or a negative value becomes 0.25. NaN has
    // to be refused beforehand, since clamping does not remove it.
    r->content_scale = {std::clamp(s.x, SCALE_MIN, SCALE_MAX), std::clamp(s.y, SCALE_MIN, SCALE_MAX)};
    _rebuild_mesh(*r);
}

Vec2 RegionCompositor::get_content_offset(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->content_offset : Vec2{};
}

void RegionCompositor::set_content_offset(int i, Vec2 o) {
    RegionRecord* r = _at(i);
    if (!r || !finite(o)) return;
    r->content_offset = o;
    _rebuild_mesh(*r);
}

float RegionCompositor::get_content_rotation(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->content_rotation : 0.0f;
}

void RegionCompositor::set_content_rotation(int i, float radians) {
    RegionRecord* r = _at(i);
    if (!r || !std::isfinite(radians)) return;
    r->content_rotation = radians;
    _rebuild_mesh(*r);
}

Vec2 RegionCompositor::get_content_pivot(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->content_pivot : Vec2{0.5f, 0.5f};
}

void RegionCompositor::set_content_pivot(int i, Vec2 p) {
    RegionRecord* r = _at(i);
    if (!r || !finite(p)) return;
    r->content_pivot = p;
    _rebuild_mesh(*r);
}

ContentFit RegionCompositor::get_content_fit(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->content_fit : ContentFit::MANUAL;
}

void RegionCompositor::set_content_fit(int i, int mode) {
    RegionRecord* r = _at(i);
    if (!r) return;
    // Clamped before the cast so that the enum holds a named mode: 7 becomes FULL_FRAME and -1
    // becomes MANUAL.
    r->content_fit = static_cast<ContentFit>(std::clamp(mode, 0, 4));
    _rebuild_mesh(*r);
}

ContentState RegionCompositor::capture_content_state(int i) const {
    const RegionRecord* r = region(i);
    if (!r) return {};
    // All five fields are set, so a snapshot of a real region is never empty; one taken from a bad
    // index is, and restoring that changes nothing.
    return {r->content_scale, r->content_offset, r->content_rotation, r->content_pivot,
            static_cast<int>(r->content_fit)};
}

void RegionCompositor::restore_content_state(int i, const ContentState& s) {
    RegionRecord* r = _at(i);
    if (!r || s.empty()) return;
    // Taken as given, unclamped (a snapshot of values once accepted); the maths guards a zero scale.
    r->content_scale = s.scale.value_or(Vec2{1, 1});
    r->content_offset = s.offset.value_or(Vec2{0, 0});
    r->content_rotation = s.rotation.value_or(0.0f);
    r->content_pivot = s.pivot.value_or(Vec2{0.5f, 0.5f});
    // The fit is still clamped, as it is cast to an enum.
    r->content_fit = static_cast<ContentFit>(std::clamp(s.fit.value_or(0), 0, 4));
    _rebuild_mesh(*r);
}

// The fit mode, the warp and the outline stay as they are. Content rotation gathered from
// rotate_region is cleared too, while geo_rot keeps its total.
void RegionCompositor::reset_transform(int i) {
    RegionRecord* r = _at(i);
    if (!r) return;
    r->content_scale = {1, 1};
    r->content_offset = {0, 0};
    r->content_rotation = 0;
    r->content_pivot = {0.5f, 0.5f};
    _rebuild_mesh(*r);
}

namespace {

// With FULL_FRAME the picture spans the whole output and the region is a window onto it: on a 1920
// x 1080 output a region over the left half shows texture x from 0 to 0.5. In the other modes the
// frame is the region's own domain.
ContentPlacement placement_of(const RegionRecord& r, Rect2 domain, Rect2 whole) {
    return {domain, r.content_fit == ContentFit::FULL_FRAME ? whole : domain, r.content_scale, r.content_offset,
            r.content_rotation, r.content_pivot};
}

}  // namespace

std::vector<Vec2> RegionCompositor::content_quad(int i) const {
    const RegionRecord* r = region(i);
    if (!r) return {};
    return content_frame_quad(placement_of(*r, _domain(*r), _whole_output()));
}

Vec2 RegionCompositor::content_pivot_px(int i) const {
    const RegionRecord* r = region(i);
    if (!r) return {};
    Rect2 d = _domain(*r);
    // For a domain at (100, 50) of 400 x 200, the pivot (0.25, 0.5) lies at (200, 150).
    return {d.x + r->content_pivot.x * d.w, d.y + r->content_pivot.y * d.h};
}

// --- drawing -------------------------------------------------------------------------------------------

Vec2 RegionCompositor::_checker_cells(const RegionRecord& r) const {
    Rect2 d = _domain(r);
    // The longer side gets CHECKER_CELLS cells and the other as many as keep them nearly square,
    // but at least 2: 800 x 300 gives 8 by 3, and 800 x 100 gives 8 by 2. The domain has area, so
    // the cell size is above zero.
    float cell = std::max(d.w, d.h) / CHECKER_CELLS;
    return {std::max(2.0f, std::round(d.w / cell)), std::max(2.0f, std::round(d.h / cell))};
}

void RegionCompositor::_apply_effect(RegionRecord& r) {
    // The checker replaces the material but leaves r.effect alone, so running this again with the
    // checker off brings the chosen effect back.
    if (_checker) {
        r.material = _gfx.shaders().make_material(CHECKER_SHADER);
        r.material->set_uniform("cells", _checker_cells(r));
        return;
    }
    if (r.effect < 0 || r.effect >= static_cast<int>(_effects.size()) ||
        _effects[static_cast<size_t>(r.effect)].shader.empty()) {
        r.material.reset();  // "Off" or outside the table: the plain picture
        return;
    }
    r.material = _gfx.shaders().make_material(_effects[static_cast<size_t>(r.effect)].shader);
}

void RegionCompositor::_rebuild_mesh(RegionRecord& r) {
    // The texture is chosen anew at each rebuild, so a change of source or follow state needs a
    // rebuild to show.
    r.texture = r.vp && !_follow_deck_all ? r.vp->texture() : _deck;
    UvTransform xf;
    if (_checker) {
        // Outline edits reach this function without passing through _apply_effect, so the cell
        // counts are refreshed here to match the new domain.
        if (r.material) r.material->set_uniform("cells", _checker_cells(r));
    } else if (!r.points.empty()) {
        xf = content_uv_transform(placement_of(r, _domain(r), _whole_output()));
    }
    r.mesh.clear();
    r.warp.build_into(&r.mesh, xf);
}

void RegionCompositor::draw(Canvas& canvas) const {
    for (const auto& r : _regions) {
        if (r->points.size() < 3) continue;  // no inside: nothing shows
        // Paid by the region's area: nothing outside the outline's bounds is rasterised (the warped mesh
        // may reach past them, the outline cuts it there anyway), and the outline's stencil is filled
        // and cleared over its own triangles.
        canvas.push_bounds(outline_bounds(r->points));
        // The clip sits inside the bounds, so the pops below must run in the reverse order of the
        // pushes.
        canvas.push_clip_polygon(r->points);
        canvas.draw_mesh(r->mesh, r->texture, COLOR_WHITE, r->material.get());
        canvas.pop_clip();
        canvas.pop_bounds();
    }
}

}  // namespace vxr

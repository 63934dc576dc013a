#pragma once
// RegionCompositor: the drawn regions of the output (called masks in the interface), composed into
// the output-sized mask world. Each region shows the deck picture or a clip of its own, placed by a
// content transform (scale, offset, rotation, pivot, fit), bent by a warp of its own (WarpSurface),
// drawn through an effect of its own and cut to its polygon outline (even-odd clip). Later regions draw
// over earlier ones.
// Does: every region operation the editors use (outline, geometry, warp per region kept fitted to the
// outline's bounds, content transform, clips and clip lists, follow-deck, checker, quad fit), at most
// MAX_DECODERS region clips (each in a 1280x720 target nested in the mask world), the meshes rebuilt
// only when something changes.
// Does not: own the mask world or decide when it renders (the controller: while regions exist or the
// region editor is open), read or write regions.cfg (the region editor). Main thread.
//
//   RegionCompositor regions(gfx, make_clip_source, [&](auto& p) { return storage.playable(p); }, &mask_world);
//   regions.setup(effects);
//   regions.set_source(deck_texture);
//   mask_world.set_clip_enabled(true);
//   mask_world.set_draw([&] { regions.draw(gfx.canvas()); });
//   each frame: regions.process(dt);
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/region_clip_source.h"
#include "engine/shader_slot.h"
#include "engine/warp_surface.h"
#include "platform/gfx/mesh.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;
class GfxDevice;
class Material;
class Texture;

enum class ContentFit { MANUAL = 0, FILL = 1, FIT = 2, STRETCH = 3, FULL_FRAME = 4 };
inline constexpr const char* CONTENT_FIT_NAMES[5] = {"MANUAL", "FILL", "FIT", "STRETCH", "FULL_FRAME"};

// The content transform as a record (the warp editor's cancel snapshot). A field left unset takes its
// creation default when restored.
struct ContentState {
    std::optional<Vec2> scale;
    std::optional<Vec2> offset;
    std::optional<float> rotation;
    std::optional<Vec2> pivot;
    std::optional<int> fit;
    bool empty() const { return !scale && !offset && !rotation && !pivot && !fit; }
};

// One region. Written only by the compositor; read through the queries (or region() in tests).
struct RegionRecord {
    std::vector<Vec2> points;  // the outline, output px
    int effect = 0;            // index into the effect table
    // The mesh node: the warped picture, its texture and material (null: the plain picture).
    Mesh2D mesh;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Material> material;
    std::string clip;  // the own clip's path; empty: the deck picture
    Vec2 content_scale{1, 1};
    Vec2 content_offset{0, 0};  // fractions of the warp domain's size
    float content_rotation = 0;  // radians
    Vec2 content_pivot{0.5f, 0.5f};
    ContentFit content_fit = ContentFit::MANUAL;
    float geo_scale = 1;  // product of the outline's scalings
    float geo_rot = 0;    // sum of the outline's rotations, radians
    WarpSurface warp;
    Rect2 warp_domain;                        // the rectangle the warp is expressed in
    std::unique_ptr<RenderTarget> vp;         // the own clip's 1280x720 target
    std::unique_ptr<RegionClipSource> player;  // the own clip's decoder
    std::vector<std::string> clips;
    int clip_pos = 0;
};

class RegionCompositor {
public:
    static constexpr int MAX_DECODERS = 6;        // count of region decoders at once
    static constexpr int DECODER_W = 1280;        // px
    static constexpr int DECODER_H = 720;         // px
    static constexpr float SCALE_MIN = 0.25f;     // relative: content scale, each axis
    static constexpr float SCALE_MAX = 4.0f;      // relative: content scale, each axis
    static constexpr float CHECKER_CELLS = 8.0f;  // count of checker cells along the domain's longer side
    static constexpr const char* CHECKER_SHADER = "mask_checker";

    // Turns a clip path into a file the decoder can open ("" when it cannot be had).
    using PlayableFn = std::function<std::string(const std::string& path)>;

    // `mask_world` (may be null) is the target the regions are drawn into; decoder targets nest in it.
    RegionCompositor(GfxDevice& gfx, RegionClipSourceFactory make_source, PlayableFn playable = {},
                     RenderTarget* mask_world = nullptr);
    ~RegionCompositor();
    RegionCompositor(const RegionCompositor&) = delete;
    RegionCompositor& operator=(const RegionCompositor&) = delete;

    // Set-up and routing.
    void setup(const EffectList& effects);
    void set_source(std::shared_ptr<Texture> texture);
    int region_count() const { return static_cast<int>(_regions.size()); }
    bool has_regions() const { return !_regions.empty(); }
    int decoder_count() const;
    void set_intensity(float v);
    void set_checker(bool on);
    bool checker() const { return _checker; }
    bool follow_deck_all() const { return _follow_deck_all; }
    void set_follow_deck_all(bool on);
    void set_output_size(Vec2 size);
    Vec2 output_size() const { return _output_size; }
    Signal<int> decoder_limit_hit;  // a clip was refused: MAX_DECODERS are open

    // Regions (a bad index: setters do nothing, queries give the neutral value).
    int add_region(const std::vector<Vec2>& points);
    void remove_region(int i);
    void clear();
    std::vector<Vec2> get_points(int i) const;
    void set_points(int i, const std::vector<Vec2>& points);
    int get_effect(int i) const;
    void set_effect(int i, int effect_index);
    Vec2 region_centroid(int i) const;
    Rect2 region_bounds(int i) const;
    void translate_region(int i, Vec2 delta);
    void scale_region(int i, float f, Vec2 pivot);
    void rotate_region(int i, float angle, Vec2 pivot);
    void restore_geo(int i, float gscale, float grot);
    float get_geo_scale(int i) const;
    float get_geo_rot(int i) const;
    void set_region_center(int i, Vec2 target);
    void set_geo_scale(int i, float s);
    void set_geo_rot(int i, float radians);
    bool delete_point(int i, int vertex);
    int region_at(Vec2 pos) const;

    // Clips.
    std::string get_clip(int i) const;
    bool set_clip(int i, const std::string& path);
    std::vector<std::string> get_clip_list(int i) const;
    int get_clip_pos(int i) const;
    bool add_to_list(int i, const std::string& path);
    void remove_from_list(int i, const std::string& path);
    bool set_clip_list(int i, const std::vector<std::string>& list, int pos);
    bool step_clip(int i, int dir);

    // Warps.
    WarpSurface* get_warp(int i);
    Rect2 warp_domain(int i) const;
    void adopt_warp_domain(int i, Rect2 authored);
    bool warp_is_plain(int i) const;
    bool fit_warp_to_mask(int i);
    static std::vector<Vec2> fit_quad(const std::vector<Vec2>& points);
    void rebuild_region(int i);

    // Content.
    Vec2 get_content_scale(int i) const;
    void set_content_scale(int i, Vec2 s);
    Vec2 get_content_offset(int i) const;
    void set_content_offset(int i, Vec2 o);
    float get_content_rotation(int i) const;
    void set_content_rotation(int i, float radians);
    Vec2 get_content_pivot(int i) const;
    void set_content_pivot(int i, Vec2 p);
    ContentFit get_content_fit(int i) const;
    void set_content_fit(int i, int mode);
    ContentState capture_content_state(int i) const;
    void restore_content_state(int i, const ContentState& state);
    void reset_transform(int i);
    std::vector<Vec2> content_quad(int i) const;
    Vec2 content_pivot_px(int i) const;

    // Once a frame before rendering: the region decoders' main-thread work.
    void process(double delta_sec);
    // Draws every region into the current target (the mask world, which needs clipping enabled).
    void draw(Canvas& canvas) const;

    const RegionRecord* region(int i) const { return _valid(i) ? _regions[static_cast<size_t>(i)].get() : nullptr; }

private:
    bool _valid(int i) const { return i >= 0 && i < region_count(); }
    RegionRecord* _at(int i) { return _valid(i) ? _regions[static_cast<size_t>(i)].get() : nullptr; }
    Rect2 _domain(const RegionRecord& r) const;
    Rect2 _whole_output() const { return {0, 0, _output_size.x, _output_size.y}; }
    void _follow_outline(RegionRecord& r);
    void _carry_warp_to_domain(RegionRecord& r);
    void _rebuild_mesh(RegionRecord& r);
    void _apply_effect(RegionRecord& r);
    Vec2 _checker_cells(const RegionRecord& r) const;
    bool _make_decoder(RegionRecord& r);
    void _free_decoder(RegionRecord& r);
    void _apply_follow_state(RegionRecord& r);

    GfxDevice& _gfx;
    RegionClipSourceFactory _make_source;
    PlayableFn _playable;
    RenderTarget* _mask_world;
    EffectList _effects;
    std::shared_ptr<Texture> _deck;
    std::vector<std::unique_ptr<RegionRecord>> _regions;
    Vec2 _output_size{1920, 1080};
    bool _checker = false;
    bool _follow_deck_all = false;
};

}  // namespace vxr

/*
 * Builds the region compositor with its own render target, and the image mask that is drawn after
 * the warp in the output world. The two builders are independent, and until they have run most
 * calls do nothing or report no regions, while world() aborts. Draw callbacks hold raw pointers,
 * so the order of destruction matters.
 */
#include "app/show_regions.h"

#include <cstdio>
#include <cstdlib>

#include "core/storage.h"
#include "engine/mask_overlay.h"
#include "engine/region_clip_player.h"
#include "engine/region_compositor.h"
#include "engine/quad_warp.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"

namespace vxr {

ShowRegions::ShowRegions(GfxDevice& gfx, MainQueue& queue, const Clock& clock, Timers& timers, Storage& storage,
                         RenderTarget& output_world, QuadWarp& warp, Vec2 output_size, std::string mask_file)
    : _gfx(gfx),
      _queue(queue),
      _clock(clock),
      _timers(timers),
      _storage(storage),
      _output_world(output_world),
      _warp(warp),
      _size(output_size),
      _mask_file(std::move(mask_file)) {}

// This body runs before the members are destroyed, so the callback holding the raw mask pointer is
// replaced while the mask still exists. The new callback captures the warp and the device instead
// of this, because it stays in the output world after this object is gone.
ShowRegions::~ShowRegions() {
    // The output world may draw again after the mask went: it draws the warp alone.
    if (!_mask) return;
    QuadWarp* warp = &_warp;
    GfxDevice* gfx = &_gfx;
    _output_world.set_draw([warp, gfx] { warp->draw(gfx->canvas()); });
}

void ShowRegions::build_compositor(const EffectList& effects, std::shared_ptr<Texture> source) {
    _world = std::make_unique<RenderTarget>(_gfx.graph(), "MaskWorld", static_cast<int>(_size.x),
                                            static_cast<int>(_size.y));
    _world->set_parent(&_output_world);
    _world->set_update_mode(UpdateMode::DISABLED);
    _world->set_clip_enabled(true);
    Storage* storage = &_storage;
    // The compositor receives the mask world's pointer, so the target is created first and, being
    // declared earlier, destroyed later.
    _regions = std::make_unique<RegionCompositor>(
        _gfx, make_region_clip_factory(_queue, _clock, _gfx.shaders()),
        [storage](const std::string& path) { return storage->playable(path); }, _world.get());
    _regions->set_output_size(_size);
    _regions->setup(effects);
    _regions->set_source(std::move(source));
    RegionCompositor* regions = _regions.get();
    GfxDevice* gfx = &_gfx;
    // Capturing this lets _guides be read at each draw, so guides set or cleared after the build
    // take effect without a new callback.
    _world->set_draw([this, regions, gfx] {
        regions->draw(gfx->canvas());
        if (_guides) _guides->draw(gfx->canvas());
    });
}

void ShowRegions::build_mask_overlay() {
    _mask = std::make_unique<MaskOverlay>(_gfx.shaders(), _timers, _mask_file);
    _mask->set_size(_size);
    _mask->load_saved();
    QuadWarp* warp = &_warp;
    MaskOverlay* mask = _mask.get();
    GfxDevice* gfx = &_gfx;
    // This replaces the output world's whole draw callback, so it must draw the warp itself, and
    // first, or the mask would end up beneath it.
    _output_world.set_draw([warp, mask, gfx] {
        warp->draw(gfx->canvas());
        mask->draw(gfx->canvas());
    });
}

RenderTarget& ShowRegions::world() {
    if (!_world) {
        std::fprintf(stderr, "vxr: the mask world was asked for before the builders made it\n");
        std::abort();
    }
    return *_world;
}

bool ShowRegions::has_regions() const { return _regions && _regions->has_regions(); }
int ShowRegions::region_count() const { return _regions ? _regions->region_count() : 0; }

void ShowRegions::set_source(std::shared_ptr<Texture> texture) {
    // A texture given before build_compositor is dropped, not kept for later; the first picture
    // comes in through that method's source argument.
    if (_regions) _regions->set_source(std::move(texture));
}

void ShowRegions::set_intensity(float intensity) {
    if (_regions) _regions->set_intensity(intensity);
}

void ShowRegions::flush_pending_save() {
    if (_mask) _mask->flush_pending_save();
}

void ShowRegions::process(double delta_sec) {
    if (_regions) _regions->process(delta_sec);
}

}  // namespace vxr

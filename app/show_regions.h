#pragma once
// ShowRegions: the drawn regions and the image mask as the show drives them. The builders step makes the
// mask world (a render target inside the output world, drawn only while regions own the output) with the
// region compositor, then the image mask drawn over the warped picture; both live until the app goes.
// Main thread.
#include <memory>
#include <string>

#include "controller/mask_editor.h"
#include "controller/kit/show_ports.h"

namespace vxr {

class Clock;
class GfxDevice;
class MainQueue;
class MaskOverlay;
class QuadWarp;
class RegionCompositor;
class Storage;
class Timers;

class ShowRegions : public RegionsPort, public MaskWorldPort {
public:
    // `output_world` holds the warp, which the image mask draws over; `mask_file` is regions.cfg.
    ShowRegions(GfxDevice& gfx, MainQueue& queue, const Clock& clock, Timers& timers, Storage& storage,
                RenderTarget& output_world, QuadWarp& warp, Vec2 output_size, std::string mask_file);
    ~ShowRegions() override;

    void build_compositor(const EffectList& effects, std::shared_ptr<Texture> source) override;
    void build_mask_overlay() override;
    RenderTarget& world() override;
    bool has_regions() const override;
    int region_count() const override;
    void set_source(std::shared_ptr<Texture> texture) override;
    void set_intensity(float intensity) override;
    void flush_pending_save() override;

    // MaskWorldPort: the region editor's compositor, and its projector guides drawn over the regions.
    RegionCompositor* compositor() override { return _regions.get(); }
    void set_guides(MaskGuides* guides) override { _guides = guides; }

    // Per frame, before the scene: the regions' decoders.
    void process(double delta_sec);
    MaskOverlay* mask() const { return _mask.get(); }
    RegionCompositor* compositor() const { return _regions.get(); }  // null before the builders

private:
    GfxDevice& _gfx;
    MainQueue& _queue;
    const Clock& _clock;
    Timers& _timers;
    Storage& _storage;
    RenderTarget& _output_world;
    QuadWarp& _warp;
    Vec2 _size;
    std::string _mask_file;
    // Declared so that each goes after what reaches it: the mask draws in the output world, the
    // compositor's decoders nest in the mask world.
    std::unique_ptr<MaskOverlay> _mask;
    std::unique_ptr<RenderTarget> _world;
    std::unique_ptr<RegionCompositor> _regions;
    MaskGuides* _guides = nullptr;  // the region editor's, while it exists
};

}  // namespace vxr

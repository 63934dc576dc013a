#pragma once
// GpuDdpScaler: the LED panel's two downscale stages as render targets in the render graph, so only the
// 64 x 64 result leaves the GPU. Stage one (INTERMEDIATE_SIZE square, opaque, black bars) samples the
// source texture with linear filtering, placed by the fit: SQUASH stretches, CROP keeps the aspect and
// covers (centred), LETTERBOX keeps it and fits (centred). Stage two (64 x 64) shrinks stage one by four:
// four linear taps per pixel, each landing between four texels, so every 4 x 4 block is averaged and no
// detail is skipped. Stage one draws after the source's own target (when it has one), stage two after
// stage one, so a change to the source shows in the same frame's read-back.
// Both stages draw every frame while updating is on and never while it is off.
// A source that has no texture (a CPU picture) is read back and uploaded by stage one each frame.
//
// TargetDdpSource: a render target as a picture source (the deck's output; the Life source's 64 x 64
// target, which the output reads directly). TextureDdpSource: a texture of a given size, optionally with
// the target that draws it.
//
// Main thread, the device's context current; the GfxDevice outlives the scaler, a source outlives its
// use as the input.
//
//   GpuDdpScaler scaler(gfx);
//   TargetDdpSource deck(&output_target);
//   DdpOutput ddp(clock, "0.0.0.0", "255.255.255.255", std::make_unique<GpuDdpScaler>(gfx));
//   ddp.set_source(&deck);
#include <memory>
#include <optional>

#include "net/ddp/ddp_source.h"

namespace vxr {

class GfxDevice;
class Material;

class TargetDdpSource final : public DdpPictureSource {
public:
    explicit TargetDdpSource(RenderTarget* target) : _target(target) {}
    int width() const override;
    int height() const override;
    // Empty until the target has drawn once.
    std::optional<Image> read_back() override;
    std::shared_ptr<Texture> texture() const override;
    RenderTarget* producer() const override { return _target; }

private:
    RenderTarget* _target;
};

class TextureDdpSource final : public DdpPictureSource {
public:
    TextureDdpSource(std::shared_ptr<Texture> texture, int width, int height, RenderTarget* producer = nullptr)
        : _texture(std::move(texture)), _width(width), _height(height), _producer(producer) {}
    int width() const override { return _width; }
    int height() const override { return _height; }
    std::optional<Image> read_back() override;
    std::shared_ptr<Texture> texture() const override { return _texture; }
    RenderTarget* producer() const override { return _producer; }

private:
    std::shared_ptr<Texture> _texture;
    int _width, _height;
    RenderTarget* _producer;
};

class GpuDdpScaler final : public DdpScaler {
public:
    static constexpr int INTERMEDIATE_SIDE = 256;  // px
    static constexpr int PANEL_SIDE = 64;          // px

    explicit GpuDdpScaler(GfxDevice& gfx);
    ~GpuDdpScaler() override;
    GpuDdpScaler(const GpuDdpScaler&) = delete;
    GpuDdpScaler& operator=(const GpuDdpScaler&) = delete;

    void set_input(DdpPictureSource* source) override;
    void set_fit_mode(DdpFitMode fit) override { _fit = fit; }  // the next stage-one draw uses it
    void set_updating(bool on) override;
    // The 64 x 64 stage as last drawn, rows top first; empty with no input, before stage two has drawn,
    // or when the input had no picture at stage one's last draw.
    std::optional<Image> read_back() override;

    bool updating() const { return _updating; }
    DdpFitMode fit_mode() const { return _fit; }
    RenderTarget& intermediate() { return *_intermediate; }
    RenderTarget& panel() { return *_panel; }

private:
    void _draw_intermediate();
    void _draw_panel();
    std::shared_ptr<Texture> _source_texture();

    GfxDevice& _gfx;
    DdpPictureSource* _source = nullptr;
    DdpFitMode _fit = DdpFitMode::SQUASH;
    bool _updating = false;
    bool _had_picture = false;          // stage one's last draw showed a source picture
    std::shared_ptr<Texture> _upload;   // the picture of a source without a texture
    std::shared_ptr<Material> _box;     // stage two's 4 x 4 average; null: plain linear
    std::unique_ptr<RenderTarget> _intermediate;
    std::unique_ptr<RenderTarget> _panel;
};

}  // namespace vxr

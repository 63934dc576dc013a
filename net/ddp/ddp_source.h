#pragma once
// What the LED output reads its picture from, kept apart from the renderer so the output can be driven
// by render targets in the app and by plain images in tests.
//
// DdpPictureSource: a picture of some size that can be read back (a render target in the app); a source
// that lives on the GPU also hands out its texture and the target that draws it, so a GPU scaler can
// sample it in the same frame (ddp_gpu_scaler.h).
// DdpScaler: the two downscale stages (INTERMEDIATE_SIZE square with the fit, then 64 x 64), built on
// first enable; GpuDdpScaler (ddp_gpu_scaler.h) runs them in the render graph, CpuDdpScaler does the same
// on the CPU.
// Main thread only.
#include <memory>
#include <optional>

#include "platform/gfx/image.h"

namespace vxr {

class RenderTarget;
class Texture;

enum class DdpFitMode { SQUASH = 0, CROP = 1, LETTERBOX = 2 };

class DdpPictureSource {
public:
    virtual ~DdpPictureSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual std::optional<Image> read_back() = 0;  // the current picture, rows top first
    // The picture as a GPU texture (UV (0,0) = top-left); null for a picture held on the CPU only.
    virtual std::shared_ptr<Texture> texture() const { return nullptr; }
    // The render target that draws texture() each frame, if any: a scaler draws after it.
    virtual RenderTarget* producer() const { return nullptr; }
};

class DdpScaler {
public:
    virtual ~DdpScaler() = default;
    virtual void set_input(DdpPictureSource* source) = 0;  // nullptr: shows nothing
    virtual void set_fit_mode(DdpFitMode fit) = 0;
    virtual void set_updating(bool on) = 0;                // both stages redraw every frame, or stop
    virtual std::optional<Image> read_back() = 0;          // the 64 x 64 result
};

// A plain image as a source (tests, tools).
class ImageDdpSource final : public DdpPictureSource {
public:
    explicit ImageDdpSource(Image im = {}) : image(std::move(im)) {}
    int width() const override { return image.width; }
    int height() const override { return image.height; }
    std::optional<Image> read_back() override {
        if (image.empty()) return std::nullopt;
        return image;
    }
    Image image;
};

// The two stages on the CPU: bilinear into the intermediate square with the fit (letterbox bars black),
// then a 4 x 4 box average down to 64 x 64.
class CpuDdpScaler final : public DdpScaler {
public:
    void set_input(DdpPictureSource* source) override { _source = source; }
    void set_fit_mode(DdpFitMode fit) override { _fit = fit; }
    void set_updating(bool on) override { _updating = on; }
    std::optional<Image> read_back() override;
    bool updating() const { return _updating; }

    static Image fit_into(const Image& src, int side, DdpFitMode fit);
    static Image box_down(const Image& src, int factor);

private:
    DdpPictureSource* _source = nullptr;
    DdpFitMode _fit = DdpFitMode::SQUASH;
    bool _updating = false;
};

}  // namespace vxr

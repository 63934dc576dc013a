#pragma once
// What the LED output reads its picture from, kept apart from the renderer so the output can be driven
// by render targets in the app and by plain images in tests.
//
// DdpPictureSource: a picture of some size that can be read back (a render target in the app).
// DdpScaler: the two downscale stages (INTERMEDIATE_SIZE square with the fit, then 64 x 64), built on
// first enable; the app's renderer may provide a GPU one, CpuDdpScaler does the same on the CPU.
// Main thread only.
#include <optional>

#include "platform/gfx/image.h"

namespace vxr {

enum class DdpFitMode { SQUASH = 0, CROP = 1, LETTERBOX = 2 };

class DdpPictureSource {
public:
    virtual ~DdpPictureSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual std::optional<Image> read_back() = 0;  // the current picture, rows top first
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

#pragma once
// TestPicture: the output world (a 1920x1080 render target drawn every frame) showing the animated test
// picture through its shader. It stands where the show will stand, so the window, the frame loop, render
// targets and shaders are proven end to end.
#include <memory>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/node.h"

namespace vxr {

class TestPicture : public Node {
public:
    TestPicture(GfxDevice& gfx, int width, int height);
    void process(double delta_sec) override;
    const std::shared_ptr<Texture>& texture() const { return _target.texture(); }

private:
    GfxDevice& _gfx;
    RenderTarget _target;
    std::shared_ptr<Material> _material;
    double _time = 0.0;
};

}  // namespace vxr

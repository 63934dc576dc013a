#pragma once
// GfxDevice: the drawing services of one GL context, built once after the context and passed by
// reference to whoever draws (no global): the shared 1x1 black texture for unbound samplers, the shader
// library, the canvas, and the render graph on the GL backend.
// The frame loop calls graph().render_frame() once a frame (after every per-frame step), then swaps.
// Main thread; destroy every RenderTarget before the device.
//
//   auto gl = GlContext::create_headless();
//   GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
//   RenderTarget rt(gfx.graph(), "thumb", 256, 144);
//   rt.set_draw([&] { gfx.canvas().draw_rect({0, 0, 256, 144}, COLOR_WHITE); });
//   gfx.graph().render_frame();
//   Image picture = read_back(rt);
#include <memory>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_graph_gl.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"

namespace vxr {

class GfxDevice {
public:
    explicit GfxDevice(std::string shader_dir);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    const std::shared_ptr<Texture>& black_texture() const { return _black; }
    ShaderLibrary& shaders() { return _shaders; }
    Canvas& canvas() { return _canvas; }
    GlRenderBackend& backend() { return _backend; }
    RenderGraph& graph() { return _graph; }

private:
    std::shared_ptr<Texture> _black;
    ShaderLibrary _shaders;
    Canvas _canvas;
    GlRenderBackend _backend;
    RenderGraph _graph;
};

inline GfxDevice::GfxDevice(std::string shader_dir)
    : _black(Texture::solid(1, 1, 0, 0, 0, 255)),
      _shaders(std::move(shader_dir)),
      _canvas(_shaders, _black),
      _backend(_canvas),
      _graph(&_backend) {}

}  // namespace vxr

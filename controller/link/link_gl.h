#pragma once
// GlLinkEnv: the video link's environment in the app: the fixed ports on all interfaces, the desktop
// stand-in of the video-link component (H.264 over TCP and SRT), the sender's stream picture as a render
// target after the output world, the picture layers drawn over the output world's own picture (so every
// output of it carries them), and the latency stamp's label at (12, 12) on the interface layer.
// Main thread, GL context current.
#include <memory>
#include <string>
#include <vector>

#include "controller/link/link_env.h"
#include "net/link/video_link_gl.h"

namespace vxr {

class Font;
class GfxDevice;
class Label;
class MainQueue;
class RenderTarget;
class UiRoot;

class GlLinkEnv final : public LinkEnv {
public:
    GlLinkEnv(GfxDevice& gfx, MainQueue& queue, Clock& clock, RenderTarget& output_world, UiRoot& ui,
              std::string device_name, const std::string& font_path, LinkPorts ports = {});
    ~GlLinkEnv() override;

    Clock& clock() override { return _clock; }
    const LinkPorts& ports() const override { return _ports; }
    VideoLink* component() override { return _link.component(); }
    ExternalTextureFactory texture_factory() override { return _link.texture_factory(); }
    std::shared_ptr<Texture> external_texture(unsigned gl_name) override { return _link.texture_named(gl_name); }
    StreamTarget& stream_target() override;
    std::unique_ptr<LinkLayer> make_layer(const std::string& name) override;
    bool upload(Texture& texture, const Image& picture) override;
    void show_stamp(bool shown, const std::string& text) override;
    void process(double delta_sec) override { _link.process(delta_sec); }
    std::string device_name() const override { return _device_name; }

    struct Layers;

private:
    GfxDevice& _gfx;
    Clock& _clock;
    RenderTarget& _output_world;
    UiRoot& _ui;
    std::string _device_name;
    LinkPorts _ports;
    DesktopVideoLink _link;
    std::shared_ptr<Font> _stamp_font;
    std::unique_ptr<GlStreamTarget> _stream;
    std::shared_ptr<Layers> _layers;  // shared with the output world's drawing
    Label* _stamp = nullptr;
    bool _layers_hooked = false;
};

}  // namespace vxr

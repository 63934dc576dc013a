/*
 * Implements the link's environment on the GL canvas and the interface tree. Layers live in a list
 * shared by three parties: this object, each layer handle, and, weakly, a draw function wrapped
 * around the output world's own. The stream picture and the stamp label are made at first use.
 */
#include "controller/link/link_gl.h"

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"

namespace vxr {

struct GlLinkEnv::Layers {
    struct Entry {
        std::string name;
        std::shared_ptr<Texture> texture;
        bool visible = false;
        double opacity = 1.0;
    };
    std::vector<std::shared_ptr<Entry>> entries;  // bottom first
};

namespace {

class GlLayer final : public LinkLayer {
public:
    GlLayer(std::shared_ptr<GlLinkEnv::Layers> layers, std::shared_ptr<GlLinkEnv::Layers::Entry> e)
        : _layers(std::move(layers)), _e(std::move(e)) {}
    // The handle keeps the list alive, so it can take its entry out even after the environment is
    // gone. The picture stops being drawn from the next draw on.
    ~GlLayer() override { std::erase(_layers->entries, _e); }
    void set_texture(std::shared_ptr<Texture> t) override { _e->texture = std::move(t); }
    void set_visible(bool v) override { _e->visible = v; }
    bool visible() const override { return _e->visible; }
    void set_opacity(double o) override { _e->opacity = std::clamp(o, 0.0, 1.0); }
    double opacity() const override { return _e->opacity; }

private:
    std::shared_ptr<GlLinkEnv::Layers> _layers;
    std::shared_ptr<GlLinkEnv::Layers::Entry> _e;
};

}  // namespace

GlLinkEnv::GlLinkEnv(GfxDevice& gfx, MainQueue& queue, Clock& clock, RenderTarget& output_world, UiRoot& ui,
                     std::string device_name, const std::string& font_path, LinkPorts ports)
    : _gfx(gfx),
      _clock(clock),
      _output_world(output_world),
      _ui(ui),
      _device_name(std::move(device_name)),
      _ports(std::move(ports)),
      _layers(std::make_shared<Layers>()) {
    VideoLinkDesktopOptions o;
    o.bind_ip = _ports.bind_ip;
    _link = make_desktop_video_link(clock, queue, o);
    // An empty path or a face that does not load leaves `_stamp_font` null; the stream target then
    // gets a null font and the label keeps its default one.
    if (std::shared_ptr<FontFace> face = font_path.empty() ? nullptr : FontFace::load(font_path)) {
        _stamp_font = std::make_shared<Font>(face, 48);
        _stamp_font->set_outline_size(10);
    }
}

GlLinkEnv::~GlLinkEnv() {
    // `_stamp` is a plain pointer into the interface tree, so the interface must still exist here.
    if (_stamp && _stamp->parent()) _stamp->parent()->remove_child(_stamp);
}

StreamTarget& GlLinkEnv::stream_target() {
    if (!_stream) {
        _stream = std::make_unique<GlStreamTarget>(_gfx.graph(), _gfx.canvas(), _stamp_font.get());
        // It samples the output world, so it draws after it.
        _stream->render_target().add_dependency(&_output_world);
    }
    return *_stream;
}

std::unique_ptr<LinkLayer> GlLinkEnv::make_layer(const std::string& name) {
    // The flag matters once all layers have been freed: the list is empty again, and a second hook
    // would draw every later layer twice.
    if (_layers->entries.empty() && !_layers_hooked) {
        // Over whatever the output world draws (the warped picture, the image mask), once.
        _layers_hooked = true;
        RenderTarget::DrawFn below = _output_world.draw_fn();
        // The draw function outlives this object, so it holds the list weakly and afterwards draws
        // only what was below. The canvas and the world are plain pointers and must outlive it.
        std::weak_ptr<Layers> layers = _layers;
        Canvas* canvas = &_gfx.canvas();
        RenderTarget* world = &_output_world;
        _output_world.set_draw([below, layers, canvas, world] {
            if (below) below();
            std::shared_ptr<Layers> l = layers.lock();
            if (!l) return;
            // The size is read at each draw, so layers follow a resized output.
            const Rect2 full{0, 0, static_cast<float>(world->width()), static_cast<float>(world->height())};
            for (const auto& e : l->entries) {
                // A layer shown before its first picture draws nothing, leaving the output's own
                // picture in view.
                if (!e->visible || !e->texture || !e->texture->valid()) continue;
                canvas->draw_texture_rect(e->texture, full, FitMode::STRETCH,
                                          Color{1, 1, 1, static_cast<float>(e->opacity)});
            }
        });
    }
    auto e = std::make_shared<Layers::Entry>();
    e->name = name;
    _layers->entries.push_back(e);
    return std::make_unique<GlLayer>(_layers, e);
}

bool GlLinkEnv::upload(Texture& texture, const Image& picture) { return upload_link_picture(texture, picture); }

void GlLinkEnv::show_stamp(bool shown, const std::string& text) {
    // Hiding a stamp that was never shown makes no label.
    if (!_stamp && shown) {
        _stamp = _ui.make<Label>("");
        if (_stamp_font) _stamp->set_font(_stamp_font);
        _stamp->set_font_size(48);
        _stamp->set_color(COLOR_WHITE);
        _stamp->set_outline(10, COLOR_BLACK);
        _stamp->set_position({12, 12});
        _stamp->set_mouse_filter(MouseFilter::IGNORE);
    }
    if (!_stamp) return;
    _stamp->set_text(text);
    _stamp->set_visible(shown);
}

}  // namespace vxr

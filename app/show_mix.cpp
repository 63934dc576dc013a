/*
 * Makes lane B's pieces on demand: a picture that layers two deck textures into one render target,
 * and a clip engine whose targets that picture can depend on. ShowMix owns both and returns
 * references to them. The setters on the picture only store values, which its draw callback reads
 * when it next runs.
 */
#include "app/show_mix.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controller/kit/engine_adapters.h"
#include "engine/clip_engine.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"

namespace vxr {

class ShowMix::Picture : public MixWorld {
public:
    // The target starts disabled, so drawing waits until a holder of world() changes its update
    // mode. The draw callback captures this, so the object must keep its address; ShowMix holds it
    // behind a unique_ptr.
    Picture(GfxDevice& gfx, int width, int height) : _target(gfx.graph(), "MixWorld", width, height) {
        _target.set_update_mode(UpdateMode::DISABLED);
        GfxDevice* g = &gfx;
        _target.set_draw([this, g] { _draw(g->canvas()); });
    }

    RenderTarget& world() override { return _target; }
    void set_deck_a(std::shared_ptr<Texture> texture) override { _a = std::move(texture); }
    void set_deck_b(std::shared_ptr<Texture> texture) override { _b = std::move(texture); }
    std::shared_ptr<Texture> deck_b() const override { return _b; }
    // A value of 1.3 is stored as 1.0, which _draw treats as opaque, and -0.2 as 0.0, which hides
    // deck B.
    void set_deck_b_opacity(double opacity) override { _opacity = std::clamp(opacity, 0.0, 1.0); }
    double deck_b_opacity() const override { return _opacity; }
    void set_deck_b_visible(bool visible) override { _visible = visible; }
    bool deck_b_visible() const override { return _visible; }

private:
    void _draw(Canvas& canvas) {
        const Rect2 all{0, 0, static_cast<float>(_target.width()), static_cast<float>(_target.height())};
        // At opacity 0.25 deck A is drawn first, then B with alpha 0.25. If B is invisible or has
        // no texture, A is drawn even at opacity 1.0.
        const bool b_shown = _b && _visible && _opacity > 0.0;
        // An opaque deck B covers deck A whole: A is not drawn under it.
        if (_a && !(b_shown && _opacity >= 1.0)) canvas.draw_texture_rect(_a, all, FitMode::STRETCH);
        if (b_shown) {
            canvas.draw_texture_rect(_b, all, FitMode::STRETCH, Color{1, 1, 1, static_cast<float>(_opacity)});
        }
    }

    RenderTarget _target;
    std::shared_ptr<Texture> _a, _b;
    double _opacity = 0.0;
    bool _visible = true;
};

ShowMix::ShowMix(GfxDevice& gfx, Storage& storage, MainQueue& queue, const Clock& clock,
                 std::function<void(std::function<void()>)> defer)
    : _gfx(gfx), _storage(storage), _queue(queue), _clock(clock), _defer(std::move(defer)) {}

ShowMix::~ShowMix() = default;

MixWorld& ShowMix::make_mix_world(int width, int height) {
    // Replacing the picture would destroy the one whose reference an earlier caller received, so a
    // second call aborts.
    if (_picture) {
        std::fprintf(stderr, "vxr: lane B's mix world was made twice\n");
        std::abort();
    }
    _picture = std::make_unique<Picture>(_gfx, width, height);
    return *_picture;
}

DeckEngine& ShowMix::make_lane_b_engine(RenderTarget& consumer) {
    if (_engine) {
        std::fprintf(stderr, "vxr: lane B's engine was made twice\n");
        std::abort();
    }
    ClipEngineOptions o;
    o.storage = &_storage;
    o.gfx = &_gfx;
    o.queue = &_queue;
    o.clock = &_clock;
    o.defer = _defer;
    _engine = std::make_unique<ClipEngine>(o);
    consumer.add_dependency(&_engine->target_a());
    consumer.add_dependency(&_engine->target_b());
    // The adapter is built on the engine and declared after it, so it is destroyed first.
    _port = std::make_unique<ClipEngineLane>(*_engine);
    return *_port;
}

void ShowMix::process(double delta_sec) {
    if (_engine) _engine->process(delta_sec);
}

RenderTarget* ShowMix::world() const { return _picture ? &_picture->world() : nullptr; }

}  // namespace vxr

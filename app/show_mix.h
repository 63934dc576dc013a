#pragma once
// ShowMix: the app's side of lane B. On lane B's first arming the show asks it for the mix world (a render
// target that draws deck A's picture and over it deck B's at its opacity, both stretched over the whole
// target) and for lane B's clip engine over the clips folder, whose decoders are producers of the mix so
// they draw before it in every frame. Both live until the app goes. Main thread.
//
//   ShowMix mix(gfx, storage, queue, clock, defer);
//   loop.add_service([&](double dt) { mix.process(dt); });  // after lane A's engine
#include <functional>
#include <memory>

#include "controller/kit/show_later.h"
#include "controller/kit/show_ports.h"

namespace vxr {

class ClipEngine;
class ClipEngineLane;
class Clock;
class GfxDevice;
class MainQueue;
class Storage;

class ShowMix : public LaneBMaker {
public:
    ShowMix(GfxDevice& gfx, Storage& storage, MainQueue& queue, const Clock& clock,
            std::function<void(std::function<void()>)> defer);
    ~ShowMix() override;

    MixWorld& make_mix_world(int width, int height) override;
    DeckEngine& make_lane_b_engine(RenderTarget& consumer) override;

    // Per frame, before the scene: lane B's engine once it exists.
    void process(double delta_sec);
    ClipEngine* lane_b() const { return _engine.get(); }  // null before lane B's first arming
    RenderTarget* world() const;                            // null before it

private:
    class Picture;

    GfxDevice& _gfx;
    Storage& _storage;
    MainQueue& _queue;
    const Clock& _clock;
    std::function<void(std::function<void()>)> _defer;
    std::unique_ptr<Picture> _picture;
    std::unique_ptr<ClipEngine> _engine;  // after the mix: its decoders go first
    std::unique_ptr<ClipEngineLane> _port;
};

}  // namespace vxr

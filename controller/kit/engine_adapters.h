/*
 * Each class wraps one engine object and answers a controller-side interface through direct calls
 * on it, so callers need not know the engine type. Four of the five hold plain references, so the
 * wrapped object must outlive its adapter; the frame sampler's adapter owns its object instead. No
 * engine value is cached here: a read goes to the engine each time and sees changes made behind
 * the adapter. Setters come in two kinds, those that only assign a public field of the engine and
 * those that call one of its methods.
 */
#pragma once
// Adapters from the engine's pieces to the faces the controller drives (show_ports.h): lane A's clip
// engine, the camera, the effect stage, the output warp and the frame sampler. Each forwards its calls and
// re-emits the piece's signals; no behaviour of its own. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/show_ports.h"
#include "engine/camera_engine.h"
#include "engine/clip_engine.h"
#include "engine/frame_sampler.h"
#include "engine/quad_warp.h"
#include "engine/shader_slot.h"

namespace vxr {

class GfxDevice;

class ClipEngineLane : public DeckEngine {
public:
    explicit ClipEngineLane(ClipEngine& engine);
    ClipEngine& engine() { return _e; }
    void set_start_index(int index) override { _e.start_index = index; }
    int current_index() const override { return _e.current_index; }
    // Returns the list by value, so a caller's copy does not follow later changes in the engine.
    std::vector<std::string> clips() const override { return _e.clips; }
    std::string clips_dir() const override { return _e.clips_dir; }
    // Only the folder field is assigned; this call starts no scan, so scan() or rescan() has to be
    // called separately.
    void set_clips_dir(const std::string& dir) override { _e.clips_dir = dir; }
    void scan() override { _e.scan(); }
    void rescan(std::function<void()> applied) override { _e.rescan(std::move(applied)); }
    void play_index(int index) override { _e.play_index(index); }
    void jump(int index) override { _e.jump(index); }
    void prev_clip() override { _e.prev_clip(); }
    void next_clip() override { _e.next_clip(); }
    void swap() override { _e.swap(); }
    std::shared_ptr<Texture> active_texture() const override { return _e.active_texture(); }
    void set_rendering(bool live) override { _e.set_rendering(live); }
    void set_processing(bool on) override { _e.set_processing(on); }
    // Overwrites the engine's index field and nothing else, whereas play_index() and jump() go
    // through engine methods.
    void set_current_index(int index) override { _e.current_index = index; }
    int cued_index() const override { return _e.cued_index(); }
    void set_order(const std::vector<std::string>& order) override { _e.set_order(order); }
    void recue() override { _e.recue(); }
    // The new provider replaces the previous one in the engine's field. Whatever it captures must
    // stay alive as long as the engine may call it.
    void set_next_index_provider(std::function<int()> provider) override {
        _e.next_index_provider = std::move(provider);
    }
    // The range copy yields the paths in the iteration order of the engine's own container, which
    // need not be the order given to set_live().
    std::vector<std::string> live_set() const override { return {_e.live_set.begin(), _e.live_set.end()}; }
    void set_live(const std::vector<std::string>& paths) override { _e.set_live(paths); }
    bool is_live(const std::string& path) const override { return _e.is_live(path); }
    std::vector<int> live_indices() const override { return _e.live_indices(); }
    int next_live_index() const override { return _e.next_live_index(); }
    int random_live_index() override { return _e.random_live_index(); }
    // The speed belongs to the engine's player, which is dereferenced without a test, so the
    // player must exist before either speed call.
    double playback_speed() const override { return _e.player->speed(); }
    void set_playback_speed(double speed) override { _e.player->set_speed(speed); }

private:
    ClipEngine& _e;
};

class CameraEngineCamera : public CameraPort {
public:
    explicit CameraEngineCamera(CameraEngine& camera);
    void start() override { _c.start(); }
    void stop() override { _c.stop(); }
    bool is_running() const override { return _c.is_running(); }
    std::shared_ptr<Texture> texture() const override { return _c.texture(); }
    std::int64_t frame_time_usec() const override { return _c.shown_time_usec(); }

private:
    CameraEngine& _c;
};

class ShaderSlotStage : public EffectStagePort {
public:
    ShaderSlotStage(ShaderSlot& slot, GfxDevice& gfx) : _s(slot), _gfx(gfx) {}
    ShaderSlot& slot() { return _s; }
    void set_input(std::shared_ptr<Texture> texture) override { _s.set_input(std::move(texture)); }
    std::shared_ptr<Texture> input() const override { return _s.input(); }
    std::shared_ptr<Texture> texture() const override { return _s.texture(); }
    RenderTarget& target() override { return _s.target(); }
    void set_size(int width, int height) override { _s.set_size(width, height); }
    bool set_shader(const std::string& shader) override;
    // The pointer is borrowed from the smart pointer the slot returns and carries no ownership;
    // fetch it again when needed rather than storing it.
    Material* material() override { return _s.get_shader_material().get(); }
    void set_history_enabled(bool on) override { _s.set_history_enabled(on); }
    void set_slice_history_enabled(bool on) override { _s.set_slice_history_enabled(on); }
    void set_slice_bands(int bands) override { _s.set_slice_bands(bands); }
    void set_slice_axis(int axis) override { _s.set_slice_axis(axis); }

private:
    ShaderSlot& _s;
    GfxDevice& _gfx;
};

class QuadWarpOutput : public OutputWarpPort {
public:
    explicit QuadWarpOutput(QuadWarp& warp) : _w(warp) {}
    void fill_rect(float width, float height) override { _w.fill_rect({width, height}); }
    void set_source(std::shared_ptr<Texture> texture) override { _w.set_source(std::move(texture)); }
    std::shared_ptr<Texture> source() const override { return _w.source(); }

private:
    QuadWarp& _w;
};

class FrameSamplerSoak : public SoakSampler {
public:
    // Takes over the sampler and destroys it with the adapter. It must not be null, since the
    // calls below dereference it directly.
    explicit FrameSamplerSoak(std::unique_ptr<FrameSampler> sampler) : _f(std::move(sampler)) {}
    void start(const std::string& run, double secs, const SoakContext& context) override {
        _f->start(run, secs, context);
    }
    void frame() override { _f->frame(); }
    void note(const std::string& text) override { _f->note(text); }
    bool done() const override { return _f->done(); }

private:
    std::unique_ptr<FrameSampler> _f;
};

}  // namespace vxr

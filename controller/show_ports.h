#pragma once
// The narrow faces of the engine pieces as the controller drives them: lane A's clip engine, the camera,
// the effect stage and the output warp, and the frame sampler of a soak run. Each real piece is wrapped
// by a small adapter (controller/engine_adapters.h); tests drive fakes. The operations and signals keep
// the engine's own names and meaning; the controller calls nothing else of them.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/scene/signal.h"

namespace vxr {

class Material;
class RenderTarget;

// A deck lane's clip engine: a pool of clip paths, one on air, seamless jumps.
class DeckEngine {
public:
    virtual ~DeckEngine() = default;
    virtual void set_start_index(int index) = 0;  // before the engine's own first scan
    virtual int current_index() const = 0;        // -1 before the first clip
    virtual std::vector<std::string> clips() const = 0;
    virtual std::string clips_dir() const = 0;
    virtual void set_clips_dir(const std::string& dir) = 0;
    virtual void scan() = 0;
    virtual void play_index(int index) = 0;
    virtual void jump(int index) = 0;
    virtual void prev_clip() = 0;
    virtual void next_clip() = 0;
    virtual void swap() = 0;  // cut to the cued clip (held by the engine until it is warm)
    virtual std::shared_ptr<Texture> active_texture() const = 0;
    virtual void set_rendering(bool live) = 0;

    Signal<int> clips_ready;                       // count, once after the first scan found clips
    Signal<std::string> clip_missing;              // searched folder
    Signal<std::string, int, int> clip_changed;    // file name, index, count
    Signal<std::shared_ptr<Texture>> active_texture_changed;
    Signal<> swap_held;
};

// The deck camera.
class CameraPort {
public:
    virtual ~CameraPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool is_running() const = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
    Signal<std::string> camera_failed;  // reason
};

// The effect stage: a render target at the quality size drawing its input through one effect, with the
// one effect material of the run (a new shader keeps the material and its values) and the history and
// slit-scan buffers the effects ask for.
class EffectStagePort {
public:
    virtual ~EffectStagePort() = default;
    virtual void set_input(std::shared_ptr<Texture> texture) = 0;
    virtual std::shared_ptr<Texture> input() const = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual RenderTarget& target() = 0;
    virtual void set_size(int width, int height) = 0;
    // Puts the shader file's program on the material ("" = the plain picture); false when it could not be
    // had (then the plain picture draws, and the caption says so in the log).
    virtual bool set_shader(const std::string& shader) = 0;
    // The stage's material; null before the stage has one.
    virtual Material* material() = 0;
    virtual void set_history_enabled(bool on) = 0;
    virtual void set_slice_history_enabled(bool on) = 0;
    virtual void set_slice_bands(int bands) = 0;
    virtual void set_slice_axis(int axis) = 0;
};

// The output warp inside the output world.
class OutputWarpPort {
public:
    virtual ~OutputWarpPort() = default;
    virtual void fill_rect(float width, float height) = 0;
    virtual void set_source(std::shared_ptr<Texture> texture) = 0;
    virtual std::shared_ptr<Texture> source() const = 0;
};

// A soak run's frame-time recorder.
using SoakContext = std::vector<std::pair<std::string, std::string>>;
class SoakSampler {
public:
    virtual ~SoakSampler() = default;
    virtual void start(const std::string& run, double secs, const SoakContext& context) = 0;
    virtual void frame() = 0;
    virtual void note(const std::string& text) = 0;
    virtual bool done() const = 0;
};

}  // namespace vxr

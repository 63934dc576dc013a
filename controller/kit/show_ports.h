#pragma once
// The narrow faces of the engine pieces as the controller drives them: lane A's clip engine, the camera,
// the effect stage, the output warp, the drawn regions and the frame sampler of a soak run, and the app's
// host. Each real piece is wrapped by a small adapter (controller/kit/engine_adapters.h, app/); tests drive
// fakes. The operations and signals keep the engine's own names and meaning; the controller calls nothing
// else of them. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/kit/effect_table.h"
#include "platform/gfx/geometry.h"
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
    // scan() with the folder listed off the main thread where the engine can; `applied` runs once the new
    // list is in place (here at once, after scan()).
    virtual void rescan(std::function<void()> applied) {
        scan();
        applied();
    }
    virtual void play_index(int index) = 0;
    virtual void jump(int index) = 0;
    virtual void prev_clip() = 0;
    virtual void next_clip() = 0;
    virtual void swap() = 0;  // cut to the cued clip (held by the engine until it is warm)
    virtual std::shared_ptr<Texture> active_texture() const = 0;
    virtual void set_rendering(bool live) = 0;
    // The per-frame step and swaps (lane B's engine stands still while lane B is disarmed).
    virtual void set_processing(bool on) = 0;
    // The clip on air is kept as it is; the controller may set it after a rescan.
    virtual void set_current_index(int index) = 0;
    virtual int cued_index() const = 0;  // -1: nothing cued
    // A new play order: the listed clips first, the rest in scan order; the current and cued clips keep
    // their identity.
    virtual void set_order(const std::vector<std::string>& order) = 0;
    // Drops a pending cue delay and cues from the provider at once.
    virtual void recue() = 0;
    // What to cue next: an index into clips(), negative to cue nothing; empty: the next live clip.
    virtual void set_next_index_provider(std::function<int()> provider) = 0;
    // The live set (empty: every clip is live); parked clips are skipped by the switching modes.
    virtual std::vector<std::string> live_set() const = 0;
    virtual void set_live(const std::vector<std::string>& paths) = 0;
    virtual bool is_live(const std::string& path) const = 0;
    virtual std::vector<int> live_indices() const = 0;
    virtual int next_live_index() const = 0;
    virtual int random_live_index() = 0;
    // The on-air decoder's playback rate (1..10, relative; the decoder clamps).
    virtual double playback_speed() const = 0;
    virtual void set_playback_speed(double speed) = 0;

    Signal<int> clips_ready;                       // count, once after the first scan found clips
    Signal<std::string> clip_missing;              // searched folder
    Signal<std::string, int, int> clip_changed;    // file name, index, count
    Signal<std::shared_ptr<Texture>> active_texture_changed;
    Signal<> swap_held;
    // The clip on air failed and no playable clip is left: the lane holds its picture. Once per spell.
    Signal<> clips_unplayable;
};

// The deck camera.
class CameraPort {
public:
    virtual ~CameraPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool is_running() const = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
    // The capture time (usec) of the picture texture() shows; -1 when there is none or it is not known.
    virtual std::int64_t frame_time_usec() const { return -1; }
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

// The drawn regions and the image mask over the warped picture, which the app makes inside the output
// world at the builders step.
class RegionsPort {
public:
    virtual ~RegionsPort() = default;
    // The mask world with the region compositor over the effect table, fed from `source`.
    virtual void build_compositor(const EffectList& effects, std::shared_ptr<Texture> source) = 0;
    // The image mask over the warped picture, restored from its file.
    virtual void build_mask_overlay() = 0;
    virtual RenderTarget& world() = 0;  // after build_compositor
    virtual bool has_regions() const = 0;
    virtual int region_count() const = 0;
    virtual void set_source(std::shared_ptr<Texture> texture) = 0;
    virtual void set_intensity(float intensity) = 0;
    virtual void flush_pending_save() = 0;  // the image mask's pending save, at pause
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

class SplashClip;

// What the app that hosts the show gives it of its runtime: the frame loop, the window, the device, and
// the makers of the pieces the show asks for later. The app implements it; tests use a fake.
class ShowHost {
public:
    virtual ~ShowHost() = default;
    virtual void defer(std::function<void()> fn) = 0;  // to the end of the current frame
    virtual double fps() const = 0;                    // the frame loop's measured rate
    virtual Vec2 screen_size() const = 0;              // the window's size in pixels
    virtual int max_fps() const = 0;                   // the frame loop's limit, 0 = unlimited
    virtual void set_max_fps(int fps) = 0;
    virtual std::string device_name() const = 0;
    virtual void bind_library() = 0;  // the clip library bound to lane A (its handlers run after the show's)
    virtual std::unique_ptr<SoakSampler> make_sampler() = 0;
    virtual std::shared_ptr<Texture> splash_still() = 0;         // null: the splash is black
    virtual std::unique_ptr<SplashClip> make_splash_clip() = 0;  // null: no clip plays
};

}  // namespace vxr

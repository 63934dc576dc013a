#pragma once
// ShaderSlot: the effect stage. An offscreen render target at the quality size (1920x1080, 1280x720 or
// 960x540, not the output size: the output warp stretches it) that draws one input picture through the
// current effect shader, every frame, on a transparent background.
// Does: the one effect material for the run (shader replaced, values kept), a previous-frame buffer for
// effects that read their own last output ("prev_frame", "history_bound"), and a ping-pong slice atlas
// for slit-scan ("slices", "write_index", "bands", "slices_bound"), both nested in the stage so they
// render before it in a frame, both made on first use and then only stopped and started.
// Does not: choose effects or set "intensity" and effect parameters: the controller writes those on
// get_shader_material(). Main thread; process() runs once a frame before the render.
//
//   ShaderSlot stage(gfx, 1920, 1080);
//   stage.set_input(deck_texture);
//   stage.set_shader(gfx.shaders().load("trails"));
//   stage.set_history_enabled(true);
//   frame: stage.process(dt); ... gfx.graph().render_frame();   // stage.texture() holds the picture
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/render_target.h"

namespace vxr {

class Canvas;
class GfxDevice;
class Material;
class ShaderProgram;
class Texture;

// One effect of the controller's table: its caption, its shader file ("" for the entry "Off") and
// whether it reads past frames ("history") or the slit-scan atlas ("slices"). The region compositor
// reads only the shader.
struct EffectEntry {
    std::string name;
    std::string shader;
    bool history = false;
    bool slices = false;
};
using EffectList = std::vector<EffectEntry>;

class ShaderSlot {
public:
    static constexpr int MIN_BANDS = 2;       // count of slit-scan slices
    static constexpr int MAX_BANDS = 256;     // count of slit-scan slices
    static constexpr int DEFAULT_BANDS = 32;  // count of slit-scan slices

    ShaderSlot(GfxDevice& gfx, int width, int height);
    ~ShaderSlot();
    ShaderSlot(const ShaderSlot&) = delete;
    ShaderSlot& operator=(const ShaderSlot&) = delete;

    // The picture drawn through the effect; also the input of both slice writers.
    void set_input(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& input() const { return _input; }
    // Puts the shader on the effect material; history and slices, when on, are bound again at once.
    void set_shader(std::shared_ptr<ShaderProgram> shader);
    const std::shared_ptr<Material>& get_shader_material() const { return _material; }

    void set_history_enabled(bool on);
    void set_slice_history_enabled(bool on);
    void set_slice_bands(int n);     // clamped to 2..256; a change resets the band index and primes
    void set_slice_axis(int axis);   // clamped to 0..1; 0: bands top to bottom, 1: left to right

    // The quality size; the history buffer and the slice targets follow (and the atlas is primed).
    void set_size(int width, int height);
    int width() const { return _target.width(); }
    int height() const { return _target.height(); }

    // Drawn over the effect's picture, inside the stage, so it passes through the output warp too.
    void set_overlay(std::function<void(Canvas&)> draw) { _overlay = std::move(draw); }

    // The slice atlas step of this frame (band, ping-pong, uniforms); call before the frame renders.
    void process(double delta_sec);

    RenderTarget& target() { return _target; }
    // The stage's picture. While the stage would only copy its input (see passes_through) this texture
    // reads the input itself, so its consumers see the same pixels without the copy.
    const std::shared_ptr<Texture>& texture() const { return _target.texture(); }
    // Whether this frame's picture is the input unchanged: the passthrough shader with neither history
    // nor slices and an overlay that draws nothing, at any quality (the texture then has the input's size,
    // not the stage's: its consumers sample it by texture coordinates, so a lower quality adds no pass
    // while the effect is Off). Decided at the start of
    // every render, so a change made anywhere in the frame counts in that frame. Exact for the pictures
    // the route feeds in, whose alpha is 0 or 1 (cover-cropped decoders, the camera, the opaque mix and
    // mask worlds): drawn onto the stage's transparent background they come out unchanged.
    bool passes_through() const { return _target.pass_through(); }

    // State, for the controller's panels and for tests.
    bool history_enabled() const { return _history_on; }
    bool slices_enabled() const { return _slices_on; }
    int slice_bands() const { return _bands; }
    int slice_axis() const { return _axis; }
    int band_index() const { return _band_index; }
    RenderTarget* history_target() { return _history.get(); }
    RenderTarget* slice_target(int k) { return k >= 0 && k < 2 ? _slices[k].get() : nullptr; }
    Material* slice_writer_material(int k) { return k >= 0 && k < 2 ? _writers[k].get() : nullptr; }

private:
    void _choose_pass_through();
    void _bind_history();
    void _bind_slices(int target_index);
    bool _has_shader() const;

    GfxDevice& _gfx;
    RenderTarget _target;
    std::shared_ptr<Texture> _input;
    std::shared_ptr<Material> _material;  // the effect material, for the run
    std::function<void(Canvas&)> _overlay;

    std::unique_ptr<RenderTarget> _history;
    std::shared_ptr<Material> _history_copy;
    bool _history_on = false;

    std::unique_ptr<RenderTarget> _slices[2];
    std::shared_ptr<Material> _writers[2];
    int _write_next = 0;
    int _last_written = -1;
    int _bands = DEFAULT_BANDS;
    int _axis = 0;
    int _band_index = 0;
    bool _prime = true;
    bool _slices_on = false;
    ConnectionId _frame_starting = 0;
};

}  // namespace vxr

#pragma once
// RenderTarget: an offscreen picture that is drawn by the render graph (render_graph.h) in the frames its
// update mode allows, and that others sample through texture().
// Does: size (changeable any time), update mode, clear colour or transparent background, an optional
// depth-stencil attachment for clipping polygons, a count of frames drawn since it was last enabled, a
// signal after each frame it drew and one-shot "after N frames drawn" calls, its place in the graph
// (nested in a parent, producers it samples, order among its siblings).
// Does not: touch GL itself: the graph's backend owns the framebuffer (render_graph_gl.h); with the null
// backend a target is pure bookkeeping, which is how the ordering is tested.
// Main thread only. A target unregisters itself from its graph when destroyed; the graph must outlive it.
//
//   RenderTarget stage(graph, "effect", 1920, 1080);
//   stage.set_transparent_bg(true);
//   stage.set_draw([&] { canvas.draw_texture_rect(video, {0, 0, 1920, 1080}); });
//   output.add_dependency(&stage);   // output samples stage.texture(), so stage draws first
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/texture.h"
#include "platform/scene/signal.h"

namespace vxr {

class RenderGraph;

// ALWAYS: every frame. ONCE: in the next frame, then the mode becomes DISABLED. DISABLED: never.
enum class UpdateMode { ALWAYS, ONCE, DISABLED };

class RenderTarget {
public:
    // Draws the target's content; the backend has bound the target and prepared the canvas for it.
    using DrawFn = std::function<void()>;
    // Asked just before the target would draw, once it holds a picture of its present draw, size and clear
    // colour: true when drawing again would give that very picture (a video between its frames), so the graph
    // leaves it in place. The target still counts as drawn, with its notifications.
    using KeepFn = std::function<bool()>;

    RenderTarget(RenderGraph& graph, std::string name, int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    const std::string& name() const { return _name; }
    RenderGraph& graph() const { return _graph; }

    // Takes effect at the next draw; the texture object stays, its GL handle may change.
    void set_size(int width, int height);
    int width() const { return _width; }
    int height() const { return _height; }

    void set_update_mode(UpdateMode mode);  // from DISABLED to drawing resets frames_drawn()
    UpdateMode update_mode() const { return _mode; }

    void set_clear_color(Color color) { _clear_color = color; }  // default opaque black
    Color clear_color() const { return _clear_color; }
    void set_transparent_bg(bool transparent) { _transparent_bg = transparent; }  // clears to 0,0,0,0
    bool transparent_bg() const { return _transparent_bg; }
    Color effective_clear_color() const { return _transparent_bg ? COLOR_TRANSPARENT : _clear_color; }

    // A depth-stencil attachment, needed when clipping polygons are drawn inside.
    void set_clip_enabled(bool enabled) { _clip_enabled = enabled; }
    bool clip_enabled() const { return _clip_enabled; }

    void set_filter(TextureFilter filter) { _texture->set_filter(filter); _filter = filter; }
    TextureFilter filter() const { return _filter; }

    // A new draw replaces the keep check too (none: the target draws in every frame its mode allows).
    void set_draw(DrawFn draw, KeepFn keep = {});
    const DrawFn& draw_fn() const { return _draw; }
    // Frames it was counted as drawn while its last picture was kept.
    std::uint64_t frames_kept() const { return _frames_kept; }

    // The colour attachment; the same object for the target's whole life.
    const std::shared_ptr<Texture>& texture() const { return _texture; }

    // A target whose draw would only copy `picture` unchanged can stand in for it: while set, the graph
    // does not draw the target (it still counts as drawn, with its notifications, in the frames its update
    // mode allows) and texture() reads `picture` (texture.h, show_instead), so every consumer sees the
    // same pixels without the copy. Null ends it: the target draws again into its own storage. False when
    // `picture` leads back to this target's own texture.
    bool set_pass_through(std::shared_ptr<Texture> picture);
    bool pass_through() const { return static_cast<bool>(_texture->shown_instead()); }

    std::uint64_t frames_drawn() const { return _frames_drawn; }
    // Emitted after each frame this target drew, once the whole frame is rendered.
    Signal<> frame_drawn;
    // Calls `fn` once, after this target has drawn `frames` more frames (at least 1).
    void call_after_frames_drawn(int frames, std::function<void()> fn);

    // Graph placement. Nested targets render before their parent; nullptr makes it top level.
    void set_parent(RenderTarget* parent);
    RenderTarget* parent() const { return _parent; }
    const std::vector<RenderTarget*>& children() const { return _children; }
    // This target samples `producer`, so the producer renders first in a frame. Self is refused.
    bool add_dependency(RenderTarget* producer);
    void remove_dependency(RenderTarget* producer);
    const std::vector<RenderTarget*>& dependencies() const { return _dependencies; }
    // Places this target just before `sibling` among the children of their common parent.
    bool move_before(RenderTarget* sibling);

    // State a backend keeps per target (framebuffer, attachments); owned here, freed with the target.
    struct BackendData {
        virtual ~BackendData() = default;
    };
    std::unique_ptr<BackendData>& backend_data() { return _backend_data; }

private:
    friend class RenderGraph;
    bool _may_keep();
    void _held_drawn();
    struct AfterFrames {
        std::uint64_t at_count;
        std::function<void()> fn;
    };

    RenderGraph& _graph;
    std::string _name;
    int _width;
    int _height;
    UpdateMode _mode = UpdateMode::ALWAYS;
    Color _clear_color = COLOR_BLACK;
    bool _transparent_bg = false;
    bool _clip_enabled = false;
    TextureFilter _filter = TextureFilter::LINEAR;
    DrawFn _draw;
    KeepFn _keep;
    // What the own storage holds: a picture of the present draw (false until one is drawn), at this size and
    // clear colour.
    bool _holds_picture = false;
    int _held_w = 0, _held_h = 0;
    Color _held_clear;
    std::uint64_t _frames_kept = 0;
    std::shared_ptr<Texture> _texture = std::make_shared<Texture>();
    std::uint64_t _frames_drawn = 0;
    std::vector<AfterFrames> _after_frames;

    RenderTarget* _parent = nullptr;
    std::vector<RenderTarget*> _children;
    std::vector<RenderTarget*> _dependencies;  // producers this target samples
    std::vector<RenderTarget*> _consumers;     // targets that sample this one
    std::unique_ptr<BackendData> _backend_data;
};

}  // namespace vxr

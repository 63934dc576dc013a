#pragma once
// RenderGraph: renders, once a frame, every render target that should draw, then the screen.
// Does: the order (producers before consumers, nested targets before their parent, siblings in their
// changeable order), update modes, frame counts, and the after-frame notifications, all without GL: the
// drawing is a RenderBackend's (render_graph_gl.h for GL; none at all for sequencing tests).
// Does not: run the frame loop or know the scene; the frame loop calls render_frame() once a frame.
// Main thread only. Notifications run after the whole frame is rendered, so they may change the graph,
// add or free targets.
//
//   RenderGraph graph(&gl_backend);
//   graph.set_screen_draw([&] { root.draw(); });
//   each frame: graph.render_frame();
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/render_target.h"
#include "platform/scene/signal.h"

namespace vxr {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Binds `target` (allocating or resizing its attachments), clears it, calls its draw, finishes.
    // False when the target could not be bound: then nothing was drawn, and the graph retries next frame.
    virtual bool render_target(RenderTarget& target) = 0;
    // Draws the window's back buffer last; `draw` may be empty (then only the clear).
    virtual void render_screen(const std::function<void()>& draw) = 0;
};

class RenderGraph {
public:
    explicit RenderGraph(RenderBackend* backend = nullptr) : _backend(backend) {}
    ~RenderGraph();
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    void set_backend(RenderBackend* backend) { _backend = backend; }
    // The screen's content; the screen pass runs only when a draw is set.
    void set_screen_draw(std::function<void()> draw) { _screen_draw = std::move(draw); }
    // Hands the screen's picture to the window system (a buffer swap) right after the screen pass, before
    // the frame's notices: a listener that then draws another window with the same context finds this
    // window's picture already delivered (a window's back buffer does not survive the context going to
    // another window on every driver). Empty: the owner presents after render_frame itself.
    void set_screen_present(std::function<void()> present) { _screen_present = std::move(present); }

    // The one per-frame entry point.
    void render_frame();
    // Emitted first in render_frame, before the frame's targets are chosen: the last moment a target can
    // decide whether it draws this frame (a stage that stands in for its input, render_target.h).
    Signal<> frame_starting;

    // Called around each target's draw and the screen's (target null), before (after = false) and after;
    // for a benchmark's per-pass timing. Null: none.
    using PassProbe = std::function<void(const RenderTarget* target, bool after)>;
    void set_pass_probe(PassProbe probe) { _probe = std::move(probe); }

    // The targets the next frame will draw, in the order it will draw them.
    std::vector<RenderTarget*> frame_order();
    // Every registered target in render order, drawing or not.
    const std::vector<RenderTarget*>& order();

    std::uint64_t frame_count() const { return _frame_count; }
    // Emitted after every frame with the number of frames rendered so far.
    Signal<std::uint64_t> frame_rendered;
    // Calls `fn` once after `frames` more whole frames have been rendered (at least 1).
    void call_after_frames(int frames, std::function<void()> fn);

private:
    friend class RenderTarget;
    void add(RenderTarget* target);
    void remove(RenderTarget* target);
    void mark_dirty() { _dirty = true; }
    std::vector<RenderTarget*>& siblings_of(RenderTarget* target);
    void rebuild_order();

    struct AfterFrames {
        std::uint64_t at_frame;
        std::function<void()> fn;
    };

    RenderBackend* _backend;
    std::function<void()> _screen_draw;
    std::function<void()> _screen_present;
    PassProbe _probe;
    std::vector<RenderTarget*> _roots;  // top-level targets in sibling order
    std::vector<RenderTarget*> _order;
    bool _dirty = true;
    std::vector<RenderTarget*> _drawn;  // targets drawn this frame; entries null when freed meanwhile
    std::vector<RenderTarget*> _failing;  // targets whose last draw failed, so the failure is logged once
    std::uint64_t _frame_count = 0;
    std::vector<AfterFrames> _after_frames;
};

}  // namespace vxr

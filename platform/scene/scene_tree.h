#pragma once
// SceneTree: the node tree with its root, its deferred calls, its deferred frees, its timers and input
// dispatch. The frame loop (FrameLoop) calls its steps once a frame; tests may call them directly.
// Does: process in tree order; the deferred-call flush (calls deferred during the flush run in the same
// flush); the free flush; drawing in tree order through a Canvas it does not look into; input dispatch.
// Does not: read a clock, render, or read devices. Main thread only.
//
// Safe while iterating: a node removed or freed during a walk is not called again in that walk; a node
// added during a walk is first called in the next one (it starts at once when it enters the tree).
//
// Input dispatch order, for one event:
//   1. input() of every node, in reverse tree order (the last drawn, on top, first), until one consumes it;
//   2. the InputHandler (the interface's controls), when set;
//   3. unhandled_input() of every node, in reverse tree order, until one consumes it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/input_event.h"
#include "platform/scene/node.h"
#include "platform/scene/timers.h"

namespace vxr {

class Canvas;

enum class InputStage : std::uint8_t { NONE, NODE_INPUT, INTERFACE, UNHANDLED_INPUT };

class SceneTree {
public:
    SceneTree();
    ~SceneTree();  // the whole tree leaves (exit callbacks run), then it is freed
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node& root() { return *_root; }
    Timers& timers() { return _timers; }

    // Runs fn at the end of this frame (or of the next, when called after this frame's flush).
    void call_deferred(std::function<void()> fn);
    // As above, dropped when `owner` has gone by then.
    void call_deferred(std::weak_ptr<void> owner, std::function<void()> fn);
    std::size_t deferred_count() const { return _deferred.size(); }

    // The frame's steps, in the frame loop's order.
    void process(double delta_sec);
    void flush_deferred();
    void draw(Canvas& canvas);  // every visible node in tree order
    void flush_frees();

    // The stage that consumed the event, NONE when nobody did.
    InputStage dispatch_input(const InputEvent& event);
    void set_input_handler(InputHandler* handler) { _input_handler = handler; }

    std::size_t node_count() const;  // the root included

private:
    friend class Node;
    void _node_entered(Node* n);
    void _node_exited(Node* n);
    void _queue_free(Node* n);
    template <typename F>
    void _walk(bool reverse, F&& f);

    struct Deferred {
        bool guarded;
        std::weak_ptr<void> owner;
        std::function<void()> fn;
    };

    Timers _timers;
    std::unique_ptr<Node> _root;
    std::vector<Deferred> _deferred;
    std::vector<std::pair<Node*, std::weak_ptr<void>>> _frees;
    InputHandler* _input_handler = nullptr;
    // Tree order, cached between structure changes; walks in progress are listed so that a node leaving
    // during a walk is blanked out of it.
    std::vector<Node*> _order;
    bool _order_dirty = true;
    std::vector<std::vector<Node*>*> _walks;
};

}  // namespace vxr

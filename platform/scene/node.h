#pragma once
// Node: one object of the scene tree. A node owns its children; a parent's callbacks run before its
// children's in tree order (the parent, then each child's subtree in child order).
// Does: start (once in a node's life, the first time it enters a tree, children before their parent),
// process(delta) once a frame, input / unhandled_input (see SceneTree::dispatch_input), draw(Canvas&),
// exit_tree and `tree_exiting` when it leaves, freeing deferred to the end of the frame (queue_free), and
// calls deferred to the end of the frame that are dropped if the node is freed first.
// Does not: transforms, rectangles, focus, hit-testing (the UI toolkit adds those), or drawing itself
// (the render callback walks the tree with a Canvas of platform/gfx). Main thread only.
//
//   class Meter : public Node { void process(double dt) override { ... } };
//   Meter* m = parent->make_child<Meter>("meter");
//   m->queue_free();   // gone after this frame's render; safe from its own process()
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/input_event.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;
class SceneTree;

class Node {
public:
    explicit Node(std::string name = "");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Callbacks, called by the tree; a subclass overrides what it needs.
    virtual void start() {}
    virtual void exit_tree() {}
    virtual void process(double delta_sec) { (void)delta_sec; }
    // Seen by every node before the interface; true consumes the event.
    virtual bool input(const InputEvent& event) { (void)event; return false; }
    // Seen only when no node's input() and no control consumed the event; true consumes it.
    virtual bool unhandled_input(const InputEvent& event) { (void)event; return false; }
    virtual void draw(Canvas& canvas) { (void)canvas; }

    const std::string& name() const { return _name; }
    void set_name(std::string name) { _name = std::move(name); }

    Node* parent() const { return _parent; }
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool has_started() const { return _started; }

    // Takes ownership. Returns the child, or null when it is null or already has a parent.
    Node* add_child(std::unique_ptr<Node> child);
    template <typename T, typename... Args>
    T* make_child(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        add_child(std::move(child));
        return raw;
    }
    // Detaches a child (it leaves the tree now) and hands it back; null when it is not a child of this node.
    // A child queued for freeing is no longer queued: its new owner decides.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves a child to `index` among its siblings (clamped to the last place).
    void move_child(Node* child, std::size_t index);
    std::size_t child_count() const { return _children.size(); }
    Node* child(std::size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    Node* find_child(const std::string& name) const;
    int index_in_parent() const;  // -1 without a parent

    // Frees the node (and its subtree) at the end of the frame. Needs a tree; the root cannot be freed.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }

    // Hidden nodes and their subtrees are not drawn; they still process.
    void set_visible(bool v) { _visible = v; }
    bool is_visible() const { return _visible; }
    bool is_visible_in_tree() const;

    // Runs fn at the end of this frame, only if this node still exists then. Needs a tree.
    void call_deferred(std::function<void()> fn);
    // Stale once the node is destroyed: for MainQueue posts, timers and deferred calls bound to it.
    std::weak_ptr<void> lifetime_token() const { return _lifetime.token(); }

    Signal<> tree_exiting;  // just before the node leaves the tree (children's first)

private:
    friend class SceneTree;
    void _enter(SceneTree* tree);
    void _start_subtree();
    void _exit();

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    bool _started = false;
    bool _queued_free = false;
    bool _visible = true;
    Lifetime _lifetime;
};

}  // namespace vxr

/*
 * Keeps the ownership tree and carries nodes into and out of a SceneTree. Adding a child to a node
 * in a tree first attaches the whole subtree, then starts it; removing one runs the exit handlers
 * before ownership is handed back. Handlers may change the tree while these walks run, so the code
 * uses indices, tests _tree again and repeats searches instead of trusting earlier results.
 */
#include "platform/scene/node.h"

#include <algorithm>

#include "platform/os/log.h"
#include "platform/scene/scene_tree.h"

namespace vxr {

Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() {
    // Freeing goes through the tree, which makes a node leave before it is destroyed; this only guards a
    // walk in progress against a node destroyed some other way.
    if (_tree) _tree->_node_exited(this);
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    // A refused child is destroyed on return, because the parameter owns it.
    if (child->_parent || child.get() == this) {
        log_line("scene", "add_child refused: '%s' already has a parent", child->_name.c_str());
        return nullptr;
    }
    Node* raw = child.get();
    raw->_parent = this;
    _children.push_back(std::move(child));
    if (_tree) {
        // Two passes, so that a start() finds the nodes of its subtree already attached to the
        // tree.
        raw->_enter(_tree);
        raw->_start_subtree();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    if (child->_tree) child->_exit();
    // Found again: an exit handler may have reordered the siblings.
    it = std::find_if(_children.begin(), _children.end(),
                      [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    // A miss here means an exit handler has already taken the child out, so there is nothing left
    // to hand back.
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    // Left set, the flag would make a later queue_free() return early and never queue the node.
    out->_queued_free = false;
    return out;
}

void Node::move_child(Node* child, std::size_t index) {
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == _children.end()) return;
    std::unique_ptr<Node> keep = std::move(*it);
    _children.erase(it);
    // Clamped after the erase, so index counts places among the remaining siblings: in A, B, C,
    // moving A to 2 gives B, C, A, and so does 9.
    index = std::min(index, _children.size());
    _children.insert(_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(keep));
    if (_tree) _tree->_order_dirty = true;
}

Node* Node::find_child(const std::string& name) const {
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

int Node::index_in_parent() const {
    if (!_parent) return -1;
    for (std::size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::queue_free() {
    if (!_tree) {
        log_line("scene", "queue_free of '%s' ignored: not in a tree", _name.c_str());
        return;
    }
    if (!_parent) {
        log_line("scene", "queue_free of the root ignored");
        return;
    }
    // Repeated calls in one frame hand the node to the tree only once.
    if (_queued_free) return;
    _queued_free = true;
    _tree->_queue_free(this);
}

bool Node::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible) return false;
    return true;
}

void Node::call_deferred(std::function<void()> fn) {
    if (!_tree) {
        log_line("scene", "call_deferred of '%s' dropped: not in a tree", _name.c_str());
        return;
    }
    _tree->call_deferred(lifetime_token(), std::move(fn));
}

void Node::_enter(SceneTree* tree) {
    _tree = tree;
    // A node registers before its children do, so parents reach the tree first.
    tree->_node_entered(this);
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->_enter(tree);
}

void Node::_start_subtree() {
    // Indexed: a start() may add children or siblings (those start as they are added).
    for (std::size_t i = 0; i < _children.size(); ++i) {
        // An earlier start() may have taken this node out of the tree; the remaining children are
        // then left unstarted.
        if (_tree) _children[i]->_start_subtree();
    }
    if (_tree && !_started) {
        // Set before the call, and not cleared on exit, so neither a walk re-entered from start()
        // nor a later return to a tree starts the node twice.
        _started = true;
        start();
    }
}

void Node::_exit() {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]->_tree) _children[i]->_exit();
    }
    // Both notices go out while _tree is still set, so handlers can reach the tree.
    tree_exiting.emit();
    exit_tree();
    // Tested again because a handler may have detached this node itself, which already reported
    // the exit.
    if (_tree) _tree->_node_exited(this);
    _tree = nullptr;
}

}  // namespace vxr

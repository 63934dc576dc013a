/*
 * Processing, drawing and input dispatch share _walk, which visits a flat list of the nodes,
 * parents first, or last when reversed. Entering nodes mark that cached list stale; leaving ones
 * are also blanked out of the walks in progress. Deferred calls and frees wait in two queues that
 * are emptied batch by batch, so a callback may queue more while a batch runs.
 */
#include "platform/scene/scene_tree.h"

#include <algorithm>

#include "platform/os/log.h"

namespace vxr {

namespace {
// A deferred call that defers itself forever would hold the frame; after this many rounds the rest waits
// for the next frame.
constexpr int MAX_DEFERRED_ROUNDS = 1000;

// Parent first, then its children by index: a root with children A (which has a child A1) and B
// gives root, A, A1, B. Reversed, that is B, A1, A, root.
void append_order(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (std::size_t i = 0; i < n->child_count(); ++i) append_order(n->child(i), out);
}
}  // namespace

SceneTree::SceneTree() : _root(std::make_unique<Node>("root")) {
    _root->_enter(this);
    _root->_start_subtree();
}

SceneTree::~SceneTree() {
    // Exit runs while _root is still set; reset() clears the pointer before it deletes the nodes.
    _root->_exit();
    _root.reset();
}

void SceneTree::call_deferred(std::function<void()> fn) {
    _deferred.push_back({false, std::weak_ptr<void>(), std::move(fn)});
}

void SceneTree::call_deferred(std::weak_ptr<void> owner, std::function<void()> fn) {
    _deferred.push_back({true, std::move(owner), std::move(fn)});
}

template <typename F>
void SceneTree::_walk(bool reverse, F&& f) {
    std::vector<Node*> local;
    std::vector<Node*>* order = &_order;
    if (!_walks.empty()) {
        // A walk inside a walk (a process() that dispatches input, say) leaves the outer one's list alone.
        append_order(_root.get(), local);
        order = &local;
    } else if (_order_dirty) {
        _order.clear();
        append_order(_root.get(), _order);
        _order_dirty = false;
    }
    _walks.push_back(order);
    // The destructor unlists this walk on the early return and on an exception too. Left listed,
    // the pointer to `local` would dangle and _node_exited would write through it.
    struct Pop {
        std::vector<std::vector<Node*>*>& w;
        ~Pop() { w.pop_back(); }
    } pop{_walks};
    // The count holds for the whole loop: a leaving node is nulled, not erased, and a nested walk
    // builds its own list rather than refilling _order.
    const std::size_t n = order->size();
    for (std::size_t k = 0; k < n; ++k) {
        Node* node = (*order)[reverse ? n - 1 - k : k];
        if (node && f(node)) return;
    }
}

void SceneTree::process(double delta_sec) {
    _walk(false, [delta_sec](Node* n) {
        n->process(delta_sec);
        return false;
    });
}

void SceneTree::flush_deferred() {
    for (int round = 0; !_deferred.empty(); ++round) {
        if (round == MAX_DEFERRED_ROUNDS) {
            log_warn_once("scene-deferred-rounds", "scene",
                          "deferred calls keep deferring; the rest run next frame");
            return;
        }
        std::vector<Deferred> batch;
        // fn() may call call_deferred, which would grow the vector being looped over. After the
        // swap such calls land in the next round's batch.
        batch.swap(_deferred);
        for (auto& d : batch) {
            if (d.guarded && d.owner.expired()) continue;
            d.fn();
        }
    }
}

void SceneTree::draw(Canvas& canvas) {
    _walk(false, [&canvas](Node* n) {
        if (n->is_visible_in_tree()) n->draw(canvas);
        return false;
    });
}

void SceneTree::flush_frees() {
    while (!_frees.empty()) {
        std::vector<std::pair<Node*, std::weak_ptr<void>>> batch;
        batch.swap(_frees);
        for (auto& [node, alive] : batch) {
            // The token is tested before anything is read through `node`, which may already be
            // deleted. A node with no parent is skipped, as nobody could hand over its ownership.
            if (alive.expired() || !node->_queued_free || !node->_parent) continue;
            bool ancestor_queued = false;
            for (Node* a = node->_parent; a; a = a->_parent) ancestor_queued = ancestor_queued || a->_queued_free;
            if (ancestor_queued) continue;  // goes with its ancestor
            std::unique_ptr<Node> owned = node->_parent->remove_child(node);
            owned.reset();
        }
    }
}

InputStage SceneTree::dispatch_input(const InputEvent& event) {
    bool used = false;
    _walk(true, [&](Node* n) { return used = n->input(event); });
    if (used) return InputStage::NODE_INPUT;
    if (_input_handler && _input_handler->handle_input(event)) return InputStage::INTERFACE;
    // This second walk takes the order afresh, so nodes added by input() or by the handler already
    // take part in it.
    _walk(true, [&](Node* n) { return used = n->unhandled_input(event); });
    return used ? InputStage::UNHANDLED_INPUT : InputStage::NONE;
}

std::size_t SceneTree::node_count() const {
    std::vector<Node*> all;
    append_order(_root.get(), all);
    return all.size();
}

void SceneTree::_node_entered(Node*) { _order_dirty = true; }

void SceneTree::_node_exited(Node* n) {
    _order_dirty = true;
    for (auto* walk : _walks) std::replace(walk->begin(), walk->end(), n, static_cast<Node*>(nullptr));
}

// The token is taken now, while the node is known to exist, so that flush_frees can tell later
// whether the pointer still holds.
void SceneTree::_queue_free(Node* n) { _frees.emplace_back(n, n->lifetime_token()); }

}  // namespace vxr

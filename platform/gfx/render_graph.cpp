/*
 * Keeps render targets sorted so that what a target contains or samples comes before it, and runs
 * one frame over that order. Targets register themselves on construction and leave the graph's
 * lists on destruction; placement changes only set a dirty flag, and the sort runs when the order
 * is next asked for. A frame works on a snapshot, _drawn, where remove() nulls the slot of a
 * target freed by a callback, so the loops look at their slot again after calling outside code.
 * Drawing and counting come first, then the screen, then the notifications.
 */
#include "platform/gfx/render_graph.h"

#include <algorithm>
#include <unordered_map>

#include "platform/os/log.h"

namespace vxr {

namespace {

// A value that is absent leaves the vector unchanged, which remove() relies on for _failing.
// `value` must not refer to an element of `v`, because std::remove shifts elements while still
// comparing with it.
template <typename T>
void erase_value(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

template <typename T>
bool contains(const std::vector<T>& v, const T& value) {
    return std::find(v.begin(), v.end(), value) != v.end();
}

}  // namespace

// ---- RenderTarget ----

RenderTarget::RenderTarget(RenderGraph& graph, std::string name, int width, int height)
    : _graph(graph), _name(std::move(name)), _width(std::max(1, width)), _height(std::max(1, height)) {
    // _parent is still null here, so the root list add() appends to is also the one siblings_of()
    // gives for this target.
    _graph.add(this);
}

RenderTarget::~RenderTarget() {
    _graph.remove(this);
}

void RenderTarget::set_size(int width, int height) {
    if (width <= 0 || height <= 0) {
        log_line("gfx", "render target %s: size %dx%d refused", _name.c_str(), width, height);
        return;
    }
    // The new size makes _may_keep() fail, so a kept picture of the old size is not reused.
    _width = width;
    _height = height;
}

void RenderTarget::set_update_mode(UpdateMode mode) {
    // Switching between ALWAYS and ONCE keeps the count. A drawn ONCE target has become DISABLED,
    // so asking for ONCE again restarts it, and it reads 1 after that draw.
    if (_mode == UpdateMode::DISABLED && mode != UpdateMode::DISABLED) _frames_drawn = 0;
    _mode = mode;
}

bool RenderTarget::set_pass_through(std::shared_ptr<Texture> picture) {
    _holds_picture = false;  // the own storage falls behind while another picture stands in
    return _texture->show_instead(std::move(picture));
}

void RenderTarget::set_draw(DrawFn draw, KeepFn keep) {
    _draw = std::move(draw);
    _keep = std::move(keep);
    // The stored picture came from the old draw, so the new keep check is not asked until the new
    // draw has run once.
    _holds_picture = false;
}

// The callback is asked last, when the stored picture already matches. A picture held at 1920x1080
// for a target now 1280x720 returns false without asking it.
bool RenderTarget::_may_keep() {
    if (!_keep || !_holds_picture || _held_w != _width || _held_h != _height) return false;
    const Color c = effective_clear_color();
    if (c.r != _held_clear.r || c.g != _held_clear.g || c.b != _held_clear.b || c.a != _held_clear.a) return false;
    return _keep();
}

void RenderTarget::_held_drawn() {
    _holds_picture = true;
    _held_w = _width;
    _held_h = _height;
    // Storing the effective colour means that toggling the transparent background forces a redraw,
    // while changing the clear colour underneath a transparent one does not.
    _held_clear = effective_clear_color();
}

void RenderTarget::call_after_frames_drawn(int frames, std::function<void()> fn) {
    if (!fn) return;
    // The due count is absolute: at 5 frames drawn, a request for 2 is stored as 7. Zero or
    // negative requests become 1, so `fn` does not run before another draw.
    _after_frames.push_back({_frames_drawn + static_cast<std::uint64_t>(std::max(1, frames)), std::move(fn)});
}

void RenderTarget::set_parent(RenderTarget* parent) {
    if (parent == _parent) return;
    // Nesting a target under its own descendant would cut that subtree off from _roots, where
    // rebuild_order() starts its walk.
    for (RenderTarget* p = parent; p; p = p->_parent) {
        if (p == this) {
            log_line("gfx", "render target %s: nesting in its own child refused", _name.c_str());
            return;
        }
    }
    if (parent && &parent->_graph != &_graph) {
        log_line("gfx", "render target %s: parent in another graph refused", _name.c_str());
        return;
    }
    // siblings_of() chooses the list by _parent, so the target must leave the old list before
    // _parent changes and join the new one after.
    erase_value(_graph.siblings_of(this), this);
    _parent = parent;
    _graph.siblings_of(this).push_back(this);
    _graph.mark_dirty();
}

bool RenderTarget::add_dependency(RenderTarget* producer) {
    if (!producer || producer == this) {
        // A target drawing while sampling its own attachment reads undefined pixels.
        log_line("gfx", "render target %s: a target cannot depend on itself", _name.c_str());
        return false;
    }
    if (&producer->_graph != &_graph) {
        log_line("gfx", "render target %s: producer in another graph refused", _name.c_str());
        return false;
    }
    if (!contains(_dependencies, producer)) {
        // Both ends record the link. rebuild_order() counts waits from _dependencies and releases
        // them through _consumers, so a one-sided link would look like a cycle.
        _dependencies.push_back(producer);
        producer->_consumers.push_back(this);
        _graph.mark_dirty();
    }
    return true;
}

void RenderTarget::remove_dependency(RenderTarget* producer) {
    if (!producer || !contains(_dependencies, producer)) return;
    erase_value(_dependencies, producer);
    erase_value(producer->_consumers, this);
    _graph.mark_dirty();
}

bool RenderTarget::move_before(RenderTarget* sibling) {
    if (!sibling || sibling == this) return false;
    if (sibling->_parent != _parent) {
        log_line("gfx", "render target %s: move before %s refused (not siblings)", _name.c_str(),
                 sibling->_name.c_str());
        return false;
    }
    auto& list = _graph.siblings_of(this);
    // Taking the target out first keeps it from appearing twice: with A, B, C, moving C before A
    // gives A, B and then C, A, B.
    erase_value(list, this);
    list.insert(std::find(list.begin(), list.end(), sibling), this);
    _graph.mark_dirty();
    return true;
}

// ---- RenderGraph ----

RenderGraph::~RenderGraph() {
    if (!_order.empty() || !_roots.empty())
        log_line("gfx", "render graph destroyed before its %zu targets", _order.size());
}

std::vector<RenderTarget*>& RenderGraph::siblings_of(RenderTarget* target) {
    return target->_parent ? target->_parent->_children : _roots;
}

void RenderGraph::add(RenderTarget* target) {
    _roots.push_back(target);
    _dirty = true;
}

void RenderGraph::remove(RenderTarget* target) {
    // Children are not owned. They become top level, at the end of the roots in their old order,
    // even when the removed target had a parent itself.
    for (RenderTarget* child : std::vector<RenderTarget*>(target->_children)) {
        child->_parent = nullptr;
        _roots.push_back(child);
    }
    target->_children.clear();
    erase_value(siblings_of(target), target);
    for (RenderTarget* p : target->_dependencies) erase_value(p->_consumers, target);
    for (RenderTarget* c : target->_consumers) erase_value(c->_dependencies, target);
    // _order is purged at once rather than left to the next sort, since the graph's destructor
    // reads it to tell whether targets remain.
    erase_value(_order, target);
    erase_value(_failing, target);
    // Nulling instead of erasing keeps the indices of render_frame()'s loops valid when a callback
    // frees a target.
    std::replace(_drawn.begin(), _drawn.end(), target, static_cast<RenderTarget*>(nullptr));
    _dirty = true;
}

void RenderGraph::rebuild_order() {
    // Base order: the tree walked children first, siblings in their order. Then a topological sort over
    // "child before parent" and "producer before consumer" that always takes the earliest ready target in
    // the base order, so the sibling order holds wherever no dependency overrides it.
    std::vector<RenderTarget*> base;
    std::function<void(RenderTarget*)> walk = [&](RenderTarget* t) {
        for (RenderTarget* c : t->_children) walk(c);
        base.push_back(t);
    };
    for (RenderTarget* r : _roots) walk(r);

    std::unordered_map<RenderTarget*, size_t> index;
    for (size_t i = 0; i < base.size(); ++i) index[base[i]] = i;
    std::vector<int> pending(base.size(), 0);
    for (size_t i = 0; i < base.size(); ++i) {
        // pending counts what must still be drawn before a target. With roots A, B, C and A
        // sampling C, it starts as 1, 0, 0; B is picked, then C, which releases A, giving B, C, A.
        pending[i] = static_cast<int>(base[i]->_children.size() + base[i]->_dependencies.size());
    }
    std::vector<bool> done(base.size(), false);
    _order.clear();
    bool warned = false;
    while (_order.size() < base.size()) {
        size_t pick = base.size();
        for (size_t i = 0; i < base.size(); ++i) {
            if (!done[i] && pending[i] == 0) {
                pick = i;
                break;
            }
        }
        if (pick == base.size()) {
            // A cycle (a producer that is also a consumer of its consumer): break it at the earliest target.
            for (size_t i = 0; i < base.size() && pick == base.size(); ++i)
                if (!done[i]) pick = i;
            if (!warned) log_line("gfx", "render order cycle through %s; drawn in tree order",
                                  base[pick]->_name.c_str());
            warned = true;
        }
        // A target picked to break a cycle may still have a positive count. Marking it done keeps
        // it from being picked again when later picks lower that count.
        done[pick] = true;
        RenderTarget* t = base[pick];
        _order.push_back(t);
        if (t->_parent) --pending[index[t->_parent]];
        for (RenderTarget* c : t->_consumers) --pending[index[c]];
    }
    _dirty = false;
}

const std::vector<RenderTarget*>& RenderGraph::order() {
    if (_dirty) rebuild_order();
    return _order;
}

std::vector<RenderTarget*> RenderGraph::frame_order() {
    std::vector<RenderTarget*> out;
    for (RenderTarget* t : order())
        if (t->_mode != UpdateMode::DISABLED) out.push_back(t);
    return out;
}

void RenderGraph::call_after_frames(int frames, std::function<void()> fn) {
    if (!fn) return;
    // Called between frames at count 10 with 1, this stores 11 and runs at the end of the next
    // frame.
    _after_frames.push_back({_frame_count + static_cast<std::uint64_t>(std::max(1, frames)), std::move(fn)});
}

void RenderGraph::render_frame() {
    frame_starting.emit();
    // The list is a copy, so targets added or enabled by a draw wait for the next frame.
    _drawn = frame_order();
    for (size_t i = 0; i < _drawn.size(); ++i) {
        RenderTarget* t = _drawn[i];
        if (!t) continue;  // freed by an earlier target's draw
        bool drew = true;
        // Kept and passed-through targets leave `drew` true, as does having no backend, so all of
        // these still count and notify.
        if (t->pass_through()) {
            // stands in for its input: nothing of its own to draw
        } else if (t->_may_keep()) {
            ++t->_frames_kept;
        } else {
            if (_backend) {
                if (_probe) _probe(t, false);
                drew = _backend->render_target(*t);
                if (_probe && _drawn[i]) _probe(t, true);
            }
            // The draw may have freed the target, leaving `t` dangling; the slot must be tested
            // before `t` is used.
            if (_drawn[i]) {
                if (drew) t->_held_drawn();
                else t->_holds_picture = false;  // a failed bind may have lost the storage
            }
        }
        if (!_drawn[i]) continue;
        if (!drew) {
            // Not drawn: no count, no notifications, and a ONCE target stays pending for the next frame.
            if (!contains(_failing, t)) {
                _failing.push_back(t);
                log_line("gfx", "render target %s could not be drawn (%dx%d); retrying each frame",
                         t->_name.c_str(), t->_width, t->_height);
            }
            // The null slot also keeps the failed target out of the notification loop below.
            _drawn[i] = nullptr;
            continue;
        }
        // A successful draw forgets the failure, so a later one is logged again.
        if (!_failing.empty()) erase_value(_failing, t);
        ++t->_frames_drawn;
        if (t->_mode == UpdateMode::ONCE) t->_mode = UpdateMode::DISABLED;
    }
    if (_backend && _screen_draw) {
        if (_probe) _probe(nullptr, false);
        _backend->render_screen(_screen_draw);
        if (_probe) _probe(nullptr, true);
        if (_screen_present) _screen_present();
    }
    // Counted before the notifications, so listeners see a total that includes this frame.
    ++_frame_count;

    // Notifications, once every picture of the frame exists. Each may free targets (entries go null).
    for (size_t i = 0; i < _drawn.size(); ++i) {
        if (!_drawn[i]) continue;
        _drawn[i]->frame_drawn.emit();
        if (!_drawn[i]) continue;
        RenderTarget* t = _drawn[i];
        std::vector<std::function<void()>> due;
        auto& list = t->_after_frames;
        for (auto it = list.begin(); it != list.end();) {
            if (it->at_count <= t->_frames_drawn) {
                // Due calls are moved out before any runs, because a call may add to this list or
                // destroy the target that holds it.
                due.push_back(std::move(it->fn));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& fn : due) fn();  // the target may be gone after the first; the calls are ours now
    }
    _drawn.clear();
    frame_rendered.emit(_frame_count);
    std::vector<std::function<void()>> due;
    for (auto it = _after_frames.begin(); it != _after_frames.end();) {
        if (it->at_frame <= _frame_count) {
            due.push_back(std::move(it->fn));
            it = _after_frames.erase(it);
        } else {
            ++it;
        }
    }
    // A call that registers another one adds to _after_frames, not to `due`, so the new one waits
    // for a later frame.
    for (auto& fn : due) fn();
}

}  // namespace vxr

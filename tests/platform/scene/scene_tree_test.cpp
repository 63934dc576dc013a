/*
 * Checks the life of nodes in a SceneTree and the order in which they are called. Probe nodes
 * write each callback to a log, and a test compares the log after each action, which fixes the
 * order exactly. Starting and leaving go from children to parents, processing and drawing from
 * parents to children, and input from the last node in tree order to the first. Frees and deferred
 * calls wait in queues until flush_frees and flush_deferred, which the tests call themselves.
 */
#include "platform/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/log.h"

namespace vxr {
namespace {

using Log = std::vector<std::string>;

// A node that records its callbacks and runs an optional action in process().
class Probe : public Node {
public:
    Probe(std::string name, Log& log) : Node(std::move(name)), _log(log) {}
    ~Probe() override { _log.push_back("free " + name()); }
    void start() override { _log.push_back("start " + name()); }
    void exit_tree() override { _log.push_back("exit " + name()); }
    void process(double) override {
        _log.push_back("process " + name());
        if (on_process) on_process();
    }
    // The return value says whether the event was used up. True stops it from reaching any later
    // node or stage.
    bool input(const InputEvent&) override {
        _log.push_back("input " + name());
        return eat_input;
    }
    bool unhandled_input(const InputEvent&) override {
        _log.push_back("unhandled " + name());
        return eat_unhandled;
    }
    void draw(Canvas&) override { _log.push_back("draw " + name()); }

    std::function<void()> on_process;
    bool eat_input = false;
    bool eat_unhandled = false;

private:
    Log& _log;
};

// Returns the entries so far and leaves the log empty, so the next comparison covers just what
// happened since.
Log take(Log& log) {
    Log out;
    out.swap(log);
    return out;
}

TEST(SceneTree, StartsOnceChildrenFirstAndProcessesInTreeOrder) {
    Log log;
    SceneTree tree;
    auto a = std::make_unique<Probe>("a", log);
    a->make_child<Probe>("a1", log);
    a->make_child<Probe>("a2", log);
    EXPECT_TRUE(log.empty());  // nothing starts outside a tree
    // add_child takes ownership and returns a plain Node pointer; the cast back holds because the
    // object was made as a Probe.
    Probe* pa = static_cast<Probe*>(tree.root().add_child(std::move(a)));
    tree.root().make_child<Probe>("b", log);
    EXPECT_EQ(take(log), (Log{"start a1", "start a2", "start a", "start b"}));

    tree.process(0.016);
    EXPECT_EQ(take(log), (Log{"process a", "process a1", "process a2", "process b"}));

    // Leaving and coming back does not start again.
    auto back = tree.root().remove_child(pa);
    // remove_child hands the subtree back alive, so the log has exits and no frees.
    EXPECT_EQ(take(log), (Log{"exit a1", "exit a2", "exit a"}));
    tree.root().add_child(std::move(back));
    EXPECT_TRUE(log.empty());
    // The root counts too: root, a, a1, a2 and b.
    EXPECT_EQ(tree.node_count(), 5u);
}

TEST(SceneTree, ChangesDuringProcessTakeEffectSafely) {
    Log log;
    SceneTree tree;
    auto* a = tree.root().make_child<Probe>("a", log);
    auto* b = tree.root().make_child<Probe>("b", log);
    auto* c = tree.root().make_child<Probe>("c", log);
    take(log);
    // Takes over c when it is removed in the middle of process, so c leaves the tree without being
    // destroyed there. It is declared after the log, so c can still write to the log when it is
    // freed at the end.
    std::unique_ptr<Node> removed;
    a->on_process = [&] {
        removed = tree.root().remove_child(c);                // later sibling: not processed this frame
        b->make_child<Probe>("b1", log);                      // starts now, processes from the next frame
        b->queue_free();                                      // still processes this frame; freed at the end
        a->on_process = nullptr;
    };
    tree.process(0.016);
    // c is absent although it was in the tree when the frame began, and b1 has started but not
    // processed. b still processes, since queue_free alone does not take it out.
    EXPECT_EQ(take(log), (Log{"process a", "exit c", "start b1", "process b"}));
    tree.flush_frees();
    // Leaving goes children first, but freeing shows the parent first: b's own destructor body
    // logs before its base class releases the children.
    EXPECT_EQ(take(log), (Log{"exit b1", "exit b", "free b", "free b1"}));
    tree.process(0.016);
    EXPECT_EQ(take(log), (Log{"process a"}));
}

// k is queued before p but belongs to p, so a naive second delete would hit freed memory. Both
// leave as one subtree, and each is freed once.
TEST(SceneTree, QueuedFreesOfANodeAndItsParentFreeOnce) {
    Log log;
    SceneTree tree;
    auto* p = tree.root().make_child<Probe>("p", log);
    auto* k = p->make_child<Probe>("k", log);
    auto* kept = tree.root().make_child<Probe>("kept", log);
    take(log);
    k->queue_free();
    p->queue_free();
    p->queue_free();  // twice is once
    kept->queue_free();
    // Removal has to cancel the pending free. Otherwise the flush would delete a node that this
    // unique_ptr now owns.
    auto owned = tree.root().remove_child(kept);  // taken out of the tree: its new owner decides
    take(log);
    tree.flush_frees();
    EXPECT_EQ(take(log), (Log{"exit k", "exit p", "free p", "free k"}));
    EXPECT_FALSE(owned->is_queued_for_deletion());
    EXPECT_EQ(tree.node_count(), 1u);
}

TEST(SceneTree, QueueFreeOutsideATreeOrOfTheRootIsRefusedWithALogLine) {
    LogCapture cap;
    SceneTree tree;
    // Lives on the stack and belongs to no tree, so no queue may ever delete it.
    Node loose("loose");
    loose.queue_free();
    tree.root().queue_free();
    // Both requests were refused, so this flush has nothing to free, and the root is still there.
    tree.flush_frees();
    EXPECT_TRUE(cap.contains("[scene] queue_free of 'loose' ignored"));
    EXPECT_TRUE(cap.contains("[scene] queue_free of the root ignored"));
}

TEST(SceneTree, DeferredCallsRunInOrderIncludingThoseDeferredDuringTheFlush) {
    SceneTree tree;
    Log log;
    auto* n = tree.root().make_child<Node>("n");
    tree.call_deferred([&] {
        log.push_back("1");
        // Added while the flush is running: it joins the end of the queue, so it runs after "2"
        // but still within the same flush.
        tree.call_deferred([&] { log.push_back("3 (deferred by 1)"); });
    });
    n->call_deferred([&] { log.push_back("2"); });
    auto* gone = tree.root().make_child<Node>("gone");
    // A call deferred through a node is tied to that node. It is freed before the flush, so the
    // call is dropped; one deferred through the tree has no such tie.
    gone->call_deferred([&] { log.push_back("for a freed node"); });
    gone->queue_free();
    tree.flush_frees();
    tree.flush_deferred();
    EXPECT_EQ(log, (Log{"1", "2", "3 (deferred by 1)"}));
    EXPECT_EQ(tree.deferred_count(), 0u);
}

TEST(SceneTree, TreeExitingTellsTheOwnerWhenAChildLeaves) {
    SceneTree tree;
    auto* dialog = tree.root().make_child<Node>("dialog");
    Node* tracked = dialog;
    // An owner with a plain pointer clears it here, before the node is freed, and so never keeps a
    // dangling one.
    dialog->tree_exiting.connect([&] { tracked = nullptr; });
    dialog->queue_free();
    tree.flush_frees();
    EXPECT_EQ(tracked, nullptr);
}

// Takes the place between node input and unhandled input. The tree gets a plain pointer to it, and
// eat decides whether the event ends here.
class Interface : public InputHandler {
public:
    explicit Interface(Log& log) : _log(log) {}
    bool handle_input(const InputEvent&) override {
        _log.push_back("interface");
        return eat;
    }
    bool eat = false;

private:
    Log& _log;
};

TEST(SceneTree, InputGoesToNodesThenTheInterfaceThenUnhandledInput) {
    struct Case {
        const char* who_eats;
        InputStage stage;
        Log seen;
    };
    // The stage names where the event was used up. "nobody" and "root-child unhandled" log the
    // same calls, since the last one asked is the one that takes it; the returned stage alone
    // tells them apart.
    const std::vector<Case> cases = {
        {"nobody", InputStage::NONE,
         {"input top", "input root-child", "interface", "unhandled top", "unhandled root-child"}},
        {"top input", InputStage::NODE_INPUT, {"input top"}},
        {"interface", InputStage::INTERFACE, {"input top", "input root-child", "interface"}},
        {"root-child unhandled", InputStage::UNHANDLED_INPUT,
         {"input top", "input root-child", "interface", "unhandled top", "unhandled root-child"}},
        {"top unhandled", InputStage::UNHANDLED_INPUT,
         {"input top", "input root-child", "interface", "unhandled top"}},
    };
    for (const auto& c : cases) {
        Log log;
        SceneTree tree;
        Interface ui(log);
        tree.set_input_handler(&ui);
        auto* under = tree.root().make_child<Probe>("root-child", log);
        // It is a child of root-child, so the reverse order asks a child before its parent, both
        // for input and for unhandled input.
        auto* top = under->make_child<Probe>("top", log);  // later in tree order: on top, asked first
        std::string w = c.who_eats;
        top->eat_input = w == "top input";
        ui.eat = w == "interface";
        under->eat_unhandled = w == "root-child unhandled";
        top->eat_unhandled = w == "top unhandled";
        // Drops the "start" entries, so the log holds just the calls made for this event.
        take(log);
        EXPECT_EQ(tree.dispatch_input(InputEvent::back()), c.stage) << c.who_eats;
        EXPECT_EQ(log, c.seen) << c.who_eats;
    }
}

TEST(SceneTree, DrawSkipsHiddenSubtrees) {
    Log log;
    SceneTree tree;
    auto* shown = tree.root().make_child<Probe>("shown", log);
    auto* hidden = tree.root().make_child<Probe>("hidden", log);
    hidden->make_child<Probe>("inside-hidden", log);
    shown->make_child<Probe>("inside-shown", log);
    // Set on the parent alone. The child stays visible by its own flag, yet is skipped because
    // drawing does not go into a hidden node.
    hidden->set_visible(false);
    take(log);
    // Canvas belongs to platform/gfx; these nodes never touch it, so any storage stands in for one.
    alignas(std::max_align_t) unsigned char storage[64] = {};
    tree.draw(*reinterpret_cast<Canvas*>(storage));
    EXPECT_EQ(log, (Log{"draw shown", "draw inside-shown"}));
}

}  // namespace
}  // namespace vxr

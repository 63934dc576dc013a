// Render order and update modes, on the null backend: no GL context.
#include "platform/gfx/render_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/log.h"

namespace vxr {
namespace {

struct RecordingBackend : RenderBackend {
    std::vector<std::string> drawn;
    std::vector<std::string> cannot_bind;  // targets whose bind fails, as a lost allocation would
    bool render_target(RenderTarget& t) override {
        if (std::find(cannot_bind.begin(), cannot_bind.end(), t.name()) != cannot_bind.end()) return false;
        drawn.push_back(t.name());
        if (t.draw_fn()) t.draw_fn()();
        return true;
    }
    void render_screen(const std::function<void()>&) override { drawn.push_back("screen"); }
};

std::vector<std::string> names(const std::vector<RenderTarget*>& order) {
    std::vector<std::string> out;
    for (auto* t : order) out.push_back(t->name());
    return out;
}

using Names = std::vector<std::string>;

TEST(RenderGraph, ProducersBeforeConsumersAndNestedBeforeParent) {
    RecordingBackend backend;
    RenderGraph graph(&backend);
    // Created in the worst order: every consumer and parent before what it needs.
    RenderTarget output(graph, "output", 64, 64);
    RenderTarget stage(graph, "stage", 64, 64);
    RenderTarget deck(graph, "deck", 64, 64);
    RenderTarget mask_world(graph, "mask_world", 64, 64);
    RenderTarget region_a(graph, "region_a", 32, 32);
    RenderTarget region_b(graph, "region_b", 32, 32);
    RenderTarget history(graph, "history", 64, 64);

    region_a.set_parent(&mask_world);
    region_b.set_parent(&mask_world);
    history.set_parent(&stage);
    output.add_dependency(&stage);
    stage.add_dependency(&deck);
    stage.add_dependency(&mask_world);
    graph.set_screen_draw([] {});
    graph.render_frame();

    ASSERT_EQ(backend.drawn.size(), 8u);
    auto at = [&](const std::string& n) {
        return std::find(backend.drawn.begin(), backend.drawn.end(), n) - backend.drawn.begin();
    };
    const std::pair<const char*, const char*> before[] = {
        {"region_a", "mask_world"}, {"region_b", "mask_world"}, {"history", "stage"}, {"deck", "stage"},
        {"mask_world", "stage"},    {"stage", "output"},        {"output", "screen"}};
    for (auto [first, then] : before) EXPECT_LT(at(first), at(then)) << first << " before " << then;
    EXPECT_LT(at("region_a"), at("region_b"));  // siblings keep their order
}

TEST(RenderGraph, MoveBeforeReordersSiblingsUnlessADependencyForbids) {
    RenderGraph graph;
    RenderTarget world(graph, "world", 8, 8);
    RenderTarget stage(graph, "stage", 8, 8);
    RenderTarget mix(graph, "mix", 8, 8);
    RenderTarget mask(graph, "mask", 8, 8);
    for (RenderTarget* t : {&stage, &mix, &mask}) t->set_parent(&world);
    EXPECT_EQ(names(graph.order()), (Names{"stage", "mix", "mask", "world"}));

    EXPECT_TRUE(mask.move_before(&stage));
    EXPECT_TRUE(mix.move_before(&stage));
    EXPECT_EQ(names(graph.order()), (Names{"mask", "mix", "stage", "world"}));

    EXPECT_TRUE(stage.move_before(&mask));
    EXPECT_EQ(names(graph.order()), (Names{"stage", "mask", "mix", "world"}));
    // stage samples mix: mix goes ahead of it, the rest keep the sibling order.
    stage.add_dependency(&mix);
    EXPECT_EQ(names(graph.order()), (Names{"mask", "mix", "stage", "world"}));

    LogCapture log;
    EXPECT_FALSE(world.move_before(&stage));  // not siblings
    EXPECT_TRUE(log.contains("[gfx]"));
}

TEST(RenderGraph, UpdateModesAndFramesDrawnSinceEnabled) {
    RecordingBackend backend;
    RenderGraph graph(&backend);
    RenderTarget always(graph, "always", 8, 8);
    RenderTarget once(graph, "once", 8, 8);
    RenderTarget off(graph, "off", 8, 8);
    once.set_update_mode(UpdateMode::ONCE);
    off.set_update_mode(UpdateMode::DISABLED);

    for (int i = 0; i < 3; ++i) graph.render_frame();
    EXPECT_EQ(backend.drawn, (Names{"always", "once", "always", "always"}));
    EXPECT_EQ(always.frames_drawn(), 3u);
    EXPECT_EQ(once.frames_drawn(), 1u);
    EXPECT_EQ(once.update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(off.frames_drawn(), 0u);

    // Re-enabling counts afresh; switching between drawing modes does not.
    once.set_update_mode(UpdateMode::ALWAYS);
    EXPECT_EQ(once.frames_drawn(), 0u);
    graph.render_frame();
    always.set_update_mode(UpdateMode::ONCE);
    EXPECT_EQ(always.frames_drawn(), 4u);
    graph.render_frame();
    EXPECT_EQ(once.frames_drawn(), 2u);
    EXPECT_EQ(always.frames_drawn(), 5u);
    EXPECT_EQ(graph.frame_count(), 5u);
}

TEST(RenderGraph, AfterFramesNotificationsCountOnlyDrawnFrames) {
    RenderGraph graph;
    RenderTarget deck(graph, "deck", 8, 8);
    std::vector<std::string> events;
    deck.frame_drawn.connect([&] { events.push_back("drawn"); });
    deck.call_after_frames_drawn(2, [&] { events.push_back("deck2"); });
    graph.call_after_frames(3, [&] { events.push_back("graph3"); });

    graph.render_frame();
    deck.set_update_mode(UpdateMode::DISABLED);
    graph.render_frame();  // deck off: its count does not move
    deck.set_update_mode(UpdateMode::ALWAYS);
    EXPECT_EQ(events, (Names{"drawn"}));
    graph.render_frame();  // graph frame 3, but deck's first frame since re-enabled
    EXPECT_EQ(events, (Names{"drawn", "drawn", "graph3"}));
    graph.render_frame();
    EXPECT_EQ(events, (Names{"drawn", "drawn", "graph3", "drawn", "deck2"}));
}

TEST(RenderGraph, ATargetThatCannotBeBoundIsNotCountedAsDrawn) {
    RecordingBackend backend;
    RenderGraph graph(&backend);
    RenderTarget once(graph, "once", 8, 8);
    RenderTarget always(graph, "always", 8, 8);
    once.set_update_mode(UpdateMode::ONCE);
    std::vector<std::string> events;
    for (RenderTarget* t : {&once, &always}) {
        t->frame_drawn.connect([&events, t] { events.push_back(t->name() + " drawn"); });
        t->call_after_frames_drawn(1, [&events, t] { events.push_back(t->name() + " after"); });
    }
    backend.cannot_bind = {"once", "always"};
    LogCapture log;
    for (int i = 0; i < 3; ++i) graph.render_frame();
    EXPECT_TRUE(backend.drawn.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(once.frames_drawn(), 0u);
    EXPECT_EQ(always.frames_drawn(), 0u);
    EXPECT_EQ(once.update_mode(), UpdateMode::ONCE);  // still owed its one frame
    EXPECT_EQ(graph.frame_count(), 3u);
    const std::string logged = log.text();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;  // once per target, not per frame
    EXPECT_TRUE(log.contains("render target once could not be drawn"));

    // Bound again: the owed frame draws and everything waiting on it fires.
    backend.cannot_bind.clear();
    graph.render_frame();
    graph.render_frame();
    EXPECT_EQ(backend.drawn, (Names{"once", "always", "always"}));
    EXPECT_EQ(once.update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(once.frames_drawn(), 1u);
    EXPECT_EQ(events, (Names{"once drawn", "once after", "always drawn", "always after", "always drawn"}));

    // A later failure is a new one, and is logged again.
    backend.cannot_bind = {"always"};
    graph.render_frame();
    EXPECT_EQ(always.frames_drawn(), 2u);
    const std::string relogged = log.text();
    EXPECT_EQ(std::count(relogged.begin(), relogged.end(), '\n'), 3) << relogged;
}

// A target that says its picture would come out the same keeps it, but only over a picture of its present
// draw, size and clear colour that it really drew; kept frames count as drawn.
TEST(RenderGraph, AKeptPictureStandsOnlyOverAPictureOfThePresentDraw) {
    RecordingBackend backend;
    RenderGraph graph(&backend);
    RenderTarget video(graph, "video", 8, 8);
    bool same = true;
    int asked = 0;
    auto keep = [&] { ++asked; return same; };
    video.set_draw([] {}, keep);
    int notified = 0;
    video.frame_drawn.connect([&] { ++notified; });

    // Each step: what changes before the frame, and whether the backend draws in it.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool draws;
    };
    const Step steps[] = {
        {"the first frame has nothing to keep", [] {}, true},
        {"unchanged", [] {}, false},
        {"unchanged again", [] {}, false},
        {"the picture changes", [&] { same = false; }, true},
        {"same again", [&] { same = true; }, false},
        {"a new size", [&] { video.set_size(16, 8); }, true},
        {"a new clear colour", [&] { video.set_clear_color(COLOR_WHITE); }, true},
        {"a new draw", [&] { video.set_draw([] {}, keep); }, true},
        {"kept after the new draw's first", [] {}, false},
        {"changed, and the bind fails", [&] { same = false; backend.cannot_bind = {"video"}; }, false},
        {"bound again, the picture as it was: the failed bind may have lost it",
         [&] { same = true; backend.cannot_bind.clear(); }, true},
        {"kept once more", [] {}, false},
    };
    for (const Step& s : steps) {
        s.change();
        const size_t before = backend.drawn.size();
        graph.render_frame();
        EXPECT_EQ(backend.drawn.size() > before, s.draws) << s.what;
    }
    EXPECT_EQ(video.frames_kept(), 5u);
    EXPECT_EQ(video.frames_drawn(), 11u);  // all but the failed bind
    EXPECT_EQ(notified, 11);

    // A stand-in leaves the own storage behind: once it ends, the target draws again before it keeps.
    auto other = std::make_shared<Texture>();
    ASSERT_TRUE(video.set_pass_through(other));
    graph.render_frame();
    video.set_pass_through(nullptr);
    const size_t before = backend.drawn.size();
    graph.render_frame();
    EXPECT_EQ(backend.drawn.size(), before + 1);

    // No keep check: it draws every frame.
    video.set_draw([] {});
    const int asks = asked;
    graph.render_frame();
    graph.render_frame();
    EXPECT_EQ(backend.drawn.size(), before + 3);
    EXPECT_EQ(asked, asks);
}

TEST(RenderGraph, NotificationMayFreeTargetsAndChangeTheGraph) {
    RecordingBackend backend;
    RenderGraph graph(&backend);
    auto a = std::make_unique<RenderTarget>(graph, "a", 8, 8);
    auto b = std::make_unique<RenderTarget>(graph, "b", 8, 8);
    a->add_dependency(b.get());
    int b_called = 0;
    b->frame_drawn.connect([&] { a.reset(); });       // frees the target notified next
    b->call_after_frames_drawn(1, [&] { b.reset(); });  // frees itself
    b->frame_drawn.connect([&] { ++b_called; });
    graph.render_frame();
    EXPECT_EQ(b_called, 1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    backend.drawn.clear();
    RenderTarget c(graph, "c", 8, 8);
    graph.render_frame();
    EXPECT_EQ(backend.drawn, (Names{"c"}));
}

TEST(RenderGraph, FreedParentReleasesChildrenAndDependencies) {
    RenderGraph graph;
    RenderTarget consumer(graph, "consumer", 8, 8);
    RenderTarget child(graph, "child", 8, 8);
    {
        RenderTarget parent(graph, "parent", 8, 8);
        child.set_parent(&parent);
        consumer.add_dependency(&parent);
        EXPECT_EQ(names(graph.order()), (Names{"child", "parent", "consumer"}));
    }
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(consumer.dependencies().empty());
    EXPECT_EQ(names(graph.order()), (Names{"consumer", "child"}));
}

TEST(RenderGraph, SelfSamplingAndCyclesAreRefusedOrBroken) {
    RenderGraph graph;
    RenderTarget a(graph, "a", 8, 8);
    RenderTarget b(graph, "b", 8, 8);
    LogCapture log;
    EXPECT_FALSE(a.add_dependency(&a));
    a.set_parent(&b);
    b.set_parent(&a);  // nesting in its own child
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_TRUE(log.contains("cannot depend on itself"));
    EXPECT_TRUE(log.contains("own child"));

    // A child that samples its parent cannot be satisfied; every target still draws exactly once.
    a.add_dependency(&b);
    EXPECT_EQ(graph.frame_order().size(), 2u);
    EXPECT_TRUE(log.contains("cycle"));
}

}  // namespace
}  // namespace vxr

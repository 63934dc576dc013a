#include "platform/scene/signal.h"

#include <gtest/gtest.h>

#include "platform/scene/main_queue.h"

#include <memory>
#include <string>
#include <vector>

namespace vxr {
namespace {

struct Owner {
    Signal<int> changed;
    std::vector<std::string>* log;
};

TEST(Signal, HandlersRunInConnectionOrderWithTheArguments) {
    Signal<int, std::string> s;
    std::vector<std::string> log;
    s.connect([&](int i, const std::string& t) { log.push_back("a" + std::to_string(i) + t); });
    s.connect([&](int i, const std::string& t) { log.push_back("b" + std::to_string(i) + t); });
    s.emit(3, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a3x", "b3x"}));
}

// What each handler does to the signal while it is being emitted, and who runs in that emission and the next.
TEST(Signal, ChangesMadeDuringAnEmission) {
    struct Case {
        const char* what;
        std::vector<std::string> first, second;
    };
    const std::vector<Case> cases = {
        {"connect", {"A", "B"}, {"A", "B", "new"}},      // a handler connected now waits for the next emission
        {"disconnect-self", {"A", "B"}, {"B"}},          // it finishes this run, then is gone
        {"disconnect-later", {"A"}, {"A"}},              // the later one does not run even once more
        {"disconnect-all", {"A"}, {}},
    };
    for (const auto& c : cases) {
        Signal<> s;
        std::vector<std::string> log;
        ConnectionId a = 0, b = 0;
        std::string what = c.what;
        a = s.connect([&] {
            log.push_back("A");
            if (what == "connect") s.connect([&] { log.push_back("new"); });
            if (what == "disconnect-self") s.disconnect(a);
            if (what == "disconnect-later") s.disconnect(b);
            if (what == "disconnect-all") s.disconnect_all();
            what = "";  // only in the first emission
        });
        b = s.connect([&] { log.push_back("B"); });
        s.emit();
        EXPECT_EQ(log, c.first) << c.what;
        log.clear();
        s.emit();
        EXPECT_EQ(log, c.second) << c.what;
    }
}

TEST(Signal, AHandlerThatDestroysTheOwnerStopsTheEmission) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>();
    owner->log = &log;
    Owner* raw = owner.get();
    owner->changed.connect([&](int v) {
        log.push_back("first " + std::to_string(v));
        owner.reset();
    });
    // Would read the freed owner if it ran.
    owner->changed.connect([raw](int) { raw->log->push_back("second"); });
    raw->changed.emit(7);
    EXPECT_EQ(log, (std::vector<std::string>{"first 7"}));
    EXPECT_EQ(owner, nullptr);
}

TEST(Signal, AHandlerThatDisconnectsItselfKeepsItsCapturedStateUntilItReturns) {
    Signal<> s;
    auto state = std::make_shared<std::string>("alive");
    std::string seen;
    ConnectionId id = 0;
    id = s.connect([&s, &id, &seen, state] {
        s.disconnect(id);  // drops the signal's copy of this closure
        seen = *state;     // still valid: the emission holds it
    });
    state.reset();
    s.emit();
    EXPECT_EQ(seen, "alive");
    EXPECT_FALSE(s.is_connected(id));
}

TEST(Signal, NestedEmissionRunsEveryHandler) {
    Signal<int> s;
    std::vector<int> log;
    s.connect([&](int depth) {
        log.push_back(depth);
        if (depth == 0) s.emit(1);
    });
    s.connect([&](int depth) { log.push_back(10 + depth); });
    s.emit(0);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 11, 10}));
}

// A connection scoped to its owner's lifetime ends when the owner goes, also when an earlier handler of the
// same emission frees the owner; connections of other owners and unscoped ones keep running.
TEST(Signal, AnOwnerScopedConnectionEndsWithItsOwner) {
    struct Listener {
        std::vector<std::string>* log;
        std::string name;
        Lifetime alive;
        void heard(int v) { log->push_back(name + std::to_string(v)); }
    };
    Signal<int> s;
    std::vector<std::string> log;
    auto a = std::make_unique<Listener>();
    auto b = std::make_unique<Listener>();
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    s.connect([&](int v) {
        log.push_back("plain" + std::to_string(v));
        if (v == 2) b.reset();  // frees b before its handler's turn
    });
    Listener* ra = a.get();
    Listener* rb = b.get();
    s.connect([ra](int v) { ra->heard(v); }, a->alive.token());
    ConnectionId bid = s.connect([rb](int v) { rb->heard(v); }, b->alive.token());
    s.emit(1);
    a.reset();
    EXPECT_EQ(s.connection_count(), 2u);
    s.emit(2);
    EXPECT_FALSE(s.is_connected(bid));
    EXPECT_EQ(s.connection_count(), 1u);
    s.emit(3);
    EXPECT_EQ(log, (std::vector<std::string>{"plain1", "a1", "b1", "plain2", "plain3"}));
}

}  // namespace
}  // namespace vxr

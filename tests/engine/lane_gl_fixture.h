#pragma once
// What the GL tests of the clip lane and the services over it share: a temporary data folder, the storage
// service on it (no demo clips), a lane on tiny decoders with one decode thread, a fake clock, and the
// end-of-frame calls the services queue, run by run_deferred. Nothing runs until the test steps it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/storage.h"
#include "engine/clip_engine.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr::test {

class LaneGlTest : public GlTest {
protected:
    void TearDown() override {
        engine.reset();
        storage.reset();
        GlTest::TearDown();
    }

    std::string data() const { return (tmp / "data").string(); }
    // Queues a call for run_deferred, as the scene's deferred calls do.
    std::function<void(std::function<void()>)> defer_fn() {
        return [this](std::function<void()> fn) { deferred.push_back(std::move(fn)); };
    }
    // The end of a frame: the queued calls, and the calls they queue, in order.
    void run_deferred() {
        while (!deferred.empty()) {
            auto calls = std::move(deferred);
            deferred.clear();
            for (auto& f : calls) f();
        }
    }
    // The storage service on data(), started.
    void make_storage() {
        StorageOptions so;
        so.data_dir = data();
        so.demo_dir = (tmp / "no_demo").string();
        so.defer = defer_fn();
        storage = std::make_unique<Storage>(std::move(so));
        storage->start();
    }
    // A lane on the storage service with w x h decoders and one decode thread.
    ClipEngineOptions lane_options(int w, int h) {
        ClipEngineOptions o;
        o.storage = storage.get();
        o.gfx = gfx.get();
        o.queue = &queue;
        o.clock = &clock;
        o.defer = defer_fn();
        o.width = w;
        o.height = h;
        o.decode_threads = 1;
        return o;
    }

    TempDir tmp;
    MainQueue queue;
    FakeClock clock;
    std::vector<std::function<void()>> deferred;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ClipEngine> engine;
};

}  // namespace vxr::test

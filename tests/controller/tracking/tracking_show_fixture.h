#pragma once
// The spine with fakes and a scripted tracking component (FakeTracking, owned by the show as the app's
// stand-in is), for the tracking and OSC tests: settings written first, then start(); frame() steps the
// tree, its timers and the main queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "native/tracking_fake.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr::test {

struct TrackingShow : ShowRig {
    MainQueue queue;
    // The component the show is given; null: a show whose stand-in is "none".
    std::unique_ptr<FakeTracking> fake_owned = std::make_unique<FakeTracking>();
    FakeTracking* fake = fake_owned.get();
    bool with_env = true;  // false: the show gets no tracking environment at all
    TrackingEnv env;
    OscEnv osc_env{"127.0.0.1"};
    bool with_osc = false;

    TrackingShow() {
        tree.set_input_handler(ui);
        env.make_component = [this](TrackingStandIn) { return DesktopTracking(std::move(fake_owned), nullptr); };
    }
    ~TrackingShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    void write_settings(const std::string& text) {
        std::ofstream(dir.path() / "settings.cfg") << "[help]\ntour_seen = true\n" << text;
    }
    void start() {
        ShowLaterParts later;
        if (with_env) later.tracking.tracking.fill(env);
        if (with_osc) later.outputs.osc.fill(osc_env);
        make(context(), later);
        frame();
    }
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        queue.drain();
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        tree.flush_frees();
    }
    void frames(double secs) {
        for (double t = 0; t < secs; t += 1.0 / 60.0) frame();
    }
    ShowTracking& tracking() { return show->tracking(); }
    TrackingRows& rows() { return show->tracking_rows(); }
    const std::string& status() { return show->status().text(); }
    bool called(const std::string& line) const {
        for (const auto& c : fake->calls)
            if (c == line) return true;
        return false;
    }
    // One tracker frame with a new counter.
    void tracker_frame(std::vector<std::pair<int, float>> values) {
        static float seq = 0;
        std::vector<float> f(17, 0.0f);
        f[IDX_SEQ] = ++seq;
        for (auto [i, v] : values) f[static_cast<std::size_t>(i)] = v;
        fake->frame = f;
    }
};

// The same show made inside a test, for a table of cases that each need a fresh show.
struct TrackingShowCase : TrackingShow {
    void TestBody() override {}
};

}  // namespace vxr::test

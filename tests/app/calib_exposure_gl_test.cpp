// The calibration wizard's exposure requests in the running app, with a scripted tracking component as the
// desktop's tracker: while the deck's camera runs through the tracker, a request in EV moves the tracker's
// exposure index from the performer's own (clamped into the camera's range) and 0 gives that index back;
// a camera without a usable range is said once in the log and nothing moves.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/show_controller.h"
#include "mapping/calib_wizard.h"
#include "native/tracking_fake.h"
#include "platform/os/log.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

class CalibExposureGl : public test::GlTest {};

TEST_F(CalibExposureGl, RequestsMoveTheTrackersExposureFromTheUsersIndexOrAreSaidOnceNotMoved) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n[tracking]\nexposure = 3\n";
    auto owned = std::make_unique<FakeTracking>();
    FakeTracking* fake = owned.get();
    LogCapture log;
    test::AppRun run(*gfx, data.path(), [&](ShowAppEnv& env) {
        env.tracking_component = [&owned](TrackingStandIn) { return DesktopTracking(std::move(owned), nullptr); };
    });
    ASSERT_TRUE(run.until([&] { return run.show().splash() == nullptr; }));
    // The tracker runs, and the deck's camera is its picture.
    run.show().tracking().set_enabled(true);
    fake->tracking_started.emit("landmark");
    run.show().deck_source().set_source(ClipSource::CAMERA);
    ASSERT_TRUE(run.show().deck_source().cam_via_tracking());
    CalibEditor* wizard = run.app->calibration().wizard();
    ASSERT_NE(wizard, nullptr);

    fake->exposure_range = "3|0|8|0.5";
    struct Case {
        double ev;
        std::string call;
    };
    for (const Case& c : std::vector<Case>{{-2.0, "setExposure 0"}, {1.0, "setExposure 5"}, {0.0, "setExposure 3"}}) {
        fake->calls.clear();
        wizard->exposure_requested.emit(c.ev);
        EXPECT_EQ(fake->calls, (std::vector<std::string>{c.call})) << c.ev;
    }
    EXPECT_TRUE(log.contains("[calib] exposure -2.0 EV for AUTO (index 0, range 0..8, step 0.500)")) << log.text();

    // A camera without the control: nothing moves, and the log says so once.
    fake->exposure_range.reset();
    fake->calls.clear();
    log.clear();
    wizard->exposure_requested.emit(-2.0);
    wizard->exposure_requested.emit(-2.0);
    EXPECT_TRUE(fake->calls.empty());
    const std::string text = log.text();
    const std::string note = "[calib] exposure not moved for AUTO";
    ASSERT_NE(text.find(note), std::string::npos) << text;
    EXPECT_EQ(text.find(note, text.find(note) + 1), std::string::npos) << text;
}

}  // namespace
}  // namespace vxr

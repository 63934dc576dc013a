// The deck's camera on a machine that has none: the failure is known when the device list is read, so
// the deck is back on its clips, with the CAMERA UNAVAILABLE dialog, with the next frame, instead of
// showing black while attempts that cannot succeed run out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controller/deck/deck_source.h"
#include "controller/show_controller.h"
#include "engine/camera_engine.h"
#include "ui/j6_dialog.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using CameraFallbackGl = test::GlTest;

TEST_F(CameraFallbackGl, ACameraThatIsNotThereFallsBackWithTheNextFrame) {
    test::TempDir data, no_cameras;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    test::AppRun run(*gfx, data.path(), [&](ShowAppEnv& env) { env.camera_dir = no_cameras.path(); });
    run.frames(3);
    DeckSource& source = run.show().deck_source();
    source.cycle_source();
    EXPECT_EQ(source.source(), ClipSource::CAMERA);
    run.frame();
    run.frame();
    J6Dialog* d = J6Dialog::topmost(*run.app->ui_layer());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title_label()->text(), "CAMERA UNAVAILABLE");
    EXPECT_EQ(source.source(), ClipSource::VIDEO);
    EXPECT_FALSE(run.app->camera().is_starting());
}

}  // namespace
}  // namespace vxr

// The calibration wizard on its own, fed pictures by a frame reader instead of a camera: the busy runs
// cancelled by Back and by the wizard going away, the picture-less camera, and the strip and hint rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/quad_warp.h"
#include "mapping/calib_wizard.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

struct Wizard {
    test::TempDir dir;
    QuadWarp quad;
    std::unique_ptr<CalibEditor> wiz = std::make_unique<CalibEditor>(dir.path().string());
    std::shared_ptr<Texture> tex = std::make_shared<Texture>();
    Image frame = Image::blank(64, 36, 40, 40, 40, 255);
    std::vector<double> exposure;
    std::vector<bool> closed;
    std::vector<int> steps;

    Wizard() {
        quad.fill_rect({1920, 1080});
        wiz->setup(quad);
        wiz->camera_texture_provider = [this] { return tex; };
        wiz->frame_reader = [this](const Texture&) { return frame; };
        wiz->exposure_requested.connect([this](double ev) { exposure.push_back(ev); });
        wiz->closed.connect([this](bool applied) { closed.push_back(applied); });
        wiz->step_changed.connect([this](int s) { steps.push_back(s); });
    }
    void run_for(double sec) {
        for (double t = 0; t < sec; t += 1.0 / 30.0) wiz->process(1.0 / 30.0);
    }
};

TEST(CalibWizard, BackOrTheWizardGoingAwayCancelsARunningAuto) {
    {
        Wizard w;
        w.wiz->set_active(true);
        w.wiz->press_auto();
        ASSERT_TRUE(w.wiz->busy());
        EXPECT_EQ(w.exposure, std::vector<double>{-2.0});
        EXPECT_TRUE(w.wiz->button(CalibEditor::Btn::DONE)->is_disabled());
        EXPECT_FALSE(w.wiz->button(CalibEditor::Btn::ESC)->is_disabled()) << "ESC is never disabled";
        w.run_for(2.0);  // inside the disc captures
        w.wiz->handle_back();
        EXPECT_FALSE(w.wiz->active());
        EXPECT_FALSE(w.wiz->busy());
        EXPECT_EQ(w.closed, std::vector<bool>{false});
        EXPECT_EQ(w.exposure.back(), 0.0) << "the exposure goes back when a busy run is cancelled";
        const std::size_t asked = w.exposure.size(), stepped = w.steps.size();
        // The cancelled run wakes up, sees it is stale and touches nothing.
        w.run_for(20.0);
        EXPECT_EQ(w.exposure.size(), asked);
        EXPECT_EQ(w.steps.size(), stepped);
        EXPECT_EQ(w.closed.size(), 1u);
    }
    {
        // Going away while a run waits destroys it unresumed.
        Wizard w;
        w.wiz->set_active(true);
        w.wiz->press_auto();
        w.run_for(1.2);
        w.wiz.reset();
    }
}

TEST(CalibWizard, ACameraWithoutAPictureAndTheStripAndHintRules) {
    Wizard w;
    // A fully transparent centre: the camera has not delivered a frame yet.
    w.frame = Image::blank(64, 36, 0, 0, 0, 0);
    w.wiz->dry_run = true;
    int heat = 4;
    w.wiz->heat_provider = [&heat] { return heat; };
    w.wiz->set_active(true);
    EXPECT_EQ(w.wiz->step(), CalibEditor::Step::LIVE);
    EXPECT_EQ(w.wiz->hint()->text(),
              "PHONE HOT \u2014 BE QUICK \u00B7 NO PROJECTOR LINK \u00B7 FRAME THE WHOLE PROJECTION \u2014 REST THE "
              "PHONE ON SOMETHING, NOT IN THE HAND \u2014 AUTO, OR FREEZE TO TAP THE 4 MARKERS");
    heat = 1;
    w.wiz->dry_run = false;
    w.wiz->refresh_hint();
    EXPECT_EQ(w.wiz->hint()->text().rfind("FRAME THE WHOLE PROJECTION", 0), 0u);
    EXPECT_TRUE(w.wiz->button(CalibEditor::Btn::UNDO)->is_disabled());
    EXPECT_TRUE(w.wiz->button(CalibEditor::Btn::NEXT)->is_disabled());

    w.wiz->press_freeze();
    EXPECT_EQ(w.wiz->step(), CalibEditor::Step::LIVE);
    EXPECT_EQ(w.wiz->note(), "THE CAMERA HAS NO PICTURE YET \u2014 WAIT, THEN FREEZE AGAIN");

    // AUTO without any picture ends in LIVE, its waits over, the exposure back.
    w.wiz->press_auto();
    w.run_for(3.0);
    EXPECT_FALSE(w.wiz->busy());
    EXPECT_EQ(w.wiz->step(), CalibEditor::Step::LIVE);
    EXPECT_EQ(w.wiz->note(), "AUTO: THE CAMERA HAS NO PICTURE \u2014 FREEZE BY HAND WHEN IT DOES");
    EXPECT_EQ(w.exposure, (std::vector<double>{-2.0, 0.0}));

    // With a picture FREEZE takes the still; the strip follows the step.
    w.frame = Image::blank(64, 36, 40, 40, 40, 255);
    w.wiz->press_freeze();
    EXPECT_EQ(w.wiz->step(), CalibEditor::Step::MARKERS);
    EXPECT_EQ(w.wiz->camera_size(), (Vec2d{64, 36}));
    EXPECT_EQ(w.wiz->button(CalibEditor::Btn::FREEZE)->text(), "RETAKE");
    EXPECT_TRUE(w.wiz->button(CalibEditor::Btn::AUTO)->is_disabled());
    EXPECT_TRUE(w.wiz->button(CalibEditor::Btn::NEXT)->is_disabled()) << "no map without 4 markers";
    EXPECT_EQ(w.wiz->hint()->text(), "TAP THE CENTRE OF MARKER 1");
    // ESC restores the warp of the opening and reports nothing applied.
    w.quad.set_corner(1, {1700, 90});
    w.wiz->press_esc();
    EXPECT_EQ(w.closed, std::vector<bool>{false});
    EXPECT_EQ(w.quad.corners()[1].x, 1920.0f);
}

}  // namespace
}  // namespace vxr

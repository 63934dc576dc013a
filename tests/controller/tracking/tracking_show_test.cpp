// Tracking through the spine with a scripted component: the TRACKING section and its rows, the start with
// its refusals, the camera handed between the deck's camera engine and the tracker, the 0.4 s restart,
// [triggers], the crowd effects' points, [tracking] read and written, and the deck's camera through the
// tracker.
#include <gtest/gtest.h>

#include <cmath>

#include "controller/kit/effect_table.h"
#include "controller/settings/settings_file.h"
#include "native/tracking_replay.h"
#include "platform/ui/button.h"
#include "tests/controller/tracking/tracking_show_fixture.h"

namespace vxr {
namespace {

using TrackShow = test::TrackingShow;

// The ASSERT leaves only this helper when the button is null: the test is marked as failed and the
// null pointer is never used, but the caller runs on. Emitting the signal directly runs the
// button's handlers inside this call, so a test can check their effect on its next line without a
// pointer event or a frame.
void press(Button* b) {
    ASSERT_NE(b, nullptr);
    b->pressed.emit();
}

// With with_env false, start() leaves the tracking part unfilled, so the show has nothing to build
// a component from. The file still asks for tracking, which makes start() itself produce the
// refusal: enabled() and the row report what is running, not what was stored.
TEST_F(TrackShow, WithoutAComponentAnEnabledTrackerSaysNoPluginAndTheRowReadsOff) {
    write_settings("[tracking]\nenabled = true\n");
    with_env = false;
    start();
    EXPECT_EQ(status(), "TRACKING: NO PLUGIN (DESKTOP?)");
    EXPECT_FALSE(tracking().enabled());
    EXPECT_EQ(rows().tracking_button()->text(), "TRACKING: OFF");
    // The section sits after MOD MATRIX and before BEAT FLIP, closed, with its seventeen rows.
    std::vector<std::string> titles;
    for (auto& s : show->side_panels().mode_panel()->sections()) titles.push_back(s.title);
    // Gives a section's position in panel order. A title that is not found gives titles.size(),
    // one past the last index, so the checks below compare places and not just presence.
    auto at = [&](const std::string& t) { return std::find(titles.begin(), titles.end(), t) - titles.begin(); };
    EXPECT_EQ(at("TRACKING"), at("MOD MATRIX") + 1);
    EXPECT_EQ(at("BEAT FLIP"), at("TRACKING") + 1);
    EXPECT_EQ(show->side_panels().mode_panel()->sections()[static_cast<std::size_t>(at("TRACKING"))].content->child_count(),
              17u);
    // A press tries again, and refuses again.
    press(rows().tracking_button());
    EXPECT_EQ(status(), "TRACKING: NO PLUGIN (DESKTOP?)");
}

// The fake sends no reports by itself, so the test emits tracking_started and tracking_stopped by
// hand and can look at the state between a request and its answer. The press stops the deck's
// camera engine at once; the picture moves to the tracker only with the started report, and the
// engine gets the lens back with the stopped one.
TEST_F(TrackShow, TheDecksCameraIsHandedToTheTrackerAndBack) {
    write_settings("[deck]\nsource = 2\n[tracking]\nzoom = 2.5\nae_lock = true\n");
    start();
    ASSERT_TRUE(camera.running);
    press(rows().tracking_button());
    EXPECT_FALSE(camera.running);
    EXPECT_EQ(status(), "TRACKING ON \u2014 HANDING THE LENS OVER");
    // The settings reach the component before its start, in order.
    const std::vector<std::string> want = {"setDelegate cpu", "setCrowdModel edl0_int8", "setAnalysisRes 720",
                                           "setCrowdScore 0.4", "setZoom 2.5", "setExposure 0", "setTorch 0",
                                           "setAeLock 1", "setFilter 1 0.02", "setInferenceRate 15", "setHands 0",
                                           "setHandsOnly 0", "start landmark rear"};
    // Thirteen lines are wanted, and the size check keeps end() - 13 inside the vector. Only the
    // tail is compared, so calls made earlier don't matter, but the start must be the very last
    // one. Zoom 2.5 and AE lock 1 come from the file above; the other values are what the show
    // sends when the file doesn't name them.
    ASSERT_GE(fake->calls.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(fake->calls.end() - static_cast<long>(want.size()), fake->calls.end()), want);

    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    EXPECT_EQ(status(), "TRACKING ON \u2014 CAMERA NOW VIA TRACKING");
    EXPECT_TRUE(show->deck_source().cam_via_tracking());
    EXPECT_TRUE(tracking().camera_source()->is_running());
    // The stage must show the very texture of the tracker's camera source, since the deck's own
    // engine stays stopped while the tracker has the lens.
    EXPECT_EQ(stage.in, tracking().camera_source()->texture());
    EXPECT_FALSE(camera.running);
    EXPECT_EQ(rows().tracking_button()->text(), "TRACKING: ON");

    // The press only asks for a stop. The lens checks come after tracking_stopped, because the
    // deck's engine can take the camera only once the component has let it go.
    press(rows().tracking_button());
    EXPECT_TRUE(called("stop"));
    fake->tracking_stopped.emit();
    EXPECT_EQ(status(), "CAMERA: TRACKING RELEASED THE LENS");
    EXPECT_FALSE(show->deck_source().cam_via_tracking());
    EXPECT_FALSE(tracking().camera_source()->is_running());
    EXPECT_TRUE(camera.running);
    EXPECT_EQ(stage.in, camera.tex);
    EXPECT_EQ(rows().tracking_button()->text(), "TRACKING: OFF");
}

// Each table case builds its own show, so no refusal can leak into the next; the fixture's own
// show is used only for the last part, a failure after a start that had worked. Each path must end
// the same way: tracking off, the row reading OFF and the reason on the status line.
TEST_F(TrackShow, EveryRefusalLeavesTrackingOffWithItsText) {
    // The arrange step runs between start() and the press: it needs a made show to act on, and the
    // press is what meets the refusal.
    struct Case {
        const char* what;
        std::function<void(TrackShow&)> arrange;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"the camera engine runs for someone else", [](TrackShow& s) { s.camera.running = true; },
         "TRACKING BLOCKED: CAMERA SOURCE HOLDS THE LENS"},
        {"no camera permission",
         [](TrackShow& s) { s.tracking().engine()->camera_permission_granted = [] { return false; }; },
         "TRACKING: GRANT CAMERA, THEN RE-TAP"},
        {"the component's own answer", [](TrackShow& s) { s.fake->start_answer = "no-camera"; }, "TRACKING: NO-CAMERA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A gtest fixture can't be created while its TestBody is abstract, which is why the loop
        // uses TrackingShowCase with its empty body. It is destroyed at the end of each round,
        // taking its show and its temporary folder along.
        test::TrackingShowCase s;
        s.write_settings("");
        s.start();
        c.arrange(s);
        press(s.rows().tracking_button());
        EXPECT_EQ(s.status(), c.text);
        EXPECT_FALSE(s.tracking().enabled());
        EXPECT_EQ(s.rows().tracking_button()->text(), "TRACKING: OFF");
    }
    // A failure after the start: off, with the reason.
    write_settings("[tracking]\nenabled = true\n");
    // No press is needed here: enabled = true makes start() start the tracker. The component's
    // reason reaches the status in upper case after "TRACKING: ", as the start's own answer does
    // in the table above.
    start();
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    fake->tracking_failed.emit("camera disconnected");
    EXPECT_EQ(status(), "TRACKING: CAMERA DISCONNECTED");
    EXPECT_FALSE(tracking().enabled());
    EXPECT_EQ(rows().tracking_button()->text(), "TRACKING: OFF");
}

// A running tracker applies a new lens or mode by stop, wait, start. During that wait the deck
// must not take the camera back, or the restart would find the lens in use; only turning tracking
// off ends the tracker's claim.
TEST_F(TrackShow, ALensChangeRestartsWithoutReleasingTheWallAndADisableDuringTheWaitReleasesIt) {
    write_settings("[deck]\nsource = 2\n[tracking]\nenabled = true\n");
    start();
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    ASSERT_TRUE(show->deck_source().cam_via_tracking());

    press(rows().lens_button());
    EXPECT_EQ(rows().lens_button()->text(), "LENS: FRONT");
    EXPECT_EQ(fake->calls.back(), "stop");
    fake->tracking_stopped.emit();
    EXPECT_TRUE(show->deck_source().cam_via_tracking()) << "the wall stays with the tracker while it restarts";
    EXPECT_FALSE(camera.running);
    // No frame has run since the press, so the wait starts from here. About 18 frames of 1/60 s
    // give 0.3 s, short of the 0.4 s wait, and the last call is still the stop; the next 0.2 s
    // bring the total to about 0.5 s and the start has been made.
    frames(0.3);
    EXPECT_EQ(fake->calls.back(), "stop");
    frames(0.2);
    EXPECT_EQ(fake->calls.back(), "start landmark front");
    // The status is the short text this time, without the words about the camera, because the
    // deck's picture was already coming through the tracker.
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    EXPECT_EQ(status(), "TRACKING ON");

    // The mode next, then tracking off inside the wait: no restart, the lens goes back to the deck.
    press(rows().mode_button());
    EXPECT_EQ(status(), "TRACKING MODE: CROWD");
    fake->tracking_stopped.emit();
    // This press falls inside the wait, when the component is already stopped. The 0.6 s that
    // follow outlast the 0.4 s wait, so a restart still pending would show up as a start after the
    // last "stop".
    press(rows().tracking_button());
    frames(0.6);
    EXPECT_EQ(fake->calls.back(), "stop");
    EXPECT_EQ(status(), "CAMERA: TRACKING RELEASED THE LENS");
    EXPECT_TRUE(camera.running);
    EXPECT_FALSE(show->deck_source().cam_via_tracking());

    // The choices reach the file; a refusal would not have marked it.
    show->on_pause();
    // The file began with enabled = true, so reading false proves that the last press was stored.
    // It is read into a fresh record, after on_pause() has written the pending changes.
    SettingsRecord r;
    load_settings_file((dir.path() / "settings.cfg").string(), r);
    EXPECT_FALSE(r.tracking.enabled);
    EXPECT_EQ(r.tracking.lens, "front");
    EXPECT_TRUE(r.tracking.crowd_spike);
}

// A lane's text holds a source, two thresholds and a dwell, then optional fields. "half" has only
// one number and is dropped without leaving a gap, so "hand" becomes lane 1. Out-of-range numbers
// are pulled into range instead of costing the lane: a dwell of -40 becomes 0 and a quantise of 7
// becomes 2.
TEST_F(TrackShow, TriggerLanesComeFromTheSettingsAndAShortOneIsSkipped) {
    write_settings(
        "[tracking]\nenabled = true\n[triggers]\nnear = \"head_z 0.6 0.4 0\"\nhalf = \"head_z 0.6\"\n"
        "hand = \"hand_present 0.5 0.5 -40 7 1\"\n");
    start();
    ASSERT_TRUE(tracking().engine().present());
    const auto& lanes = tracking().engine()->lanes();
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].first, "near");
    EXPECT_EQ(lanes[1].first, "hand");
    EXPECT_EQ(lanes[1].second->dwell_ms, 0);
    EXPECT_EQ(lanes[1].second->quantise, 2);
    EXPECT_TRUE(lanes[1].second->invert);
    EXPECT_EQ(rows().triggers_label()->text(), "near \u00B7 hand");

    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    // The dwell counts from the first frame past the threshold: a dwell of 0 fires on the next one.
    for (int i = 0; i < 2; ++i) {
        // tracker_frame() only stores the values under a new counter; the frame() after it is what
        // lets the show read them. A head_z of 0.9 lies above the lane's 0.6.
        tracker_frame({{IDX_PRESENCE, 1.0f}, {IDX_HEAD_Z, 0.9f}});
        frame();
    }
    EXPECT_EQ(status(), "TRIG: NEAR");
    EXPECT_EQ(tracking().trigger_states()[0].second, 1);
    // The read-out follows only at the next re-sync.
    EXPECT_EQ(rows().triggers_label()->text(), "near \u00B7 hand");
    rows().sync();
    EXPECT_EQ(rows().triggers_label()->text(), "near* \u00B7 hand");
}

// Follows three people from the component's raw list to the shader uniforms. Setting
// crowd_acquire_frames to 1 lets them count within the two frames run below.
TEST_F(TrackShow, TheCrowdEffectGetsThreePeoplePlacedOnTheDeck) {
    write_settings("[tracking]\nenabled = true\ncrowd_spike = true\ncrowd_acquire_frames = 1\n");
    start();
    show->effects().set_effect(effect_index("Crowd"));
    fake->tracking_started.emit(TRACKING_MODE_CROWD);
    // The list starts with the number of people, followed by four values each, so three people
    // make 13 floats. The first two values are x and y, and the third comes out unchanged as the
    // third value of the packed point.
    fake->crowd_raw = std::vector<float>{3, 0.2f, 0.2f, 0.1f, 0.9f, 0.5f, 0.5f, 0.2f, 0.9f, 0.8f, 0.7f, 0.1f, 0.9f};
    tracker_frame({});
    frame();
    frame();
    auto n = stage.material_.uniform("crowd_n");
    ASSERT_TRUE(n);
    EXPECT_EQ(std::get<int>(*n), 6) << "every slot counts; absent ones weigh 0";
    auto packed = stage.material_.uniform("crowd");
    ASSERT_TRUE(packed);
    const auto& v = std::get<std::vector<float>>(*packed);
    // The uniform has a fixed size of 8 points with 4 floats each, whatever the slot count of 6:
    // x, y, the raw third value and a weight at offset 3.
    ASSERT_EQ(v.size(), 32u);
    // Slot order is the tracker's; find each person by x. y is mirrored about the middle: 0.2 -> 0.8.
    auto point_at_x = [&](float x) -> int {
        // A point matches only when its x is near and its weight is exactly 1, so the values of an
        // absent slot can't be taken for a person.
        for (int i = 0; i < 8; ++i)
            if (std::fabs(v[static_cast<std::size_t>(i * 4)] - x) < 1e-3 && v[static_cast<std::size_t>(i * 4 + 3)] == 1.0f)
                return i;
        return -1;
    };
    const int a = point_at_x(0.2f), b = point_at_x(0.5f), c = point_at_x(0.8f);
    // point_at_x() gives -1 when nobody is found, which would turn into a huge index below; the
    // ASSERTs end the test before that.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_NEAR(v[static_cast<std::size_t>(a * 4 + 1)], 0.8f, 1e-3);
    EXPECT_NEAR(v[static_cast<std::size_t>(a * 4 + 2)], 0.1f, 1e-3);
    EXPECT_NEAR(v[static_cast<std::size_t>(b * 4 + 1)], 0.5f, 1e-3);
    EXPECT_NEAR(v[static_cast<std::size_t>(c * 4 + 1)], 0.3f, 1e-3);
    float weights = 0;
    for (int i = 0; i < 8; ++i) weights += v[static_cast<std::size_t>(i * 4 + 3)];
    // Three points were found with weight 1, so a sum of exactly 3 shows that the other five weigh
    // 0.
    EXPECT_EQ(weights, 3.0f);
    auto aspect = stage.material_.uniform("aspect");
    ASSERT_TRUE(aspect);
    EXPECT_NEAR(std::get<float>(*aspect), 1920.0f / 1080.0f, 1e-4);
    EXPECT_EQ(tracking().head_readout().substr(0, 7), "CROWD 3");
}

// A presence of 0.2 is too low for a head, while the hand is present, so one point is left. The
// hand's y of 0.6 arrives as 0.6; it is not mirrored as the crowd's raw y is.
TEST_F(TrackShow, LandmarkModeGivesTheHandAloneWhenNoHeadIsSeen) {
    write_settings("[tracking]\nenabled = true\n");
    start();
    show->effects().set_effect(effect_index("HUD"));
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    tracker_frame({{IDX_PRESENCE, 0.2f}, {IDX_HAND_PRESENT, 1.0f}, {IDX_HAND_X, 0.3f}, {IDX_HAND_Y, 0.6f}});
    frame();
    EXPECT_EQ(std::get<int>(*stage.material_.uniform("crowd_n")), 1);
    const auto v = std::get<std::vector<float>>(*stage.material_.uniform("crowd"));
    // The first four values are the hand's point, with weight 1. The fifth is the x of the next
    // point and must be 0.
    EXPECT_EQ((std::vector<float>(v.begin(), v.begin() + 5)), (std::vector<float>{0.3f, 0.6f, 0.12f, 1.0f, 0.0f}));
    EXPECT_EQ(tracking().head_readout(), "0.00 \u00B7 0.00 \u00B7 0.00 (NO SUBJECT)");
}

TEST_F(TrackShow, TheRowsReachTheRunningTrackerAndTheMatrixReadsIt) {
    write_settings("[tracking]\nenabled = true\n");
    start();
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    tracker_frame({{IDX_PRESENCE, 1.0f}, {IDX_HEAD_Z, 0.7f}, {IDX_HAND_PRESENT, 1.0f}, {IDX_HAND_Y, 0.25f}});
    frame();
    const ModInputs in = show->modulation().read_sources();
    // TRACK is the head's z as it came. HAND grows as y falls: 1 - 0.25 = 0.75.
    EXPECT_NEAR(in[ModSource::TRACK], 0.7, 1e-6);
    EXPECT_NEAR(in[ModSource::HAND], 0.75, 1e-6);

    rows().zoom_slider()->step(+1);
    // rfind() with position 0 tests for a prefix, so the check doesn't depend on the slider's step
    // size.
    EXPECT_EQ(fake->calls.back().rfind("setZoom ", 0), 0u);
    // The camera's answer decides, not the press: after a refusal the button still reads OFF, and
    // the same press works once the answer is yes.
    fake->ae_lock_answer = false;
    rows().ae_button()->pressed.emit();
    EXPECT_EQ(status(), "AE LOCK REFUSED BY CAMERA");
    EXPECT_EQ(rows().ae_button()->text(), "AE LOCK: OFF");
    fake->ae_lock_answer = true;
    rows().ae_button()->pressed.emit();
    EXPECT_EQ(status(), "AE/AWB LOCKED");
    EXPECT_EQ(rows().ae_button()->text(), "AE LOCK: ON");
    rows().rebaseline_button()->pressed.emit();
    EXPECT_EQ(fake->calls.back(), "rebaseline");
    EXPECT_EQ(status(), "TRACK: REBASELINE");
    rows().viewer_button()->pressed.emit();
    EXPECT_EQ(fake->calls.back(), "setViewer 1");
    EXPECT_TRUE(tracking().viewer()->is_open());
    EXPECT_EQ(rows().viewer_button()->text(), "TRACKER VIEW: ON");
    rows().per_slot_button()->pressed.emit();
    EXPECT_EQ(status(), "PER-SLOT OSC: ON (24 addresses)");

    // Off: the matrix's tracker sources read 0 again.
    press(rows().tracking_button());
    // The fake still holds the frame with a head_z of 0.7 and no frame() has run since the press,
    // so the 0 comes from tracking being off, not from new values.
    EXPECT_EQ(show->modulation().read_sources()[ModSource::TRACK], 0.0);
}

// The head reaches the matrix from a presence of one half up; below it the subject is not there.
TEST_F(TrackShow, TheMatrixReadsTheHeadFromHalfPresence) {
    write_settings("[tracking]\nenabled = true\n");
    start();
    fake->tracking_started.emit(TRACKING_MODE_LANDMARK);
    // The z stays at 0.7 throughout, so the presence alone decides. The order also matters: after
    // 0.49 has closed the gate, 1.0 must open it again.
    for (auto [presence, track] : std::vector<std::pair<float, double>>{{0.5f, 0.7}, {0.49f, 0.0}, {1.0f, 0.7}}) {
        SCOPED_TRACE(presence);
        tracker_frame({{IDX_PRESENCE, presence}, {IDX_HEAD_Z, 0.7f}});
        frame();
        EXPECT_NEAR(show->modulation().read_sources()[ModSource::TRACK], track, 1e-6);
    }
}

// A press adds 2, and a count that would pass 8 becomes 2: from 6 the presses give 8, 2, 4, 6, and
// from 1 they give 3, 5, 7 and then 2, because 9 is too many. A stored odd count is thus used as
// it is until the first wrap.
TEST_F(TrackShow, CrowdSlotsStepByTwoAndWrapFromTheStoredCount) {
    for (auto [stored, want] : std::vector<std::pair<int, std::vector<int>>>{{6, {8, 2, 4, 6}}, {1, {3, 5, 7, 2}}}) {
        test::TrackingShowCase s;
        s.write_settings("[tracking]\ncrowd_slots = " + std::to_string(stored) + "\n");
        s.start();
        EXPECT_EQ(s.rows().slots_button()->text(), "CROWD SLOTS: " + std::to_string(stored));
        EXPECT_EQ(s.tracking().engine()->crowd.slot_count(), stored);
        for (int w : want) {
            press(s.rows().slots_button());
            EXPECT_EQ(s.tracking().engine()->crowd.slot_count(), w);
            EXPECT_EQ(s.status(), "CROWD SLOTS: " + std::to_string(w) + " (identities reset)");
        }
    }
}

// With camera_via_camerax set, choosing the camera as the deck's source starts the component in
// its camera mode, although tracking itself is off. When the component refuses, the deck falls
// back to its own camera engine, so a picture is still to be had.
TEST_F(TrackShow, TheDecksCameraThroughTheTrackerAndItsRefusal) {
    write_settings("[tracking]\ncamera_via_camerax = true\n");
    start();
    show->deck_source().set_source(ClipSource::CAMERA);
    EXPECT_EQ(fake->calls.back(), "start camera rear");
    EXPECT_FALSE(camera.running);
    EXPECT_TRUE(show->deck_source().cam_via_tracking());
    // The camera source waits for the tracker's report, then shows its picture.
    EXPECT_FALSE(tracking().camera_source()->is_running());
    fake->tracking_started.emit(TRACKING_MODE_CAMERA);
    EXPECT_TRUE(tracking().camera_source()->is_running());
    EXPECT_EQ(tracking().head_readout(), "CAMERA ONLY");
    // Back to clips: the tracker lets the lens go, since tracking itself is off.
    show->deck_source().set_source(ClipSource::VIDEO);
    EXPECT_EQ(fake->calls.back(), "stop");
    fake->tracking_stopped.emit();

    // The scripted answer is changed only after the first round trip, so the same show meets both
    // outcomes.
    fake->start_answer = "no-camera";
    show->deck_source().set_source(ClipSource::CAMERA);
    EXPECT_EQ(status(), "CAMERA-X: NO-CAMERA");
    EXPECT_TRUE(camera.running);
    EXPECT_FALSE(show->deck_source().cam_via_tracking());
}

}  // namespace
}  // namespace vxr

namespace vxr {
namespace {

// The replay stand-in, whose reports come through the main queue a frame later, as a component's do.
struct ReplayShow : test::TrackingShow {
    // Replaces the factory set by the base constructor. It runs only when the show asks for a
    // component, so a test can still write the recording into dir before start(). The scripted
    // fake stays unused here, and the component shares the fixture's queue and clock, which
    // frame() drives.
    ReplayShow() {
        env.make_component = [this](TrackingStandIn) {
            return make_desktop_tracking(TrackingStandIn::REPLAY, queue, clock, dir.path());
        };
    }
};

TEST_F(ReplayShow, TheReplayTakesTheDecksLensAndGivesItBack) {
    // The stream is a temporary, closed at the end of this statement, so the recording is complete
    // on disk before the show starts. The 0.5, 0.5 and 0.4 in this line are what the read-out
    // shows further down.
    std::ofstream(dir.path() / REPLAY_FILE) << "0|F|1|0|1|0|0|0.5|0.5|0.4|0.1\n";
    write_settings("[deck]\nsource = 2\n");
    start();
    press(rows().tracking_button());
    EXPECT_EQ(status(), "TRACKING ON \u2014 HANDING THE LENS OVER");
    EXPECT_FALSE(camera.running);
    // The started report waits in the main queue, so the status changes only when this frame()
    // drains it. The stop below needs a frame for the same reason.
    frame();
    EXPECT_EQ(status(), "TRACKING ON \u2014 CAMERA NOW VIA TRACKING");
    EXPECT_TRUE(show->deck_source().cam_via_tracking());
    frame();
    EXPECT_EQ(tracking().head_readout(), "0.50 \u00B7 0.50 \u00B7 0.40 ");
    press(rows().tracking_button());
    frame();
    EXPECT_EQ(status(), "CAMERA: TRACKING RELEASED THE LENS");
    EXPECT_TRUE(camera.running);
    EXPECT_EQ(stage.in, camera.tex);
}

// The start is accepted first, so the deck gives up its camera; the missing file is reported
// through the queue one frame later. The lens must then go back by the failure path, since no stop
// was ever asked for.
TEST_F(ReplayShow, AMissingRecordingFailsTheStartWithItsReasonAndGivesTheLensBack) {
    write_settings("[deck]\nsource = 2\n");
    start();
    press(rows().tracking_button());
    EXPECT_FALSE(camera.running);
    frame();
    EXPECT_EQ(status(), "TRACKING: REPLAY FILE MISSING");
    EXPECT_EQ(rows().tracking_button()->text(), "TRACKING: OFF");
    EXPECT_TRUE(camera.running) << "the camera engine has the lens again";
}

}  // namespace
}  // namespace vxr

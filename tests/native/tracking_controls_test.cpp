/*
 * Checks how zoom, exposure, torch and exposure lock requests become writes to a camera's
 * controls. The pure conversions between exposure index and control value come first, then
 * TrackingCameraControls against a recording camera, then the same path through LiveTracking.
 * Settings may arrive before there is a camera: they are held and written when one is attached.
 * The camera's list of writes shows both the values and their order, and the captured log shows
 * what was reported as unsupported.
 */
#include "native/tracking_controls.h"

#include <cmath>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "native/tracking_live.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// A camera with the controls it is given and no pictures; it records every control write.
class ControlFeed final : public CameraFeed {
public:
    // The parameter hides the member of the same name, so the move takes from the parameter.
    explicit ControlFeed(MainQueue& queue, std::map<CameraControl, CameraControlRange> controls = {})
        : CameraFeed(queue), controls(std::move(controls)) {}
    std::string name() const override { return "control feed"; }
    const std::vector<CameraFormat>& formats() const override { return _formats; }
    bool select_format(int) override { return false; }
    bool set_active(bool on) override {
        _on = on;
        return true;
    }
    bool is_active() const override { return _on; }
    // An absent control answers no range, which is how the code under test learns that the camera
    // lacks it.
    std::optional<CameraControlRange> control_range(CameraControl c) const override {
        const auto it = controls.find(c);
        if (it == controls.end()) return std::nullopt;
        return it->second;
    }
    // The check comes first because indexing the map would otherwise add the control. The value is
    // stored without a range check, so a wrong value shows in writes, and the next control_range
    // reports it as the current one.
    bool set_control(CameraControl c, int value) override {
        if (!controls.count(c)) return false;
        writes.emplace_back(c, value);
        controls[c].value = value;
        return true;
    }

    std::map<CameraControl, CameraControlRange> controls;
    std::vector<std::pair<CameraControl, int>> writes;

private:
    std::vector<CameraFormat> _formats;
    bool _on = false;
};

using Writes = std::vector<std::pair<CameraControl, int>>;

// The four numbers are lowest, highest, step and current value. There is no torch, so turning it
// on would be reported as unsupported.
const std::map<CameraControl, CameraControlRange> ALL_CONTROLS = {
    {CameraControl::ZOOM, {100, 500, 1, 100}},
    {CameraControl::EXPOSURE_BIAS, {-2000, 2000, 500, 0}},
    {CameraControl::EXPOSURE_AUTO, {0, 3, 1, 3}},
};

// The index counts steps away from 0 EV. Integer controls are read in thousandths of an EV, while
// menu controls take their EV from a list of entries.
TEST(ExposureIndex, ControlsBecomeEvPerIndex) {
    struct Case {
        const char* what;
        ExposureBiasControl control;
        std::optional<ExposureIndexRange> range;
        int ask;                   // exposure index asked for
        std::optional<int> value;  // the control value that sets it
    };
    // In the first case a step of 500 is 0.5 EV, the current 1000 is index 2, and index -1 sets
    // -500. Ends round towards zero: -3000 by steps of 333 gives -9, which sets -2997. In the
    // offset menu 0 EV sits at control value 4, so index 1 sets 5, and the step is the average,
    // 2666 / 4 / 1000 = 0.6665. With no 0 EV entry, -500 and 500 are equally near and the first is
    // taken as index 0.
    const Case cases[] = {
        {"integer, half EV steps", {-2000, 2000, 500, 1000, {}}, ExposureIndexRange{2, -4, 4, 0.5}, -1, -500},
        {"integer, index clamped", {-2000, 2000, 500, 0, {}}, ExposureIndexRange{0, -4, 4, 0.5}, 9, 2000},
        {"integer, value between steps", {-3000, 3000, 333, 700, {}}, ExposureIndexRange{2, -9, 9, 0.333}, -9,
         -2997},
        {"integer, uneven ends", {-1900, 2100, 1000, 0, {}}, ExposureIndexRange{0, -1, 2, 1.0}, 2, 2000},
        {"integer, step 0 read as 1", {-3, 3, 0, 2, {}}, ExposureIndexRange{2, -3, 3, 0.001}, 1, 1},
        {"integer, one setting", {0, 0, 1, 0, {}}, ExposureIndexRange{0, 0, 0, 0.001}, 5, 0},
        {"integer, no whole step inside", {100, 200, 500, 150, {}}, std::nullopt, 0, std::nullopt},
        {"integer, reversed range", {5, -5, 1, 0, {}}, std::nullopt, 0, std::nullopt},
        {"menu, 0 EV in the middle", {0, 4, 1, 3, {-2000, -1000, 0, 1000, 2000}}, ExposureIndexRange{1, -2, 2, 1.0},
         -2, 0},
        {"menu, offset indices", {2, 6, 1, 2, {-1333, -667, 0, 667, 1333}}, ExposureIndexRange{-2, -2, 2, 0.6665}, 1,
         5},
        {"menu, no 0 EV entry", {0, 3, 1, 0, {-1500, -500, 500, 1500}}, ExposureIndexRange{-1, -1, 2, 1.0}, 0, 1},
        {"menu, wrong length", {0, 4, 1, 0, {-1000, 0, 1000}}, std::nullopt, 0, std::nullopt},
        {"menu, not rising", {0, 2, 1, 0, {1000, 0, -1000}}, std::nullopt, 0, std::nullopt},
        {"menu, one entry", {0, 0, 1, 0, {0}}, std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = exposure_index_range(c.control);
        // An assert, since the fields of the expected range are read below and need it to be
        // present.
        ASSERT_EQ(r.has_value(), c.range.has_value()) << c.what;
        if (r) {
            EXPECT_EQ(r->index, c.range->index) << c.what;
            EXPECT_EQ(r->min, c.range->min) << c.what;
            EXPECT_EQ(r->max, c.range->max) << c.what;
            EXPECT_DOUBLE_EQ(r->step_ev, c.range->step_ev) << c.what;
        }
        // Checked without a range as well: then no control value may come back.
        EXPECT_EQ(exposure_control_value(c.control, c.ask), c.value) << c.what;
    }
    // The order is current index, lowest, highest, EV per step.
    EXPECT_EQ(exposure_range_text({-1, -4, 4, 0.5}), "-1|-4|4|0.5");
}

TEST(TrackingCameraControls, ValuesSetBeforeTheCameraOpensAreAppliedWhenItDoes) {
    MainQueue queue;
    LogCapture log;
    TrackingCameraControls controls;
    // Lands on 300 below, the middle of the control's 100 to 500.
    controls.set_zoom(5.5);
    controls.set_exposure(-2);
    controls.set_torch(false);
    // False says only that no camera took it; the wish is kept and written as 1 on attach.
    EXPECT_FALSE(controls.set_ae_lock(true));  // nothing to apply it to yet
    controls.set_zoom(std::nan(""));          // ignored: the 5.5 stays
    EXPECT_FALSE(controls.exposure_range().has_value());
    EXPECT_EQ(log.text(), "");  // no camera, so nothing is known to be missing

    ControlFeed full(queue, ALL_CONTROLS);
    controls.attach(&full);
    // The exposure index -2 becomes -1000 at 500 per step. Torch was asked for as off, so its
    // absence is not logged.
    EXPECT_EQ(full.writes, (Writes{{CameraControl::ZOOM, 300},
                                   {CameraControl::EXPOSURE_BIAS, -1000},
                                   {CameraControl::EXPOSURE_AUTO, 1}}));
    EXPECT_EQ(log.text(), "");
    ASSERT_TRUE(controls.exposure_range().has_value());
    // The range is read after the write, so its current index is already -2.
    EXPECT_EQ(exposure_range_text(*controls.exposure_range()), "-2|-4|4|0.5");

    // While attached, a value goes straight to the camera.
    full.writes.clear();
    controls.set_exposure(1);
    EXPECT_TRUE(controls.set_ae_lock(false));
    // Releasing the lock writes 3 and setting it writes 1.
    EXPECT_EQ(full.writes, (Writes{{CameraControl::EXPOSURE_BIAS, 500}, {CameraControl::EXPOSURE_AUTO, 3}}));
    controls.attach(nullptr);

    // A camera without the controls: each one asked for is reported once, torch only when on.
    ControlFeed bare(queue);
    controls.set_torch(true);
    // The earlier zoom, exposure and lock wishes outlive the detach, so attaching reports those
    // and the torch at once. The three calls after it repeat requests already reported and must
    // add no line.
    controls.attach(&bare);
    controls.set_zoom(2.0);
    controls.set_torch(true);
    EXPECT_FALSE(controls.set_ae_lock(true));
    const std::string once = "[track] zoom: not supported by this camera\n"
                             "[track] exposure: not supported by this camera\n"
                             "[track] torch: not supported by this camera\n"
                             "[track] exposure lock: not supported by this camera\n";
    EXPECT_EQ(log.text(), once);
    // The next camera is asked afresh.
    controls.attach(nullptr);
    // The same camera is used again: detaching, not a different device, is what clears the memory
    // of reported controls.
    controls.attach(&bare);
    EXPECT_EQ(log.text(), once + once);
}

TEST(TrackingCameraControls, AnIntegerMenuExposureIsIndexedFromItsMenuValues) {
    MainQueue queue;
    ControlFeed menu_cam(queue, {{CameraControl::EXPOSURE_BIAS, {0, 4, 1, 2}}});
    TrackingCameraControls controls;
    controls.set_exposure(-1);
    // The entry for 0 EV is at position 2, so index -1 writes control value 1, the entry of -1000.
    controls.attach(&menu_cam, {-2000, -1000, 0, 1000, 2000});
    EXPECT_EQ(menu_cam.writes, (Writes{{CameraControl::EXPOSURE_BIAS, 1}}));
    EXPECT_EQ(exposure_range_text(*controls.exposure_range()), "-1|-2|2|1");
    // The menu belongs to the camera it came with: opened without one, the control reads as an integer
    // one and index -1 is clamped to its lowest setting.
    controls.attach(nullptr);
    controls.attach(&menu_cam);
    EXPECT_EQ(menu_cam.writes.back(), std::make_pair(CameraControl::EXPOSURE_BIAS, 0));
    EXPECT_EQ(exposure_range_text(*controls.exposure_range()), "0|0|4|0.001");
    // No device to ask: no menu.
    EXPECT_TRUE(v4l2_exposure_bias_menu("/nonexistent/video0").empty());
}

TEST(LiveTracking, CameraSettingsPushedBeforeTheStartReachTheCamera) {
    FakeClock clock;
    MainQueue queue;
    ControlFeed* feed = nullptr;
    // The raw pointer is taken before ownership passes to the tracking, so the test can read the
    // writes while the camera lives.
    LiveTracking live(queue, clock, [&](const std::string&, std::string&) {
        auto f = std::make_unique<ControlFeed>(queue, ALL_CONTROLS);
        feed = f.get();
        return std::unique_ptr<CameraFeed>(std::move(f));
    });
    std::vector<std::string> menu_asked;
    live.set_exposure_menu_reader([&](const std::string& lens) {
        menu_asked.push_back(lens);
        return std::vector<std::int64_t>{};  // an integer control, as the feed's range says
    });
    LogCapture log;
    live.setZoom(10.0);
    live.setExposure(3);
    live.setTorch(false);
    // The same rule as for the bare controls: false before the start, yet the lock is among the
    // writes once the camera opens.
    EXPECT_EQ(std::get<bool>(live.setAeLock(true)), false);
    EXPECT_FALSE(live.getExposureRange().has_value());
    ASSERT_EQ(live.start("landmark", "rear"), "ok");
    ASSERT_NE(feed, nullptr);
    // The menu is asked for once, with the lens name given to start.
    EXPECT_EQ(menu_asked, std::vector<std::string>{"rear"});
    // Zoom 10.0 reaches the top of the range, 500, and exposure index 3 is 3 * 500 = 1500.
    EXPECT_EQ(feed->writes, (Writes{{CameraControl::ZOOM, 500},
                                    {CameraControl::EXPOSURE_BIAS, 1500},
                                    {CameraControl::EXPOSURE_AUTO, 1}}));
    EXPECT_EQ(live.getExposureRange(), std::optional<std::string>("3|-4|4|0.5"));
    EXPECT_EQ(std::get<bool>(live.setAeLock(false)), true);
    EXPECT_FALSE(log.contains("not supported"));
    live.stop();
    // Drained while the tracking still exists, so that work left in the queue does not outlive
    // what it refers to.
    queue.drain();
}

}  // namespace
}  // namespace vxr

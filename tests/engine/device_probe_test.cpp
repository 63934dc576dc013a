/*
 * Drives AndroidProbe against two bridges: SysProbeBridge, which reads thermal-zone files from a
 * temporary directory, and FakeBridge, whose answers the tests set. Thermal values reach the probe
 * through poll_thermal() and lens data through ask_camera(); the getters then report what was
 * stored. Both paths can close: a failed thermal read ends polling, and ask_camera() takes its
 * answer once. The tests therefore change the bridge after a path has closed and check that the
 * stored values stay.
 */
#include "engine/device_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// A bridge answering from its fields.
struct FakeBridge final : ProbeBridge {
    bool power = true;
    std::optional<int> status = 2;
    bool forecast = true;
    std::optional<double> headroom = 0.6;
    LensService service = LensService::OK;
    // Unset by default, so a bridge whose service is OK still has no list to give, which is the
    // "no camera list" case.
    std::optional<std::vector<std::string>> ids;
    std::map<std::string, LensFacts> lenses;
    // Tells a poll that was skipped from one that read the same status again.
    int status_reads = 0;

    bool present() const override { return true; }
    bool has_power_service() override { return power; }
    std::optional<int> current_thermal_status() override { ++status_reads; return status; }
    bool has_headroom_forecast() override { return forecast; }
    std::optional<double> thermal_headroom(int) override { return headroom; }
    LensService lens_service() override { return service; }
    std::optional<std::vector<std::string>> camera_ids() override { return ids; }
    // An id can be in camera_ids() and have no entry here; the probe then leaves it out of both
    // its choice and its note.
    std::optional<LensFacts> lens_facts(const std::string& id) override {
        auto it = lenses.find(id);
        if (it == lenses.end()) return std::nullopt;
        return it->second;
    }
    std::string model_name() override { return "Test Phone"; }
};

// The critical trip stays at 100 °C, so the temperature alone sets the margin: 70000 leaves 30 °C
// and is expected to give status 1.
void write_zone(const test::TempDir& sys, int milli_c) {
    sys.write("thermal_zone0/temp", std::to_string(milli_c) + "\n");
    sys.write("thermal_zone0/trip_point_0_type", "critical\n");
    sys.write("thermal_zone0/trip_point_0_temp", "100000\n");
}

TEST(AndroidProbe, ThermalStatusFromTheKernelsZonesUntilAReadFails) {
    test::TempDir sys;
    write_zone(sys, 85000);  // 15 °C below critical: severe
    AndroidProbe probe(std::make_unique<SysProbeBridge>(sys.path(), sys / "no_product_name"));
    ASSERT_TRUE(probe.available());
    // Before the first poll the status is -1 and the headroom NaN; constructing the probe fills in
    // neither.
    EXPECT_EQ(probe.thermal_status(), -1);
    EXPECT_TRUE(std::isnan(probe.thermal_headroom()));
    probe.poll_thermal();
    EXPECT_EQ(probe.thermal_status(), 3);
    EXPECT_DOUBLE_EQ(probe.thermal_headroom(), 1.0);

    write_zone(sys, 70000);
    probe.poll_thermal();
    EXPECT_EQ(probe.thermal_status(), 1);

    // A broken sensor: the fields keep their values and polling stays off, even once it reads again.
    sys.write("thermal_zone0/temp", "garbage\n");
    probe.poll_thermal();
    EXPECT_TRUE(probe.thermal_broken());
    // 99 °C is hotter than the 85 °C that gave status 3, so a status still at 1 shows that this
    // poll took nothing.
    write_zone(sys, 99000);
    probe.poll_thermal();
    EXPECT_EQ(probe.thermal_status(), 1);

    // No thermal zones at all (a container): off at the first poll, nothing read.
    AndroidProbe bare(std::make_unique<SysProbeBridge>(sys / "missing", sys / "no_product_name"));
    bare.poll_thermal();
    EXPECT_EQ(bare.thermal_status(), -1);
    EXPECT_TRUE(bare.thermal_broken());
    // The desktop knows no lens.
    bare.ask_camera();
    EXPECT_EQ(bare.camera_note(), "no camera service");
    EXPECT_EQ(bare.focal_per_width(), 0.0);
}

TEST(AndroidProbe, HeadroomIsReadOnlyWhereForecastAndItsFailureStopsPolling) {
    auto b = std::make_unique<FakeBridge>();
    // Taken before the move: the probe owns the bridge from then on, and this pointer is valid
    // only while the probe lives.
    FakeBridge* bridge = b.get();
    bridge->forecast = false;
    AndroidProbe probe(std::move(b));
    // The fake would answer 0.6, but without a forecast the value is not taken, and its absence
    // does not count as a failure.
    probe.poll_thermal();
    EXPECT_EQ(probe.thermal_status(), 2);
    EXPECT_TRUE(std::isnan(probe.thermal_headroom()));
    EXPECT_FALSE(probe.thermal_broken());

    bridge->forecast = true;
    probe.poll_thermal();
    EXPECT_DOUBLE_EQ(probe.thermal_headroom(), 0.6);
    bridge->headroom.reset();
    bridge->status = 4;
    probe.poll_thermal();  // the status is taken, then the forecast fails: off from now on
    EXPECT_EQ(probe.thermal_status(), 4);
    EXPECT_TRUE(probe.thermal_broken());
    bridge->headroom = 0.9;
    probe.poll_thermal();
    // Four polls, three reads: the last one stopped before asking for the status, so the new 0.9
    // was not picked up either.
    EXPECT_EQ(bridge->status_reads, 3);
    EXPECT_DOUBLE_EQ(probe.thermal_headroom(), 0.6);

    // A null bridge is accepted: polling and asking change nothing, and the model name falls back
    // to "linux".
    AndroidProbe absent(nullptr);
    EXPECT_FALSE(absent.available());
    absent.poll_thermal();
    absent.ask_camera();
    EXPECT_EQ(absent.camera_note(), "not asked");
    EXPECT_EQ(absent.model_name(), "linux");
}

TEST(AndroidProbe, AskCameraChoosesTheBackLensAndItsRatio) {
    // The first field is the facing, where "1" means back; it is easily confused with the camera
    // ids, which are the map keys below.
    const LensFacts wide{"1", {4.3, 6.9}, "6.4x4.8"};
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::map<std::string, LensFacts> lenses;
        std::string prefer;
        double focal;
        std::string note;
    };
    // The ratio is the first focal length over the sensor's longer side: 4.3 / 6.4 = 0.671875,
    // noted as 0.672. An expected 0.0 means no lens was accepted, be it for missing data or a
    // ratio such as 1.9 / 6.4 = 0.297.
    const std::vector<Case> cases = {
        {"the first back camera", {"0", "1", "2"}, {{"0", wide}, {"1", {"0", {3.0}, "4x3"}}, {"2", {"1", {5.6}, "6.4x4.8"}}},
         "", 4.3 / 6.4, "camera 0 of [0:1 1:0 2:1]: focal [4.3, 6.9] mm, sensor 6.4x4.8 mm -> 0.672 x the frame's long side"},
        {"the preferred back camera", {"0", "2"}, {{"0", wide}, {"2", {"1", {5.6}, "6.4x4.8"}}},
         "2", 5.6 / 6.4, "camera 2 of [0:1 2:1]: focal [5.6] mm, sensor 6.4x4.8 mm -> 0.875 x the frame's long side"},
        {"a ratio out of range", {"0"}, {{"0", {"1", {1.9}, "6.4x4.8"}}}, "", 0.0,
         "camera 0 of [0:1]: focal [1.9] mm, sensor 6.4x4.8 mm — ratio 0.297 out of range, not used"},
        {"no back camera; facings missing or not numbers", {"0", "1", "3"}, {{"0", {"0", {4.0}, "5x4"}}, {"1", {std::nullopt, {}, ""}}, {"3", {"front", {}, ""}}},
         "", 0.0, "no back camera among [0:0 1:-1 3:-1]"},
        {"an id without characteristics is skipped", {"9", "0"}, {{"0", wide}}, "", 4.3 / 6.4,
         "camera 0 of [0:1]: focal [4.3, 6.9] mm, sensor 6.4x4.8 mm -> 0.672 x the frame's long side"},
        {"no focal length", {"0"}, {{"0", {"1", {}, "6.4x4.8"}}}, "", 0.0,
         "camera 0: focal lengths [], sensor '6.4x4.8' — not usable"},
        {"a sensor size that does not read", {"0"}, {{"0", {"1", {4.3}, "unknown"}}}, "", 0.0,
         "camera 0: focal lengths [4.3], sensor 'unknown' — not usable"},
    };
    for (const auto& c : cases) {
        auto b = std::make_unique<FakeBridge>();
        b->ids = c.ids;
        b->lenses = c.lenses;
        // Each case needs its own probe, because a second ask_camera() on the same one would keep
        // the first note.
        AndroidProbe probe(std::move(b));
        probe.ask_camera(c.prefer);
        EXPECT_NEAR(probe.focal_per_width(), c.focal, 1e-9) << c.name;
        EXPECT_EQ(probe.camera_note(), c.note) << c.name;
    }
}

TEST(AndroidProbe, AskCameraFailureNotesAndOncePerRun) {
    const std::vector<std::pair<LensService, std::string>> services = {
        {LensService::NO_CONTEXT, "no Android context"},
        {LensService::NO_CAMERA_SERVICE, "no camera service"},
        {LensService::NO_CHARACTERISTICS_CLASS, "no CameraCharacteristics class"},
        {LensService::NO_CHARACTERISTIC_KEYS, "no characteristic keys"},
        {LensService::OK, "no camera list"},
    };
    for (const auto& [service, note] : services) {
        auto b = std::make_unique<FakeBridge>();
        FakeBridge* bridge = b.get();
        b->service = service;
        AndroidProbe probe(std::move(b));
        probe.ask_camera();
        EXPECT_EQ(probe.camera_note(), note);
        // Asked once per run: a second call finds nothing new even when the system could answer now.
        bridge->service = LensService::OK;
        bridge->ids = std::vector<std::string>{"0"};
        bridge->lenses["0"] = {"1", {4.3}, "6.4x4.8"};
        probe.ask_camera();
        EXPECT_EQ(probe.camera_note(), note);
        EXPECT_EQ(probe.model_name(), "Test Phone");
    }
}

}  // namespace
}  // namespace vxr

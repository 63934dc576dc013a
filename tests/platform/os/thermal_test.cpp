/*
 * Checks how a temperature becomes a status from 0 to 6 and how one zone is chosen among several.
 * The status depends on the distance to a zone's critical or hot point, not on the temperature
 * itself. A folder laid out like the kernel's thermal tree, with values in thousandths of a
 * degree, takes the place of the real one.
 */
#include "platform/os/thermal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

TEST(Thermal, StatusByDistanceBelowTheCriticalPoint) {
    struct Case {
        double temp, critical;
        int status;
    };
    // The steps lie 35, 25, 15, 10, 5 and 0 degrees below the critical point, bounds included: 65
    // of 100 is 35 below and gives 1, 64.9 still gives 0. 70 of 80 is 10 below and gives 4.
    const std::vector<Case> cases = {
        {40, 100, 0}, {64.9, 100, 0}, {65, 100, 1}, {75, 100, 2}, {85, 100, 3},
        {90, 100, 4}, {95, 100, 5},   {100, 100, 6}, {130, 100, 6}, {70, 80, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thermal_status_for(c.temp, c.critical), c.status) << c.temp << " of " << c.critical;
}

TEST(Thermal, TheHottestReadableZoneDecides) {
    test::TempDir sys;
    // cpu: 88 °C against a critical point of 105 -> within 17 °C -> 2.
    sys.write("thermal_zone0/temp", "88000\n");
    // The passive point must not be used: 88 is only 7 below 95, which would give 4 and not 2.
    sys.write("thermal_zone0/trip_point_0_type", "passive\n");
    sys.write("thermal_zone0/trip_point_0_temp", "95000\n");
    sys.write("thermal_zone0/trip_point_1_type", "critical\n");
    sys.write("thermal_zone0/trip_point_1_temp", "105000\n");
    // battery: 50 °C against its hot point of 60 -> 4, the hottest by status though cooler by degrees.
    sys.write("thermal_zone1/temp", "50000\n");
    sys.write("thermal_zone1/trip_point_0_type", "hot\n");
    sys.write("thermal_zone1/trip_point_0_temp", "60000\n");
    sys.write("thermal_zone2/temp", "garbage\n");       // a broken sensor
    sys.write("thermal_zone3/temp", "-273000\n");       // another
    sys.write("cooling_device0/cur_state", "3\n");      // not a zone
    ThermalReading r = read_thermal(sys.path());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.zone, "thermal_zone1");
    EXPECT_DOUBLE_EQ(r.temp_c, 50.0);
    // 45 is 15 below the hot point of 60, where status 3 starts. A headroom above 1 means the zone
    // is past that.
    EXPECT_DOUBLE_EQ(r.headroom, 50.0 / 45.0);
}

TEST(Thermal, NoZoneMeansUnknown) {
    test::TempDir sys;
    sys.write("thermal_zone0/temp", "");
    for (const auto& root : {sys.path(), sys.path() / "missing"}) {
        ThermalReading r = read_thermal(root);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, -1);
        // NaN is unequal even to itself, so it needs isnan and not EXPECT_EQ.
        EXPECT_TRUE(std::isnan(r.headroom));
    }
}

}  // namespace
}  // namespace vxr

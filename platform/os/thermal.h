#pragma once
// The machine's thermal status on the phone's scale, from the kernel's thermal zones.
// Does: reads every <root>/thermal_zone*/temp (millidegrees Celsius) and the zone's trip points; the status
// of the hottest zone, measured as the distance below its critical trip point (its "hot" trip, else
// DEFAULT_CRITICAL_C, when it has none):
//   status  0 NONE       more than 35 °C below
//           1 LIGHT      within 35 °C       4 CRITICAL   within 10 °C
//           2 MODERATE   within 25 °C       5 EMERGENCY  within 5 °C
//           3 SEVERE     within 15 °C       6 SHUTDOWN   at or above it
// The headroom is temperature / (critical − 15 °C): 1.0 where SEVERE begins, as the phone's forecast reads;
// here it is the present value, not a forecast. Does not: poll by itself (the caller's timer does).
// The root folder is injected, so tests build a fake tree. Any thread.
#include <filesystem>
#include <limits>
#include <string>

namespace vxr {

constexpr const char* THERMAL_ROOT = "/sys/class/thermal";
constexpr double DEFAULT_CRITICAL_C = 100.0;

struct ThermalReading {
    bool ok = false;                                          // a zone was read
    int status = -1;                                          // 0..6; -1 when not ok
    double headroom = std::numeric_limits<double>::quiet_NaN();
    double temp_c = std::numeric_limits<double>::quiet_NaN();  // the deciding zone's temperature
    std::string zone;                                          // its folder name ("thermal_zone3")
};

// The status for a temperature against a critical trip point, both in °C.
int thermal_status_for(double temp_c, double critical_c);

ThermalReading read_thermal(const std::filesystem::path& root = THERMAL_ROOT);

}  // namespace vxr

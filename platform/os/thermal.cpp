/*
 * Walks the zone folders under the root, turns each plausible temperature into a status and a
 * headroom, and returns the one worst zone. A zone passes through read_number for its temperature,
 * critical_of for its limit and thermal_status_for for its grade. Nothing is kept between calls,
 * so each reading stands alone.
 */
#include "platform/os/thermal.h"

#include <cmath>
#include <fstream>
#include <string>

namespace vxr {

namespace fs = std::filesystem;

namespace {

bool read_number(const fs::path& p, long long& out) {
    std::ifstream in(p);
    long long v = 0;
    if (!(in >> v)) return false;
    out = v;
    return true;
}

std::string read_word(const fs::path& p) {
    std::ifstream in(p);
    std::string w;
    in >> w;
    return w;
}

// The zone's critical trip point in °C: "critical", else "hot", else the default.
double critical_of(const fs::path& zone) {
    // A critical trip ends the search at once; the first hot one is only held, since a critical
    // one may follow.
    double hot = NAN;
    for (int i = 0; i < 32; ++i) {
        fs::path type = zone / ("trip_point_" + std::to_string(i) + "_type");
        std::error_code ec;
        if (!fs::exists(type, ec)) break;
        long long milli = 0;
        if (!read_number(zone / ("trip_point_" + std::to_string(i) + "_temp"), milli) || milli <= 0) continue;
        std::string t = read_word(type);
        if (t == "critical") return milli / 1000.0;
        if (t == "hot" && std::isnan(hot)) hot = milli / 1000.0;
    }
    return std::isnan(hot) ? DEFAULT_CRITICAL_C : hot;
}

}  // namespace

int thermal_status_for(double temp_c, double critical_c) {
    // At 92 °C against 100 °C the distance is 8, which fails the 5 test and passes the 10 test:
    // status 4.
    double below = critical_c - temp_c;
    if (below <= 0.0) return 6;
    if (below <= 5.0) return 5;
    if (below <= 10.0) return 4;
    if (below <= 15.0) return 3;
    if (below <= 25.0) return 2;
    if (below <= 35.0) return 1;
    return 0;
}

ThermalReading read_thermal(const fs::path& root) {
    ThermalReading best;
    std::error_code ec;
    // With the error code, a missing root or a failed step ends the walk instead of throwing, and
    // ok stays false if no zone was read.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("thermal_zone", 0) != 0) continue;
        long long milli = 0;
        // A zone that cannot be read, or reads below -40 °C or above 200 °C, is a broken sensor.
        if (!read_number(it->path() / "temp", milli) || milli < -40'000 || milli > 200'000) continue;
        double temp = milli / 1000.0;
        double critical = critical_of(it->path());
        int status = thermal_status_for(temp, critical);
        double headroom = critical > 15.0 ? temp / (critical - 15.0) : NAN;
        // Headroom only breaks ties of status. A NaN headroom compares false, so such a zone wins
        // only as the first or by a higher status.
        bool hotter = !best.ok || status > best.status ||
                      (status == best.status && headroom > best.headroom);
        if (hotter) {
            best.ok = true;
            best.status = status;
            best.headroom = headroom;
            best.temp_c = temp;
            best.zone = name;
        }
    }
    return best;
}

}  // namespace vxr

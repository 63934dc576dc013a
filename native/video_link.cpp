/*
 * Reads single values from a statistics record, with a fallback for missing keys.
 */
#include "native/video_link.h"

namespace vxr {

double link_stat(const LinkRecord& r, const std::string& key, double fallback) {
    auto it = r.find(key);
    return it == r.end() ? fallback : it->second;
}

}  // namespace vxr

namespace vxr {

long link_count(const LinkRecord& r, const std::string& key) {
    double v = link_stat(r, key);
    if (!(v >= 0.0)) return 0;  // negative or NaN
    // Positive infinity also ends here and gives the cap.
    if (v > 1e15) return 1000000000000000L;
    return static_cast<long>(v);
}

}  // namespace vxr

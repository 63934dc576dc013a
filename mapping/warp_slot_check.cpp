/*
 * Checks a slot's corners first, then its optional mesh offsets, and returns the first fault as
 * text for the log.
 */
#include "mapping/warp_slot_check.h"

#include <cmath>

#include "core/config_file.h"
#include "engine/warp_surface.h"
#include "mapping/warp_slot_file.h"

namespace vxr {
namespace {

bool sane(const std::vector<Vec2d>& points) {
    for (const Vec2d& p : points) {
        // NaN needs its own test, because it would pass the limit comparison below.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        if (std::fabs(p.x) > WarpSlotFile::MAX_FRACTION || std::fabs(p.y) > WarpSlotFile::MAX_FRACTION) return false;
    }
    return true;
}

}  // namespace

std::string warp_slot_fault(const SectionedConfigFile& cfg, const std::string& section) {
    const WarpConfigKeys keys = WarpConfigKeys::with_prefix("");
    // A value that is not a list of finite points reads as empty.
    const std::vector<Vec2d> corners = cfg.get_vec2_array(section, keys.corners);
    if (corners.size() != 4) return "corners are not four finite points";
    if (!sane(corners)) return "a corner lies far outside the output";
    if (cfg.has_key(section, keys.offsets)) {
        // The NaN default makes a present but unreadable list fail sane(); an empty default would
        // let it pass as having no offsets.
        const std::vector<Vec2d> offsets = cfg.get_vec2_array(section, keys.offsets, {{NAN, NAN}});
        if (!sane(offsets)) return "a mesh offset is not finite or lies far outside the output";
    }
    return "";
}

}  // namespace vxr

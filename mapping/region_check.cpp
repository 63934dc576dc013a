/*
 * Looks for the first value in a region section that the editor could not use and answers with a
 * sentence naming its key. Absent keys are skipped, so an empty section passes. The checks run in
 * a fixed order and stop at the first fault.
 */
#include "mapping/region_check.h"

#include <cmath>
#include <limits>

#include "core/config_file.h"
#include "mapping/region_editor.h"

namespace vxr {
namespace {

// Positions are stored as fractions of the output size; anything beyond this many output sizes, and any
// other real beyond this magnitude, cannot come from the editor and is refused.
constexpr double ABSURD = 1000.0;
// Handed to the getters as the fallback: NaN fails sane(), so a value that comes back as the
// fallback is refused instead of passing as a plausible default.
constexpr double NOT_READ = std::numeric_limits<double>::quiet_NaN();

// The limit is inclusive on both sides: 1000 and -1000 pass, 1000.5 does not.
bool sane(double v) { return std::isfinite(v) && std::fabs(v) <= ABSURD; }

}  // namespace

std::string region_section_fault(const SectionedConfigFile& f, const std::string& s) {
    for (const char* key : {"points", "warp_corners", "warp_offsets"}) {
        if (!f.has_key(s, key)) continue;
        const std::vector<Vec2d> pts = f.get_vec2_array(s, key, {{NOT_READ, NOT_READ}});
        for (Vec2d p : pts)
            if (!sane(p.x) || !sane(p.y)) return std::string(key) + " holds a point that is not finite or beyond use";
    }
    // Exactly MAX_POINTS points still pass; with the limit at 64, a section of 65 is refused.
    if (f.has_key(s, "points") && f.get_vec2_array(s, "points").size() > static_cast<std::size_t>(RegionEditor::MAX_POINTS))
        return "more than " + std::to_string(RegionEditor::MAX_POINTS) + " points";
    for (const char* key : {"content_scale", "content_offset", "content_pivot", "scale", "offset"}) {
        if (!f.has_key(s, key)) continue;
        // These keys may hold a vector or a single number, so the stored type decides which getter
        // is used.
        const ConfigValue* v = f.get(s, key);
        if (v && v->type() == ConfigType::VEC2) {
            const Vec2d p = f.get_vec2(s, key, {NOT_READ, NOT_READ});
            if (!sane(p.x) || !sane(p.y)) return std::string(key) + " is not finite or beyond use";
        } else if (!sane(f.get_real(s, key, NOT_READ))) {
            return std::string(key) + " is not finite or beyond use";
        }
    }
    for (const char* key : {"content_rotation", "angle", "geo_scale", "geo_rot"}) {
        if (f.has_key(s, key) && !sane(f.get_real(s, key, NOT_READ))) return std::string(key) + " is not finite or beyond use";
    }
    if (f.has_key(s, "warp_domain")) {
        const Rect2d r = f.get_rect(s, "warp_domain", {NOT_READ, NOT_READ, NOT_READ, NOT_READ});
        if (!sane(r.x) || !sane(r.y) || !sane(r.w) || !sane(r.h)) return "warp_domain is not finite or beyond use";
    }
    return "";
}

}  // namespace vxr

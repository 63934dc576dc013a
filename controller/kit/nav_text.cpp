/*
 * Builds the short strings for navigation bar cells; the warp and mask texts leave here at full
 * length, and only nav_value abbreviates or cuts.
 */
#include "controller/kit/nav_text.h"

#include <array>
#include <cstdio>
#include <utility>

#include "controller/kit/text_case.h"

namespace vxr {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> NAV_ABBREV = {{
    {"SEQUENTIAL", "SEQ"},
    {"MANUAL", "MAN"},
    {"KALEIDOSCOPE", "KALEIDO"},
    {"RGB SHIFT", "RGB"},
    {"FEEDBACK", "FEEDBK"},
    {"SLIT-SCAN", "SLITSCAN"},
}};

}  // namespace

std::string nav_value(std::string_view text) {
    std::string up = upper_utf8(text);
    // The whole text must match: "RGB SHIFT" becomes "RGB", but "RGB SHIFT 2" matches no entry and
    // is cut to "RGB SHIF".
    for (const auto& [word, abbrev] : NAV_ABBREV)
        if (up == word) return std::string(abbrev);
    return first_code_points(up, NAV_MAX_CHARS);
}

std::string warp_nav_text(const WarpNavState& w) {
    char buf[48];
    if (w.mesh) {
        // Three ints of at most 11 characters each plus the fixed text fit the buffer.
        std::snprintf(buf, sizeof buf, "S%d %dx%d", w.slot, w.cols, w.rows);
    } else {
        std::snprintf(buf, sizeof buf, "SLOT %d", w.slot);
    }
    return buf;
}

std::string mask_nav_text(int region_count, std::string_view editor_state) {
    if (!editor_state.empty()) return std::string(editor_state);
    if (region_count <= 0) return "POLYGON";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d MASK%s", region_count, region_count == 1 ? "" : "S");
    return buf;
}

}  // namespace vxr

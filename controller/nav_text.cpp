/*
 * Shortens a text for a cell. Upper-casing comes first, so the table lookup ignores case:
 * "Kaleidoscope" gives "KALEIDO".
 */
#include "controller/nav_text.h"

#include <array>
#include <utility>

#include "controller/text_case.h"

namespace vxr {
namespace {

// Only whole texts match: "RGB SHIFT 2" becomes "RGB SHIF". Abbreviations skip the cut, so they
// must fit NAV_MAX_CHARS themselves.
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
    for (const auto& [word, abbrev] : NAV_ABBREV)
        if (up == word) return std::string(abbrev);
    return first_code_points(up, NAV_MAX_CHARS);
}

}  // namespace vxr

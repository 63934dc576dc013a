/*
 * Trims the text and evens out its separator and sign, then takes it as a number when from_chars
 * consumes every remaining character.
 */
#include "mapping/number_entry.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vxr {

std::optional<double> parse_panel_number(std::string_view text) {
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';
    std::size_t a = t.find_first_not_of(" \t");
    std::size_t b = t.find_last_not_of(" \t");
    if (a == std::string::npos) return 0.0;
    t = t.substr(a, b - a + 1);
    // from_chars takes a leading minus but no plus, so without this "+5" would come out as 0.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, v);
    if (ec == std::errc::result_out_of_range) return std::nullopt;  // beyond a double: not finite
    if (ec != std::errc() || ptr != end) return 0.0;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace vxr

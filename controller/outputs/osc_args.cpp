/*
 * Reduces the loosely typed arguments of an OSC command to a number, an index, a lane letter or an
 * int. Where a command cannot do without its argument, the result is optional, so the caller can
 * drop the command. Both text comparisons go through one case-folding helper.
 */
#include "controller/outputs/osc_args.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxr {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so bytes of multibyte characters must match exactly.
        auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<double> osc_number(const std::vector<OscArg>& args) {
    if (args.empty()) return std::nullopt;
    const OscArg& a = args.front();
    if (const auto* i = std::get_if<std::int32_t>(&a)) return static_cast<double>(*i);
    // NaN and infinity become 0 here, whereas osc_index turns them away.
    if (const auto* f = std::get_if<double>(&a)) return std::isfinite(*f) ? *f : 0.0;
    return 0.0;
}

std::optional<int> osc_index(const std::vector<OscArg>& args, const std::vector<std::string_view>& names) {
    if (args.empty()) return std::nullopt;
    const OscArg& a = args.front();
    if (const auto* s = std::get_if<std::string>(&a)) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (same_ignoring_case(*s, names[i])) return static_cast<int>(i);
        return std::nullopt;
    }
    double v = 0.0;
    if (const auto* i = std::get_if<std::int32_t>(&a)) {
        v = *i;
    } else if (const auto* f = std::get_if<double>(&a)) {
        if (!std::isfinite(*f)) return std::nullopt;
        v = std::trunc(*f);
    } else {
        return std::nullopt;
    }
    // Testing the range before the cast keeps the conversion defined. With three names, 2.9 gives
    // 2, 3.0 gives none, and -0.5 truncates to negative zero and gives 0.
    if (v < 0.0 || v >= static_cast<double>(names.size())) return std::nullopt;
    return static_cast<int>(v);
}

std::string osc_lane(const std::vector<OscArg>& args) {
    if (args.size() < 2) return "a";
    const auto* s = std::get_if<std::string>(&args[1]);
    return s && same_ignoring_case(*s, "b") ? "b" : "a";
}

int osc_int(double v) {
    if (!std::isfinite(v)) return 0;
    // Both int limits are exact as doubles, so the clamp makes the cast valid: 3e9 gives
    // 2147483647.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(v, lo, hi)));
}

}  // namespace vxr

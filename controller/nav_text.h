#pragma once
// The text of a navigation-bar cell's value: upper case, a known long word replaced by its abbreviation,
// anything else cut to NAV_MAX_CHARS code points. Every value a cell shows passes through nav_value.
#include <string>
#include <string_view>

namespace vxr {

inline constexpr int NAV_MAX_CHARS = 8;

std::string nav_value(std::string_view text);

}  // namespace vxr

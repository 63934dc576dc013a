#pragma once
// The text of a navigation-bar cell's value: upper case, a known long word replaced by its abbreviation,
// anything else cut to NAV_MAX_CHARS code points. Every value a cell shows passes through nav_value.
#include <optional>
#include <string>
#include <string_view>

namespace vxr {

inline constexpr int NAV_MAX_CHARS = 8;

std::string nav_value(std::string_view text);

// What the WRP cell shows of the warp editor: its slot (1..6), or slot and grid in mesh mode.
struct WarpNavState {
    int slot = 1;
    bool mesh = false;
    int cols = 0, rows = 0;
};
// "SLOT %d", or "S%d %dx%d" in mesh mode (before nav_value upper-cases it).
std::string warp_nav_text(const WarpNavState& w);
// What the MSK cell shows: the region editor's own state text while it edits, else "POLYGON" with no
// regions, else "%d MASK" / "%d MASKS".
std::string mask_nav_text(int region_count, std::string_view editor_state = {});

}  // namespace vxr

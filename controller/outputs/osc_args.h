#pragma once
// The readings of a received OSC command's arguments (ints, floats and texts, as the receiver decodes
// them): a number, a choice among names, a lane. Pure.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/osc/osc_codec.h"

namespace vxr {

// Of the first argument: an int or float gives its value, any other argument 0; none without an
// argument (the command is then ignored).
std::optional<double> osc_number(const std::vector<OscArg>& args);

// A text first argument gives the index of the name it equals ignoring case; an int or
// float is truncated toward zero and taken when it is 0 .. count - 1; anything else, and no argument, none.
std::optional<int> osc_index(const std::vector<OscArg>& args, const std::vector<std::string_view>& names);

template <std::size_t N>
std::optional<int> osc_index(const std::vector<OscArg>& args, const std::array<const char*, N>& names) {
    return osc_index(args, std::vector<std::string_view>(names.begin(), names.end()));
}

// `osc_lane(args, 1)`: "b" when the second argument is the text "b" in either case, else "a".
std::string osc_lane(const std::vector<OscArg>& args);

// A received number as an int: truncated toward zero, clamped to the int range first.
int osc_int(double v);

}  // namespace vxr

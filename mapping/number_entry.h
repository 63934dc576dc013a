#pragma once
// What the editors' number panels make of typed text: a number, 0 for text that is no number (the
// panels' rule), and nothing for a number that is not finite ("inf", "nan", "1e999"), which the
// panels refuse rather than place a point at infinity. Leading and trailing spaces are allowed, and a
// decimal comma reads as a point (a phone's decimal keyboard may type one).
#include <optional>
#include <string_view>

namespace vxr {

std::optional<double> parse_panel_number(std::string_view text);

}  // namespace vxr

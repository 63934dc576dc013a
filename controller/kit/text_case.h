#pragma once
// Text rules of the interface: upper-casing that knows more than ASCII (Latin-1, Latin Extended-A, Greek
// and Cyrillic letters), and cutting a text after n code points, never inside a multi-byte character.
// Pure functions; invalid UTF-8 bytes pass through unchanged.
#include <cstddef>
#include <string>
#include <string_view>

namespace vxr {

std::string upper_utf8(std::string_view text);
std::string first_code_points(std::string_view text, std::size_t n);
std::size_t code_point_count(std::string_view text);

}  // namespace vxr

#pragma once
// The native components answer records as "|"-separated fields; this splits one answer into them.
#include <string>
#include <vector>

namespace vxr {

// "a|b||c" -> {"a", "b", "", "c"}; an empty text is one empty field.
std::vector<std::string> split_fields(const std::string& text);

}  // namespace vxr

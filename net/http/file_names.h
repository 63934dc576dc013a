#pragma once
// Names that come from a server become file names only through this check.
#include <string>

namespace vxr {

inline constexpr std::size_t FILE_NAME_MAX_BYTES = 255;  // the common file systems' limit

// A plain file name: not empty, not "." or "..", no "/" or "\", no NUL or other control character
// (below 0x20, and 0x7F), at most FILE_NAME_MAX_BYTES bytes.
inline bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > FILE_NAME_MAX_BYTES) return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace vxr

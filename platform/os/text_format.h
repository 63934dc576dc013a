#pragma once
// printf-style formatting into a string, for status, flash and log texts. A result longer than 1023 bytes
// is cut there (these texts are a line or a path long).
#include <cstdio>
#include <string>

namespace vxr {

template <class... Args>
std::string format_text(const char* format, Args... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

}  // namespace vxr

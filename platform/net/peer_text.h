#pragma once
// peer_text: text that came from another machine, made safe for one log line or one status row.
// Bytes outside printable ASCII become \xNN (so neither terminal escapes nor invalid UTF-8 reach the
// console) and the result is cut at `max_chars` source bytes with "..." behind.
#include <cstddef>
#include <string>
#include <string_view>

namespace vxr {

inline std::string peer_text(std::string_view text, std::size_t max_chars = 64) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t n = text.size() < max_chars ? text.size() : max_chars;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    if (text.size() > max_chars) out += "...";
    return out;
}

}  // namespace vxr

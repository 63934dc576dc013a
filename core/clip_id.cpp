#include "core/clip_id.h"

#include <cstdio>

namespace vxr {

std::uint32_t clip_hash(std::string_view rel_name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : rel_name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

ClipId clip_id(std::string_view rel_name) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", clip_hash(rel_name));
    return buf;
}

bool is_clip_id(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace vxr

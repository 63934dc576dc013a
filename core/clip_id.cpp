#include "core/clip_id.h"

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
    // "%08x" by hand: the library makes one id per clip on every rebuild, and a formatted print costs
    // more than the hash.
    static constexpr char HEX[] = "0123456789abcdef";
    std::uint32_t h = clip_hash(rel_name);
    ClipId out(8, '0');
    for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = HEX[h & 0xf];
    return out;
}

bool is_clip_id(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace vxr

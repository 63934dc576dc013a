/*
 * Text is walked one code point at a time: decode reads a sequence, upper_cp maps it and encode
 * writes it back. Where decode fails, the three public functions step over a single byte, so
 * malformed text still reaches its end.
 */
#include "controller/kit/text_case.h"

namespace vxr {
namespace {

// Length of the UTF-8 sequence starting with `lead`, or 0 for a byte that cannot start one.
std::size_t seq_len(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

bool decode(std::string_view s, std::size_t i, char32_t* cp, std::size_t* len) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = seq_len(lead);
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text fails
    // instead of reading past it.
    if (n == 0 || i + n > s.size()) return false;
    // The mask drops the length bits: for n = 2 it is 0x1F, so 0xC3 0xA9 gives 3, then (3 << 6) |
    // 0x29 = 0xE9.
    char32_t v = n == 1 ? lead : (lead & (0xFF >> (n + 1)));
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        v = (v << 6) | (c & 0x3F);
    }
    *cp = v;
    *len = n;
    return true;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t upper_cp(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // 0xF7 is the division sign; minus 32 would make it the multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;  // Latin-1 letters
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {                           // Latin Extended-A: pairs
        // Kept as they are, because the parity rule below would turn 0x131 into 0x130, a different
        // letter.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Capitals are odd in these two runs, so 0x13A becomes 0x139; elsewhere they are even, so
        // 0x101 becomes 0x100.
        bool odd_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_lower) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
    // Final sigma shares its capital with 0x3C3; minus 32 would give the unassigned 0x3A2.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;  // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

}  // namespace

std::string upper_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n;
        if (!decode(text, i, &cp, &n)) {
            out += text[i];
            ++i;
            continue;
        }
        encode(upper_cp(cp), out);
        i += n;
    }
    return out;
}

std::string first_code_points(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < text.size(); ++k) {
        char32_t cp;
        std::size_t len;
        // Advancing by whole sequences keeps the cut on a character boundary; a rejected byte uses
        // up one of the n.
        i += decode(text, i, &cp, &len) ? len : 1;
    }
    return std::string(text.substr(0, i));
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        char32_t cp;
        std::size_t len;
        i += decode(text, i, &cp, &len) ? len : 1;
    }
    return count;
}

}  // namespace vxr

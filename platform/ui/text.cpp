/*
 * Handles UTF-8 text by code point and fits it to a width. Most functions decode to 32-bit code
 * points, work on those and encode the result again, so a cut does not fall inside a character.
 * utf8_offset instead walks the bytes, which lets utf8_prefix slice the original text. Fitting and
 * wrapping measure whole candidate strings with the font rather than adding up the widths of
 * pieces.
 */
#include "platform/ui/text.h"

#include "platform/gfx/font.h"

namespace vxr {

std::string utf8_encode(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three-byte form, 4 + 6 + 6 bits: U+2026 becomes E2 80 A6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::size_t utf8_length(std::string_view text) { return utf8_decode(text).size(); }

std::string utf8_prefix(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, utf8_offset(text, count)));
}

// Gives the byte position of a code point; an index past the end gives the text's size, so
// utf8_prefix then returns everything.
std::size_t utf8_offset(std::string_view text, std::size_t index) {
    // Walks the same way utf8_decode counts: a malformed byte is one code point.
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < index) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits announce the length: 0xE2 means three bytes. A stray
        // continuation byte matches no pattern and counts as one.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > text.size()) len = 1;
        std::u32string one = utf8_decode(text.substr(i, len));
        if (one.size() != 1) len = 1;  // a broken sequence: its first byte stands alone
        i += len;
        ++n;
    }
    return i;
}

// Maps one code point to one code point. Letters without a single-character capital, such as
// U+00DF, come back unchanged, as does whatever lies outside the listed ranges.
char32_t upper_code_point(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return U'I';
        if (c == 0x17F) return U'S';
        // These stay as they are; by parity alone U+0149 would wrongly turn into U+0148.
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x178) return c;
        bool odd = (c & 1) != 0;
        // In these two runs capitals are odd (U+013A to U+0139); in the rest of the block they are
        // even (U+0101 to U+0100).
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return odd ? c : c - 1;
        return odd ? c - 1 : c;
    }
    // Final sigma shares the capital of the ordinary one; subtracting 32 would give U+03A2, which
    // is no letter.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 32;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 37;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// The number of code points stays the same but the byte length may not: U+017F takes two bytes and
// its capital S one, so byte offsets do not carry over.
std::string utf8_upper(std::string_view text) {
    std::u32string cps = utf8_decode(text);
    for (char32_t& c : cps) c = upper_code_point(c);
    return utf8_encode(cps);
}

std::string cut_with_ellipsis(std::string_view text, std::size_t max_chars) {
    if (utf8_length(text) <= max_chars) return std::string(text);
    if (max_chars == 0) return "";
    // The ellipsis counts towards the limit: "abcdefg" cut to 5 keeps "abcd" and adds it.
    return utf8_prefix(text, max_chars - 1) + "\u2026";
}

std::string fit_with_ellipsis(Font& font, std::string_view text, float width) {
    if (font.text_width(text) <= width) return std::string(text);
    std::u32string cps = utf8_decode(text);
    std::size_t lo = 0, hi = cps.size();
    // The widest prefix that fits with the ellipsis; widths grow with the prefix, so bisect.
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo 3 and hi 4, rounding down would try 3 for
        // ever.
        std::size_t mid = (lo + hi + 1) / 2;
        std::string s = utf8_encode(std::u32string_view(cps).substr(0, mid)) + "\u2026";
        if (font.text_width(s) <= width) lo = mid;
        else hi = mid - 1;
    }
    // If not even one character fits, lo is 0 and the ellipsis stands alone, even where it is
    // wider than the width.
    return utf8_encode(std::u32string_view(cps).substr(0, lo)) + "\u2026";
}

// Each newline closes a paragraph, and each paragraph gives at least one line: empty text yields
// one empty line, "a\n" yields two lines.
std::vector<std::string> wrap_text(Font& font, std::string_view text, float width) {
    std::vector<std::string> lines;
    std::u32string all = utf8_decode(text);
    std::size_t start = 0;
    while (true) {
        std::size_t nl = all.find(U'\n', start);
        std::u32string para = all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        // A width of zero or less turns wrapping off and leaves only the newline splits.
        if (width <= 0) {
            lines.push_back(utf8_encode(para));
        } else {
            // Greedy: add words while they fit; a word wider than a line is split by code points.
            std::u32string line;
            auto w = [&](const std::u32string& s) { return font.text_width(utf8_encode(s)); };
            std::size_t i = 0;
            bool any = false;
            while (i < para.size()) {
                std::size_t j = para.find(U' ', i);
                if (j == std::u32string::npos) j = para.size();
                std::u32string word = para.substr(i, j - i);
                std::u32string candidate = line.empty() ? word : line + U' ' + word;
                if (w(candidate) <= width) {
                    line = candidate;
                } else {
                    if (!line.empty()) {
                        lines.push_back(utf8_encode(line));
                        any = true;
                        line.clear();
                    }
                    while (!word.empty() && w(word) > width) {
                        // At least one code point is taken even if it is wider than the line;
                        // otherwise the word would never shrink and the loop would not end.
                        std::size_t k = 1;
                        while (k < word.size() && w(word.substr(0, k + 1)) <= width) ++k;
                        lines.push_back(utf8_encode(word.substr(0, k)));
                        any = true;
                        word = word.substr(k);
                    }
                    // The rest of a split word opens the next line, where following words may
                    // still join it.
                    line = word;
                }
                i = j + 1;
            }
            // any records whether this paragraph has produced a line, so a blank one still adds
            // its empty line.
            if (!line.empty() || !any) lines.push_back(utf8_encode(line));
        }
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace vxr

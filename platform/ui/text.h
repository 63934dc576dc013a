#pragma once
// Text helpers of the interface: UTF-8 counted in code points, Unicode-aware upper-casing for the
// scripts clip and folder names come in (Latin-1, Latin Extended-A, Greek, Cyrillic), cutting with an
// ellipsis, and word wrapping against a font. Does not: shape, bidi, grapheme clusters. Pure functions.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vxr {

class Font;

std::string utf8_encode(std::u32string_view cps);
std::size_t utf8_length(std::string_view text);  // code points; a bad byte counts as one
// The first `count` code points of `text` (all of it when shorter).
std::string utf8_prefix(std::string_view text, std::size_t count);
// Byte offset of code point `index` (the size when past the end).
std::size_t utf8_offset(std::string_view text, std::size_t index);
// Upper case of letters only; digits, punctuation and symbols ("…", "→", "·") stay as they are.
std::string utf8_upper(std::string_view text);
char32_t upper_code_point(char32_t cp);

// `text` whole when it has at most `max_chars` code points, else its first max_chars - 1 and "…".
std::string cut_with_ellipsis(std::string_view text, std::size_t max_chars);
// The longest prefix of `text` that fits `width` px together with a trailing "…" (the text itself when
// it fits whole; just "…" when nothing else fits).
std::string fit_with_ellipsis(Font& font, std::string_view text, float width);
// Lines of `text` wrapped at spaces to `width` px; a word wider than a line is broken between code
// points; '\n' always breaks. A width <= 0 gives the text's own lines.
std::vector<std::string> wrap_text(Font& font, std::string_view text, float width);

}  // namespace vxr

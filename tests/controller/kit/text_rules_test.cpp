// The texts the interface shows: nav-cell values and upper-casing beyond ASCII.
#include <gtest/gtest.h>

#include "controller/kit/nav_text.h"
#include "controller/kit/text_case.h"

namespace vxr {

// Some names have fixed short forms: a plain cut would turn "Kaleidoscope" into KALEIDOS, not
// KALEIDO. The accented case shows that the limit counts characters, not bytes.
TEST(NavValue, AbbreviatesOrCutsToEightCodePoints) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Sequential", "SEQ"},       {"Manual", "MAN"},         {"Kaleidoscope", "KALEIDO"},
        {"RGB Shift", "RGB"},        {"Feedback", "FEEDBK"},    {"Slit-Scan", "SLITSCAN"},
        {"HUD Rings", "HUD RING"},   {"Random", "RANDOM"},      {"Displace", "DISPLACE"},
        {"café crème", "CAFÉ CRÈ"},  {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nav_value(c.in), c.out) << c.in;
}

TEST(TextCase, UpperCasesLettersOfSeveralScriptsAndKeepsTheRest) {
    EXPECT_EQ(upper_utf8("clip 3 · ok"), "CLIP 3 · OK");
    EXPECT_EQ(upper_utf8("ÿ ł ß"), "Ÿ Ł ß");  // ß has no single upper-case letter: kept
    EXPECT_EQ(upper_utf8("σκηνη"), "ΣΚΗΝΗ");
    EXPECT_EQ(upper_utf8("клип"), "КЛИП");
    // The literal is split because "b" is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(upper_utf8(std::string("a\xff" "b")), std::string("A\xff" "B"));  // a stray byte passes
}

// The dot takes two bytes, so cutting "ab·cd" at three bytes would split it. The last text has 8
// characters in 11 bytes.
TEST(TextCase, CutsOnlyBetweenCharacters) {
    EXPECT_EQ(first_code_points("ab·cd", 3), "ab·");
    EXPECT_EQ(first_code_points("ab", 8), "ab");
    EXPECT_EQ(code_point_count("CLIP · ▸"), 8u);
}

}  // namespace vxr

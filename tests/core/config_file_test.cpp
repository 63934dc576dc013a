/*
 * Checks a sectioned settings store from two sides: values set in code, written as text and read
 * back, and text from a person's hand or a damaged file. Round trips write with one object and
 * read with a fresh one, so nothing passes just because it was still in memory. The disk tests
 * follow load, change and save, where the result of a load is remembered and decides whether a
 * later save may replace that same path. A file that doesn't parse is first kept under
 * config_bad_path(), and the tests check these copies and the log lines along with the returned
 * status.
 */
#include "core/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// Holds the characters that the format itself uses (quotes, backslash, brackets, equals sign,
// comment starts) together with line breaks, a tab, control bytes and non-ASCII text. It serves as
// a value, a key and a section name, so a writer that forgets to escape one of them breaks a test.
const std::string HOSTILE = "a \"quoted\" \\ back\\slash\nnew line\r\t = ] [x] # ; é ✓ \x01\x7f";

// The name is both the key in the file and the text of a failure message. It must be unique, since
// a repeated one would replace the earlier value and the key count at the end would fall short.
struct RoundTripCase {
    const char* name;
    ConfigValue value;
};

// Edge values for each type, chosen where a careless writer loses something. 2^53+1 would turn
// into 9007199254740992 on its way through a double, 1.0 must not come back as an integer, the
// text "42" must stay text, and an empty array must still know its type.
std::vector<RoundTripCase> round_trip_cases() {
    return {
        {"true", true},
        {"false", false},
        {"zero int", 0},
        {"negative int", -42},
        {"int 2^53+1", std::int64_t{9007199254740993}},
        {"int max", std::numeric_limits<std::int64_t>::max()},
        {"int min", std::numeric_limits<std::int64_t>::min()},
        {"whole real", 1.0},
        {"negative zero", -0.0},
        {"huge real", 1e300},
        {"tiny real", 5e-324},
        {"tenth", 0.1},
        {"nan", std::nan("")},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"empty text", ""},
        {"hostile text", HOSTILE},
        {"text that looks like a number", "42"},
        {"vec2", Vec2d{1.0, -0.25}},
        {"ivec2", Vec2i{3, -8}},
        {"vec3", Vec3d{0.0, -9.81, 1e-7}},
        {"rect", Rect2d{0.0, 0.5, 1920.0, 1080.0}},
        {"vec2 array", std::vector<Vec2d>{{0.0, 0.0}, {1.0, 0.0}, {0.3333333333333333, 1e10}}},
        {"empty vec2 array", std::vector<Vec2d>{}},
        {"text array", std::vector<std::string>{"a.mp4", HOSTILE, ""}},
        {"empty text array", std::vector<std::string>{}},
        {"real array", std::vector<double>{1.0, -0.0, 2.5e-10, 9.0}},
        {"empty real array", std::vector<double>{}},
        {"dict", RealDict{{"peer \"one\"\n[x]", 0.85}, {"b", 1.0}, {"", 0.0}}},
        {"empty dict", RealDict{}},
    };
}

TEST(SectionedConfigFile, EveryTypeReadsBackWithItsTypeAndValue) {
    test::TempDir dir;
    const std::string path = (dir / "all.cfg").string();
    SectionedConfigFile f;
    auto cases = round_trip_cases();
    for (const auto& c : cases) f.set("values", c.name, c.value);
    ASSERT_TRUE(f.save(path));

    SectionedConfigFile g;
    ASSERT_TRUE(g.load(path).ok()) << test::read_file(path);
    for (const auto& c : cases) {
        const ConfigValue* v = g.get("values", c.name);
        ASSERT_NE(v, nullptr) << c.name;
        // The type is compared separately from the value, so a whole real that came back as an
        // integer is reported as a change of type, by name.
        EXPECT_EQ(v->type(), c.value.type()) << c.name << ": " << CONFIG_TYPE_NAMES[int(v->type())];
        // This holds for the nan case too, so ConfigValue's == has to treat two NaNs as equal,
        // unlike == on doubles.
        EXPECT_TRUE(*v == c.value) << c.name;
    }
    EXPECT_EQ(g.keys("values").size(), cases.size());
    // -0.0 == 0.0 is true for doubles, so only the sign bit shows that the minus survived.
    EXPECT_TRUE(std::signbit(g.get("values", "negative zero")->as_real()));
    EXPECT_EQ(g.to_text(), f.to_text());
}

// Each of the eight names is used as a section and, inside every section, as a key, which makes 64
// entries. If the second name were written unquoted, its line breaks would close the header and
// open a section called evil.
TEST(SectionedConfigFile, HostileNamesCannotAddKeysOrSections) {
    const std::vector<std::string> names = {
        HOSTILE, "x]\n[evil]\nk = 1", "k = 2", "\"", "", "true", "clip id 1a2B-_.9", "[section]",
    };
    SectionedConfigFile f;
    for (const auto& s : names)
        for (const auto& k : names) f.set(s, k, s + "|" + k);
    // Dictionary keys are written by another path than key names, so two of the names go through
    // that as well.
    f.set("d", "peers", RealDict{{names[1], 0.5}, {names[2], 0.25}});

    SectionedConfigFile g;
    ASSERT_TRUE(g.parse(f.to_text()).ok()) << f.to_text();
    // Eight sections from the names and one for "d"; a name that split or merged sections would
    // change the count.
    EXPECT_EQ(g.sections().size(), names.size() + 1);
    EXPECT_EQ(g.sections(), f.sections());
    for (const auto& s : names) {
        EXPECT_EQ(g.keys(s), f.keys(s));
        for (const auto& k : names) EXPECT_EQ(g.get_text(s, k, "?"), s + "|" + k);
    }
    EXPECT_FALSE(g.has_section("evil"));
    EXPECT_EQ(g.get_real_dict("d", "peers"), (RealDict{{names[1], 0.5}, {names[2], 0.25}}));
}

// Sections and keys keep the order in which they were first set, and the saved text follows that
// order. Changing a value must not move its key, while erasing it gives up the place.
TEST(SectionedConfigFile, OrderSetReplaceEraseAndDefaults) {
    SectionedConfigFile f;
    f.set("b", "z", 1);
    f.set("a", "y", 2);
    f.set("b", "x", 3);
    f.set("b", "z", 4.5);  // replaced in place, with its new type
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(f.keys("b"), (std::vector<std::string>{"z", "x"}));
    EXPECT_EQ(f.get("b", "z")->type(), ConfigType::REAL);
    EXPECT_TRUE(f.has_key("b", "x"));
    EXPECT_FALSE(f.has_key("nope", "x"));
    EXPECT_EQ(f.get_int("nope", "x", 7), 7);
    // The untyped getter takes a whole ConfigValue as its default, so the default brings its own
    // type.
    EXPECT_EQ(f.get("nope", "x", ConfigValue("d")).text(), "d");
    EXPECT_TRUE(f.keys("nope").empty());

    f.erase_key("b", "z");
    EXPECT_FALSE(f.has_key("b", "z"));
    f.set("b", "z", 6);
    // After the erase, z is a new key and goes to the end, behind x.
    EXPECT_EQ(f.keys("b"), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(f.get_int("b", "x", 0), 3);  // the keys after an erased one are still found
    EXPECT_EQ(f.get_int("b", "z", 0), 6);
    EXPECT_TRUE(f.has_section("b"));
    // c is added behind b so that erasing b moves a section that is looked up afterwards; a lookup
    // still using old positions would miss it.
    f.set("c", "w", 1);
    f.erase_section("b");
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(f.get_int("c", "w", 0), 1);
    EXPECT_EQ(f.get_int("a", "y", 0), 2);
}

// A typed getter converts between numeric types where that makes sense, and gives the caller's
// default for a wrong type or a value that isn't finite. The text is parsed instead of being built
// with set(), so the values pass through the reader as those of a real file do.
TEST(SectionedConfigFile, TypedGettersConvertAndRefuseNonFinite) {
    SectionedConfigFile f;
    ASSERT_TRUE(f.parse("[t]\n"
                        "b = true\ni = 12\nr = 2.75\nbig = 1e30\nnan = nan\ninf = -inf\ns = \"hi\"\n"
                        "v = vec2(1.5, nan)\niv = ivec2(2, 3)\nfv = vec2(2.9, -2.9)\n"
                        "ra = reals[1, inf]\nrok = reals[1, 2.5]\nd = dict{\"a\": nan}\n")
                    .ok());
    EXPECT_EQ(f.get_int("t", "r", -1), 2);
    EXPECT_EQ(f.get_int("t", "b", -1), 1);
    // 1e30 is finite but too large for 64 bits, so it is held at the maximum; nan has no nearest
    // integer and gives the default.
    EXPECT_EQ(f.get_int("t", "big", -1), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(f.get_int("t", "nan", -1), -1);
    EXPECT_EQ(f.get_int("t", "s", -1), -1);
    EXPECT_DOUBLE_EQ(f.get_real("t", "i", -1.0), 12.0);
    EXPECT_DOUBLE_EQ(f.get_real("t", "nan", 0.5), 0.5);
    EXPECT_DOUBLE_EQ(f.get_real("t", "inf", 0.5), 0.5);
    EXPECT_FALSE(f.get_bool("t", "nan", false));
    EXPECT_TRUE(f.get_bool("t", "i", false));
    // Numbers are not turned into text: 12 asked for as text gives the default.
    EXPECT_EQ(f.get_text("t", "i", "def"), "def");
    // One component that isn't finite costs the whole vector, so the good 1.5 is not mixed with a
    // default. Arrays and dictionaries follow the same rule below.
    EXPECT_EQ(f.get_vec2("t", "v", {9, 9}), (Vec2d{9, 9}));
    EXPECT_EQ(f.get_vec2("t", "iv", {}), (Vec2d{2, 3}));
    // Reals are cut towards zero, not rounded down: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(f.get_ivec2("t", "fv", {}), (Vec2i{2, -2}));
    EXPECT_EQ(f.get_real_array("t", "ra", {7}), (std::vector<double>{7}));
    EXPECT_EQ(f.get_real_array("t", "rok"), (std::vector<double>{1, 2.5}));
    EXPECT_EQ(f.get("t", "rok")->type(), ConfigType::REAL_ARRAY);
    EXPECT_TRUE(f.get_real_dict("t", "d").empty());
    EXPECT_TRUE(std::isnan(f.get("t", "nan")->as_real()));  // raw access keeps what was written
}

// Things a person types but the writer doesn't produce: a carriage return, both comment signs,
// also behind a value, spaces inside a header, a leading plus and numbers that start with a point.
// A quoted header or key may contain ] or =.
TEST(SectionedConfigFile, HandWrittenFileWithCommentsAndSpacingLoads) {
    SectionedConfigFile f;
    auto r = f.parse("# settings\r\n; another comment\n\n[ deck ]  # trailing\n  effect=3\n"
                     "bpm = +120.5 ; note\nlevel = .5\nneg = -.25\nname = \"x\" # c\n[\"odd ] name\"]\n\"k=v\" = 1\n"
                     "[deck]\nlate = false\n");
    ASSERT_TRUE(r.ok()) << r.line << ": " << r.reason;
    EXPECT_EQ(f.get_int("deck", "effect", 0), 3);
    EXPECT_DOUBLE_EQ(f.get_real("deck", "bpm", 0), 120.5);
    EXPECT_DOUBLE_EQ(f.get_real("deck", "level", 0), 0.5);
    EXPECT_DOUBLE_EQ(f.get_real("deck", "neg", 0), -0.25);
    EXPECT_EQ(f.get_text("deck", "name", ""), "x");
    EXPECT_EQ(f.get_int("odd ] name", "k=v", 0), 1);
    EXPECT_TRUE(f.has_key("deck", "late"));  // a repeated header continues its section
    // Three headers make two sections, because the second [deck] adds to the first.
    EXPECT_EQ(f.sections().size(), 2u);
}

// effect is given as 1, 4 and 6, the last under a repeated header. The 6 wins but stays in front
// of bpm, where effect first stood.
TEST(SectionedConfigFile, AKeyRepeatedInASectionKeepsItsFirstPlaceAndItsLastValue) {
    test::TempDir dir;
    auto path = dir.write("settings.cfg", "[deck]\neffect = 1\nbpm = 120.0\neffect = 4\n"
                                          "[perf]\nk = 1\n[deck]\neffect = 6\n")
                    .string();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    EXPECT_EQ(f.get_int("deck", "effect", 0), 6);
    EXPECT_EQ(f.keys("deck"), (std::vector<std::string>{"effect", "bpm"}));
    ASSERT_TRUE(f.save(path));
    const std::string saved = test::read_file(path);
    // The save joins the two [deck] parts into one. 120.0 keeps its decimal point, which is what
    // makes it a real again on the next load.
    EXPECT_EQ(saved, "[deck]\neffect = 6\nbpm = 120.0\n\n[perf]\nk = 1\n");
}

TEST(SectionedConfigFile, AByteOrderMarkOrAnOversizedIntegerCostsNoOtherKey) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    const std::string BOM = "\xEF\xBB\xBF";
    // The text ends inside [deck], and the loop adds an effect line behind it. Both that key and
    // hand in [perf] must survive whatever stands between them.
    struct Case {
        const char* name;
        std::string text;    // put between two keys a person added by hand
        std::int64_t big;    // [deck] big, when the case has it
        int warnings;
    };
    // The oversized integers lie on both sides of the range: 18446744073709551616 is 2^64, which
    // would wrap to 0 in 64-bit arithmetic, and -9223372036854775809 is one below the minimum.
    // They must be held at the nearest limit, with one warning each.
    const Case cases[] = {
        {"byte-order mark", BOM + "[perf]\nhand = 3\n[deck]\n", 0, 0},
        {"huge integer", "[perf]\nhand = 3\n[deck]\nbig = 99999999999999999999\n", MAX, 1},
        {"huge with a plus", "[perf]\nhand = 3\n[deck]\nbig = +18446744073709551616\n", MAX, 1},
        {"huge negative", "[perf]\nhand = 3\n[deck]\nbig = -9223372036854775809\n", MIN, 1},
        {"both", BOM + "[perf]\nhand = 3\n[deck]\nbig = 123456789012345678901234567890\n", MAX, 1},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto path = dir.write("settings.cfg", c.text + "effect = 2\n").string();
        SectionedConfigFile f;
        // The capture has to exist before the load, since it is the load that logs.
        LogCapture cap;
        ASSERT_TRUE(f.load(path).ok()) << c.name;
        EXPECT_EQ(f.get_int("perf", "hand", 0), 3) << c.name;
        EXPECT_EQ(f.get_int("deck", "effect", 0), 2) << c.name;
        EXPECT_EQ(f.sections(), (std::vector<std::string>{"perf", "deck"})) << c.name;
        const std::string logged = cap.text();
        // Each log entry ends in a line break, so counting those counts the warnings.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), c.warnings) << c.name << ": " << logged;
        if (c.warnings) {
            EXPECT_EQ(f.get_int("deck", "big", 0), c.big) << c.name;
            EXPECT_TRUE(cap.contains("[config] " + path + " line 4: ")) << c.name << ": " << logged;
        }
        // A clamped number or a byte-order mark doesn't make a file malformed, so no copy is put
        // aside.
        EXPECT_FALSE(std::filesystem::exists(config_bad_path(path))) << c.name;
    }

    // Where a real is wanted the digits are read as the real they spell, with nothing to warn about.
    SectionedConfigFile f;
    LogCapture cap;
    // vec2 holds reals, and a double can hold 1e20, so the same kind of digits that are clamped as
    // a plain integer are accepted here without a warning.
    ASSERT_TRUE(f.parse("[w]\nv = vec2(100000000000000000000, 1)\n").ok());
    EXPECT_DOUBLE_EQ(f.get_vec2("w", "v", {}).x, 1e20);
    EXPECT_EQ(cap.text(), "");
}

TEST(SectionedConfigFile, MalformedTextFailsAndLeavesTheObjectEmpty) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"[a]\nk = \"unterminated\n", 2},
        {"[a]\nk = vec2(1,)\n", 2},
        {"[a]\nk = vec2(1, 2\n", 2},
        {"[a]\nk = garbage\n", 2},
        {"[a]\nk = 1 2\n", 2},
        {"[a]\nk =\n", 2},
        {"[a]\nk\n", 2},
        {"k = 1\n", 1},
        {"[a\nk = 1\n", 1},
        {"[a]\nk = ivec2(99999999999999999999, 1)\n", 2},  // beyond 64 bits is still beyond 32
        {"[a]\nk = ivec2(1, 2.5)\n", 2},
        {"[a]\nk = texts[\"a\", 1]\n", 2},
        {"[a]\nk = \"bad \\q escape\"\n", 2},
        {"[a]\nk = reals[1.0, 2.0\n", 2},  // a file cut off mid-value
        {"[a]\nk = 1e999\n", 2},
    };
    for (const auto& [text, line] : cases) {
        SectionedConfigFile f;
        // The object starts with a key of its own, so empty() at the end shows that a failed parse
        // drops the earlier content too.
        f.set("old", "k", 1);
        auto r = f.parse(text);
        EXPECT_EQ(r.status, ConfigLoadStatus::MALFORMED) << text;
        EXPECT_EQ(r.line, line) << text;
        EXPECT_FALSE(r.reason.empty()) << text;
        EXPECT_TRUE(f.empty()) << text;
    }
}

TEST(SectionedConfigFile, DamagedTextEitherFailsOrRewritesStably) {
    // Whatever a hand edit leaves, a load either fails with a line number or gives content that the
    // writer writes and reads back exactly: never a crash, never a value that changes on the next save.
    SectionedConfigFile f;
    for (const auto& c : round_trip_cases()) f.set("values", c.name, c.value);
    const std::string good = f.to_text();
    const char alphabet[] = "\"\\[]=(),{}:#;.-+e0123456789 \nabcnaiftrusxv";
    // A fixed seed makes a failure repeat on the next run with the same C library.
    std::srand(4242);
    for (int round = 0; round < 2000; ++round) {
        std::string text = good;
        // Overwrites one to three bytes, so the length never changes. The characters come from the
        // format's own signs and words, which makes damage that still parses more likely than
        // random bytes would; the - 1 leaves out the string's closing null.
        for (int k = 0, n = 1 + std::rand() % 3; k < n; ++k)
            text[std::rand() % text.size()] = alphabet[std::rand() % (sizeof alphabet - 1)];
        SectionedConfigFile g;
        auto r = g.parse(text);
        if (!r.ok()) {
            EXPECT_GT(r.line, 0);
            continue;
        }
        SectionedConfigFile h;
        // Text that was accepted may mean something other than before the damage, so there is
        // nothing to compare it with. What must hold is that writing it and reading it again gives
        // the same text.
        ASSERT_TRUE(h.parse(g.to_text()).ok()) << g.to_text();
        ASSERT_EQ(h.to_text(), g.to_text());
    }
}

// The status tells a caller whether there was no file, one that can't be read or one that can't be
// parsed. Only the last puts a copy aside.
TEST(SectionedConfigFile, LoadTellsMissingFromMalformedAndKeepsTheBadFile) {
    test::TempDir dir;
    SectionedConfigFile f;
    EXPECT_EQ(f.load((dir / "none.cfg").string()).status, ConfigLoadStatus::MISSING);
    EXPECT_EQ(f.load(dir.path().string()).status, ConfigLoadStatus::UNREADABLE);

    const std::string broken = "[perf]\nhand_tuned = 3\n[deck]\neffect = vec2(1,\n";
    auto path = dir.write("settings.cfg", broken).string();
    LogCapture cap;
    auto r = f.load(path);
    EXPECT_EQ(r.status, ConfigLoadStatus::MALFORMED);
    EXPECT_EQ(r.line, 4);
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(test::read_file(config_bad_path(path)), broken);
    EXPECT_TRUE(cap.contains("[config] " + path + " does not parse (line 4"));
    const std::string logged = cap.text();
    // A malformed load writes exactly one line to the log, so the reason isn't buried.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;

    // A load-modify-save writer then replaces the file; the person's text is still beside it.
    f.set("deck", "effect", 2);
    ASSERT_TRUE(f.save(path));
    EXPECT_EQ(test::read_file(config_bad_path(path)), broken);
    EXPECT_TRUE(f.load(path).ok());
}

// The newest copy has the plain .bad name, and older ones move on to .bad.1 and .bad.2. A copy
// that would move past .2 is dropped.
TEST(SectionedConfigFile, EachMalformedLoadKeepsACopyAndTheThreeNewestStay) {
    test::TempDir dir;
    const std::string path = (dir / "settings.cfg").string();
    // The number in the text tells the starts apart, so each kept copy can be traced to the start
    // that made it.
    auto broken = [](int n) { return "[perf]\nhand_tuned = " + std::to_string(n) + "\nk = vec2(1,\n"; };
    // Place 0 is the .bad name itself, and 1 and up add the number. A missing copy gives a text
    // that no broken file contains, so both outcomes go through the same comparison.
    auto kept = [&](int place) {
        const std::string p = config_bad_path(path) + (place ? "." + std::to_string(place) : "");
        return std::filesystem::exists(p) ? test::read_file(p) : std::string("(none)");
    };
    for (int start = 1; start <= 4; ++start) {
        dir.write("settings.cfg", broken(start));
        // A start loads the file, and its settings writer loads it once more before replacing it.
        SectionedConfigFile reader, writer;
        ASSERT_EQ(reader.load(path).status, ConfigLoadStatus::MALFORMED);
        // This second load meets the text that the first one has already kept. It must not count
        // as another copy, or the older ones would be pushed out twice as fast; the check after
        // start 2 finds broken(1) right behind broken(2).
        ASSERT_EQ(writer.load(path).status, ConfigLoadStatus::MALFORMED);
        writer.set("perf", "hand_tuned", 0);
        ASSERT_TRUE(writer.save(path));
        if (start == 2) {
            EXPECT_EQ(kept(0), broken(2));
            EXPECT_EQ(kept(1), broken(1));
            EXPECT_EQ(kept(2), "(none)");
        }
    }
    EXPECT_EQ(kept(0), broken(4));
    EXPECT_EQ(kept(1), broken(3));
    EXPECT_EQ(kept(2), broken(2));
    EXPECT_EQ(kept(3), "(none)");  // the first one is dropped
    // The word struct is needed because the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(::stat((config_bad_path(path) + ".2").c_str(), &st), 0);
    // A kept copy may hold whatever the settings held, so it is readable by its owner alone, also
    // after it has been moved along.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// As long as no copy exists, the file at the path is the only place with the person's text. The
// object remembers that the load failed to keep it and refuses the save, although it has a value
// to write.
TEST(SectionedConfigFile, AMalformedFileThatCannotBeKeptIsNotReplaced) {
    test::TempDir dir;
    const std::string broken = "[perf]\nhand_tuned = 3\nk = vec2(1,\n";
    auto path = dir.write("settings.cfg", broken).string();
    // A folder where the .bad copy would go: its rename fails, as root too.
    std::filesystem::create_directory(config_bad_path(path));
    SectionedConfigFile f;
    LogCapture cap;
    EXPECT_EQ(f.load(path).status, ConfigLoadStatus::MALFORMED);
    EXPECT_TRUE(cap.contains("could not be kept as " + config_bad_path(path)));
    f.set("perf", "hand_tuned", 4);
    EXPECT_FALSE(f.save(path));
    EXPECT_TRUE(cap.contains("not replacing " + path));
    EXPECT_EQ(test::read_file(path), broken);

    // Once the copy can be made, the next load keeps it and the save goes through.
    std::filesystem::remove(config_bad_path(path));
    EXPECT_EQ(f.load(path).status, ConfigLoadStatus::MALFORMED);
    // The value has to be set again, because the malformed load has emptied the object.
    f.set("perf", "hand_tuned", 4);
    EXPECT_TRUE(f.save(path));
    EXPECT_EQ(test::read_file(config_bad_path(path)), broken);
}

// A file beyond the reader's cap is moved aside whole as the newest .bad (the older copies shifted down),
// and the path is free for the next save.
TEST(SectionedConfigFile, AnOversizeFileIsKeptWholeAsBadAndMovedAside) {
    // This case differs from a parse error: the file is never read, and it is renamed instead of
    // being copied, so nothing is left at the path afterwards.
    test::TempDir dir;
    const std::string path = dir.write("storage.cfg", "[storage]\nsetup_done = true\n").string();
    dir.write("storage.cfg.bad", "older");
    std::filesystem::resize_file(path, SectionedConfigFile::MAX_FILE_BYTES + 1);  // sparse: cheap
    SectionedConfigFile f;
    LogCapture cap;
    const ConfigLoadResult r = f.load(path);
    // The caller sees the same status as for text that doesn't parse, and kept_as tells where the
    // file went.
    EXPECT_EQ(r.status, ConfigLoadStatus::MALFORMED);
    EXPECT_EQ(r.kept_as, config_bad_path(path));
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(cap.contains("[config] " + path + " is larger than 16 MiB; kept as " + config_bad_path(path)));
    EXPECT_FALSE(std::filesystem::exists(path));
    // One byte over the limit is enough, and the full size at the new name shows that nothing was
    // cut off.
    EXPECT_EQ(std::filesystem::file_size(config_bad_path(path)), SectionedConfigFile::MAX_FILE_BYTES + 1);
    EXPECT_EQ(test::read_file(config_bad_path(path) + ".1"), "older");
    f.set("storage", "setup_done", false);
    EXPECT_TRUE(f.save(path));
}

// Unreadable is not the same as missing: a save would replace content that nobody has seen. The
// object therefore keeps the refusal for this path until the file is gone or a load succeeds,
// while other paths are open to it.
TEST(SectionedConfigFile, AFileThatExistsButCannotBeReadIsNotReplaced) {
    const std::string content = "[perf]\nhand_tuned = 3\n";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        bool needs_non_root;  // root reads any file whatever its mode
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }, false},
        {"no read permission", [](const std::string& p) { ::chmod(p.c_str(), 0); }, true},
    };
    for (const auto& c : cases) {
        // Root can open a file of mode 0, so under root this case would load normally and prove
        // nothing.
        if (c.needs_non_root && ::geteuid() == 0) continue;
        test::TempDir dir;
        auto path = dir.write("settings.cfg", content).string();
        c.spoil(path);
        const bool folder = std::filesystem::is_directory(path);
        // What file_size gives for a folder is up to the implementation, so 0 stands in for it.
        // For the file, the size can be read without permission to open it, which is why the check
        // after the save compares sizes and not contents.
        const auto size = folder ? 0 : std::filesystem::file_size(path);
        SectionedConfigFile f;
        {
            // The scope ends this capture before the one for the save begins, so each holds only
            // its own lines.
            LogCapture refused;
            ASSERT_EQ(f.load(path).status, ConfigLoadStatus::UNREADABLE) << c.name;
            EXPECT_TRUE(refused.contains("[config] " + path + " cannot be read (")) << c.name;
            const std::string logged = refused.text();
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        }
        f.set("deck", "effect", 2);  // a load-modify-save writer
        LogCapture cap;
        EXPECT_FALSE(f.save(path)) << c.name;
        EXPECT_TRUE(cap.contains("[config] not replacing " + path + ": it exists but could not be read"))
            << c.name << ": " << cap.text();
        EXPECT_EQ(folder ? 0 : std::filesystem::file_size(path), size) << c.name;
        // No copy is put aside, since there was no content to take one from.
        EXPECT_FALSE(std::filesystem::exists(config_bad_path(path))) << c.name;

        // Another path is not held back, nor this one once the file is gone.
        EXPECT_TRUE(f.save((dir / "other.cfg").string())) << c.name;
        // Deleting needs rights on the folder, not on the file, so this works for the unreadable
        // file too.
        std::filesystem::remove(path);
        EXPECT_TRUE(f.save(path)) << c.name;
        EXPECT_TRUE(f.load(path).ok()) << c.name;
    }
}

// A program that changes one value must carry along sections and keys it knows nothing about. The
// new mode key goes behind the existing secret_knob, and the order of the sections stays as the
// person wrote it.
TEST(SectionedConfigFile, HandAddedSectionSurvivesLoadModifySave) {
    test::TempDir dir;
    auto path = dir.write("settings.cfg",
                          "[deck]\neffect = 1\n\n[perf]\n# tuned by hand\nstrip_alpha = 0.7\n"
                          "[tracking]\nsecret_knob = ivec2(4, 4)\n")
                    .string();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    f.set("deck", "effect", 5);
    f.set("tracking", "mode", "head");
    ASSERT_TRUE(f.save(path));

    SectionedConfigFile g;
    ASSERT_TRUE(g.load(path).ok());
    EXPECT_EQ(g.sections(), (std::vector<std::string>{"deck", "perf", "tracking"}));
    EXPECT_EQ(g.get_int("deck", "effect", 0), 5);
    EXPECT_DOUBLE_EQ(g.get_real("perf", "strip_alpha", 0), 0.7);
    EXPECT_EQ(g.get_ivec2("tracking", "secret_knob", {}), (Vec2i{4, 4}));
    EXPECT_EQ(g.keys("tracking"), (std::vector<std::string>{"secret_knob", "mode"}));
}

// OWNER_ONLY matters when the file is first made; a later save with the default mode must not open
// a private file to others.
TEST(SectionedConfigFile, SaveReplacesAtomicallyAndHonoursOwnerOnly) {
    test::TempDir dir;
    const std::string path = (dir / "drive_auth.cfg").string();
    SectionedConfigFile f;
    f.set("drive", "token", "s3cret");
    ASSERT_TRUE(f.save(path, ConfigFileMode::OWNER_ONLY));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask strips the bits for the file type and leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A later save keeps the file's permissions, and leaves no temporary file behind.
    f.set("drive", "token", "new");
    ASSERT_TRUE(f.save(path));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // One entry, the file itself: whatever the save wrote on the way has been renamed or removed.
    EXPECT_EQ(entries, 1);

    // A save that cannot complete leaves the old file whole.
    const std::string before = test::read_file(path);
    SectionedConfigFile g;
    g.set("x", "y", 1);
    // The folder doesn't exist and is not created for the caller; the save reports false.
    EXPECT_FALSE(g.save((dir / "no_such_folder" / "drive_auth.cfg").string()));
    std::filesystem::create_directory(dir / "blocked.cfg");
    EXPECT_FALSE(g.save((dir / "blocked.cfg").string()));  // rename over a folder fails
    // Neither failed save may touch the file from before, and the folder in the way must still be
    // a folder.
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked.cfg"));
}

// The counterpart to OWNER_ONLY: a new file saved with the default mode gets 0644, so its owner
// can write it and everyone else can read it.
TEST(SectionedConfigFile, NewFilesAreReadableByOthersUnlessAsked) {
    test::TempDir dir;
    const std::string path = (dir / "warp.cfg").string();
    SectionedConfigFile f;
    f.set("slot_1", "mesh", false);
    ASSERT_TRUE(f.save(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace vxr

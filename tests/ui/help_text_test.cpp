/*
 * Checks the table of help cards and the lookup over it. The expected keys come from groups()
 * through expected_keys(), and the expected titles from rule_title() unless title_overrides()
 * holds the full key, so a change to the cards must be made here as well. Lengths are measured by
 * code_points(), not in bytes. The lookup cases name the card they expect by its key, and entry()
 * fetches that card from the table by plain comparison, which keeps the expected result
 * independent of HelpText::find.
 */
#include "ui/help_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vxr {
namespace {

// The card keys written out here independently of the table, group by group as the panels caption them,
// so a renamed or missing card shows up as a named failure.
struct Group {
    // Serves both as the section card's key and as the part before the "/" in the key of every
    // row.
    std::string name;
    // False where the group has no card of its own: NAV gives "NAV/PREV" and the other rows, but
    // no key "NAV".
    bool section_card;
    // May be empty: CLIP GRID adds its section key and nothing else.
    std::vector<std::string> rows;
};

const std::vector<Group>& groups() {
    // Built on the first call and shared afterwards. The order of groups and rows is free, because
    // the keys are compared as sets.
    static const std::vector<Group> g = {
        {"NAV", false, {"PREV", "NEXT", "MODE", "FX", "SRC", "TAP", "WRP", "MSK", "LIB", "PERF", "REC"}},
        {"SWITCH MODE", true, {"MANUAL", "SEQUENTIAL", "RANDOM", "LFO"}},
        {"MODE SETTINGS", true, {"LFO SEC/CLIP", "RANDOM RATE", "AUDIO-SWITCH ON", "ADVANCE ON"}},
        {"LANE B", true,
         {"ARM LANE B", "B SOURCE:", "CROSSFADE", "XFADE MODE:", "BEAT EVERY:", "LFO PERIOD:", "SWITCH:",
          "B PATTERN AUTO", "B BAR OFFSET"}},
        {"AUDIO INPUT", true,
         {"MIC:", "INPUT LEVEL", "INPUT GAIN", "NOISE FLOOR", "LEARN FLOOR", "ONSET SENS"}},
        {"MOD MATRIX", true,
         {"INTENSITY OUT", "SOURCES", "MATRIX ON", "AMOUNT", "BASE", "RECIPES", "SLOT", "→", "DEPTH",
          "INVERT (DUCK)", "CURVE"}},
        {"BEAT FLIP", true,
         {"FLIP ON", "SUBDIVISION", "MODE", "SOURCE", "TREATMENT", "AUTO-CHANGE", "…ADVANCING", "AXIS",
          "TRIGGER"}},
        {"AUDIO SPEED", true, {"AUDIO SPEED ON", "MAX SPEED"}},
        {"TRACKING", true,
         {"HEAD X·Y·Z", "TRACKING:", "MODE:", "LENS:", "RANGE (ZOOM)", "AE LOCK:", "EXPOSURE", "CROWD SLOTS:",
          "PER-SLOT OSC:", "FILTER CUTOFF", "FILTER BETA", "REBASELINE DEPTH", "OSC OUT:", "OSC TARGETS",
          "TRIGGER LANES", "TRACKER VIEW:", "HANDS"}},
        {"SOURCES & LIBRARY", true,
         {"CLIP GRID…", "CLIPS FOLDER:", "IMPORT CLIPS", "IMPORT PACK", "LOAD DEMO CLIPS", "GET MORE CLIPS…",
          "LOCAL FILES…", "RECORDINGS…", "CLIP SERVER…", "GOOGLE DRIVE…", "RESCAN CLIPS FOLDER"}},
        {"OUTPUT", true,
         {"DISPLAY:", "MIRROR FILL:", "FLIP UI 180", "IDLE SCREEN", "LED PANEL", "PANEL IP:", "LED FIT:",
          "LED SOURCE:", "LIFE RATE:", "LIFE RULE:", "LED SEND RATE", "REC SEGMENT", "REC AUDIO"}},
        {"VIDEO LINK", true, {"VIDEO LINK", "LINK ROLE:", "AUTO-PULL CAM", "LATENCY STAMP", "PHASE TRIM"}},
        {"MASK IMAGE", true, {"MASK IMG:", "MASK FIT:", "MASK INVERT", "MASK OPACITY"}},
        {"EFFECT", true,
         {"OFF", "RGB SHIFT", "KALEIDOSCOPE", "FEEDBACK", "PIXELATE", "CHROMA", "ASCII", "GLITCH", "BLOOM",
          "DISPLACE", "TRAILS", "SLIT-SCAN", "SOLARIZE", "CROWD", "HUD", "HUD RINGS"}},
        {"EFFECT SETTINGS", true, {}},
        {"FX RGB SHIFT", false, {"AMOUNT"}},
        {"FX KALEIDOSCOPE", false, {"SEGMENTS"}},
        {"FX FEEDBACK", false, {"ZOOM", "ROTATION", "DECAY"}},
        {"FX PIXELATE", false, {"COARSE BLOCKS"}},
        {"FX CHROMA", false, {"AMOUNT", "JITTER"}},
        {"FX ASCII", false, {"DENSITY", "SPACING"}},
        {"FX GLITCH", false, {"BLOCK COUNT", "BLOCK SIZE", "BLOCK ASPECT"}},
        {"FX BLOOM", false, {"THRESHOLD", "RADIUS"}},
        {"FX DISPLACE", false, {"SCALE", "SPEED"}},
        {"FX TRAILS", false, {"DECAY"}},
        {"FX SLIT-SCAN", false, {"SPAN"}},
        {"FX SOLARIZE", false, {"THRESHOLD"}},
        {"FX HUD", false, {"HUD SCALE", "WEIGHT"}},
        {"FX HUD RINGS", false, {"RING SCALE", "STEPS", "RINGS", "THICKNESS"}},
        {"HELP", true, {"HELP MODE", "SHOW THE WELCOME TOUR"}},
        {"CLIP GRID", true, {}},
        {"SEQUENCER", true,
         {"LANE A", "LANE B", "SLOT", "SAVE", "LOAD", "DEL", "CLEAR", "BARS PER SLOT", "SHUFFLE", "AUTO"}},
        {"ABOUT", true, {"VERSION:", "SUPPORT:", "PRIVACY POLICY…"}},
    };
    return g;
}

std::vector<std::string> expected_keys() {
    std::vector<std::string> keys;
    // HELP, with a section card and two rows, gives three keys: "HELP", "HELP/HELP MODE" and
    // "HELP/SHOW THE WELCOME TOUR".
    for (const Group& g : groups()) {
        if (g.section_card) keys.push_back(g.name);
        for (const std::string& row : g.rows) keys.push_back(g.name + "/" + row);
    }
    return keys;
}

// The titles that do not follow the rule.
const std::map<std::string, std::string>& title_overrides() {
    // Looked up by the full key, since the same row caption may appear in several groups: "SLOT"
    // is overridden under MOD MATRIX but follows the rule under SEQUENCER. "LFO SEC/CLIP" has to
    // be here because its own slash would make the rule return just "CLIP".
    static const std::map<std::string, std::string> m = {
        {"NAV/WRP", "WRP — WARP"},
        {"NAV/MSK", "MSK — MASKS"},
        {"NAV/LIB", "LIB — LIBRARY"},
        {"NAV/PERF", "PERF — PERFORM"},
        {"NAV/REC", "REC — RECORD"},
        {"MODE SETTINGS/LFO SEC/CLIP", "LFO SEC/CLIP"},
        {"MODE SETTINGS/AUDIO-SWITCH ON", "AUDIO-SWITCH"},
        {"MOD MATRIX/SLOT", "SLOT — SOURCE"},
        {"MOD MATRIX/→", "SLOT — TARGET"},
        {"TRACKING/TRACKING:", "TRACKING ON/OFF"},
        {"SOURCES & LIBRARY/RESCAN CLIPS FOLDER", "RESCAN"},
        {"VIDEO LINK/VIDEO LINK", "VIDEO LINK ON"},
        {"HELP/SHOW THE WELCOME TOUR", "THE TOUR"},
    };
    return m;
}

// The key's last "/" part without a trailing ":" or "…"; a section key is its own title.
std::string rule_title(const std::string& key) {
    // Without a slash the whole key is kept; with one, the text starts just after the last slash,
    // so "NAV/TAP" gives "TAP".
    std::string t = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
    // The ellipsis takes several bytes in UTF-8, so it is compared and cut as a string, while the
    // colon below is a single char.
    const std::string ellipsis = "…";
    // At most one ending is removed: "AUDIO INPUT/MIC:" becomes "MIC", and "ABOUT/PRIVACY POLICY…"
    // becomes "PRIVACY POLICY".
    if (!t.empty() && t.back() == ':') {
        t.pop_back();
    } else if (t.size() >= ellipsis.size() && t.compare(t.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        t.resize(t.size() - ellipsis.size());
    }
    return t;
}

// Characters as the performer sees them: UTF-8 code points, so "—" and "·" count once.
std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the top bits 10, so the mask leaves 0x80 for them and they add
    // nothing. The dash "—" is E2 80 94 and adds 1 + 0 + 0.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Exact match only, with null for an unknown key. The loop variable is a reference, so the pointer
// returned leads to the table's own entry and not to a copy.
const HelpCardEntry* entry(const std::string& key) {
    for (const HelpCardEntry& e : HelpText::CARDS)
        if (e.key == key) return &e;
    return nullptr;
}

TEST(HelpText, HoldsExactlyTheListedKeys) {
    const std::vector<std::string> keys = expected_keys();
    // Guards the list above before it is used as the measure: a row dropped there by accident
    // stops the test here.
    ASSERT_EQ(keys.size(), 181u);
    ASSERT_EQ(HelpText::CARDS.size(), 181u);
    std::set<std::string> in_table;
    for (const HelpCardEntry& e : HelpText::CARDS) {
        // The insert reports false for a key already present. The size check alone would miss a
        // duplicate that takes the place of a missing card, as the total would still be 181.
        EXPECT_TRUE(in_table.insert(std::string(e.key)).second) << "duplicate key " << e.key;
    }
    // Compared in both directions, so that a renamed card is reported twice: its old key as
    // missing and its new key as unlisted.
    for (const std::string& k : keys) EXPECT_TRUE(in_table.count(k)) << "missing card " << k;
    const std::set<std::string> listed(keys.begin(), keys.end());
    for (const std::string& k : in_table) EXPECT_TRUE(listed.count(k)) << "unlisted card " << k;
}

TEST(HelpText, TitlesFollowTheRuleOrTheirOverride) {
    std::size_t overridden = 0;
    for (const HelpCardEntry& e : HelpText::CARDS) {
        const std::string key(e.key);
        const auto it = title_overrides().find(key);
        const std::string want = it != title_overrides().end() ? it->second : rule_title(key);
        // Adds 1 for each card whose title came from the overrides. The total must equal the 13
        // entries of that map, so an override whose key has left the table cannot go unnoticed.
        overridden += it != title_overrides().end();
        EXPECT_EQ(e.title, want) << key;
    }
    EXPECT_EQ(overridden, 13u);
}

TEST(HelpText, BodiesArePlainSentencesOfTheirLength) {
    std::size_t total = 0;
    for (const HelpCardEntry& e : HelpText::CARDS) {
        const std::string body(e.body);
        const std::size_t n = code_points(body);
        total += n;
        // Both limits count code points, so a dash or an ellipsis in a body does not use up extra
        // length.
        EXPECT_GE(n, 19u) << e.key;
        EXPECT_LE(n, 318u) << e.key;
        EXPECT_EQ(body.find_first_of("\n\r"), std::string::npos) << e.key;
        // Joined string literals betray themselves by doubled or missing blanks.
        EXPECT_EQ(body.find("  "), std::string::npos) << e.key;
        EXPECT_FALSE(body.front() == ' ' || body.back() == ' ') << e.key;
        // Rejects only the letters a to z; a body may still begin with a digit or a symbol.
        EXPECT_FALSE(body.front() >= 'a' && body.front() <= 'z') << e.key;
        EXPECT_EQ(body.back(), '.') << e.key;
        // Starting at 1 and stopping before the last character keeps both neighbours in range.
        // Writing i + 1 < size() rather than i < size() - 1 avoids the unsigned wrap on an empty
        // body.
        for (std::size_t i = 1; i + 1 < body.size(); ++i) {
            // Finds a blank lost after punctuation: "fades.Then" is flagged, while "0.5" passes
            // because a digit stands before the point. The casts are needed because the ctype
            // functions are undefined for negative char values, which UTF-8 bytes can be.
            const bool joined = (body[i] == '.' || body[i] == ',' || body[i] == ';') &&
                                std::islower(static_cast<unsigned char>(body[i - 1])) &&
                                std::isalpha(static_cast<unsigned char>(body[i + 1]));
            EXPECT_FALSE(joined) << e.key << " at " << i;
        }
    }
    // Bounds the text as a whole: over 181 cards this is an average of about 97 to 103 characters
    // each, so many bodies cannot grow together even if each stays within its own limit.
    EXPECT_GE(total, 17600u);
    EXPECT_LE(total, 18600u);
}

TEST(HelpText, TourIsFiveCardsInOrderAndStable) {
    const std::vector<std::string> titles = {"WELCOME", "THE PROJECTOR", "PLAYING A SET", "THE SOUND",
                                             "HELP IS UNDER YOUR FINGER"};
    const auto tour = HelpText::tour();
    // Must be an ASSERT, because the loop below indexes the expected titles with the tour's
    // positions.
    ASSERT_EQ(tour.size(), titles.size());
    for (std::size_t i = 0; i < tour.size(); ++i) {
        EXPECT_EQ(tour[i].title, titles[i]);
        const std::size_t n = code_points(tour[i].body);
        EXPECT_GE(n, 140u) << titles[i];
        EXPECT_LE(n, 367u) << titles[i];
        EXPECT_EQ(tour[i].body.find_first_of("\n\r"), std::string::npos) << titles[i];
        EXPECT_EQ(tour[i].body.find("  "), std::string::npos) << titles[i];
    }
    // A second call has to give the same cards in the same order, so a caller may ask again
    // instead of keeping the first result.
    const auto again = HelpText::tour();
    ASSERT_EQ(again.size(), tour.size());
    for (std::size_t i = 0; i < tour.size(); ++i) {
        EXPECT_EQ(again[i].title, tour[i].title);
        EXPECT_EQ(again[i].body, tour[i].body);
    }
}

// The form is decided by the slash: "SEQUENCER/" begins with the section key "SEQUENCER" yet finds
// nothing. For "EFFECT/HUD RINGS X" both "EFFECT/HUD" and "EFFECT/HUD RINGS" are prefixes, and the
// longer one must win whatever their order in the table.
TEST(HelpText, FindTakesTheExactKeyElseTheLongestPrefixOfTheSameForm) {
    struct Case {
        const char* key;
        const char* card;  // the key of the card expected, "" for none
    };
    const Case cases[] = {
        // exact keys, section and row alike
        {"SEQUENCER", "SEQUENCER"},
        {"CLIP GRID", "CLIP GRID"},
        {"SEQUENCER/LANE B", "SEQUENCER/LANE B"},
        {"MOD MATRIX/→", "MOD MATRIX/→"},
        {"BEAT FLIP/MODE", "BEAT FLIP/MODE"},
        {"EFFECT/HUD", "EFFECT/HUD"},
        // a live value after the caption
        {"AUDIO INPUT/MIC: OFF — TAP TO ALLOW", "AUDIO INPUT/MIC:"},
        {"AUDIO INPUT/MIC: BLOCKED (SETTINGS)", "AUDIO INPUT/MIC:"},
        {"TRACKING/MODE: CROWD", "TRACKING/MODE:"},
        {"OUTPUT/PANEL IP: 192.168.1.50", "OUTPUT/PANEL IP:"},
        {"OUTPUT/LIFE RATE: 1/BEAT", "OUTPUT/LIFE RATE:"},
        {"MODE SETTINGS/ADVANCE ON   KICK", "MODE SETTINGS/ADVANCE ON"},
        {"MOD MATRIX/SLOT 2   LEVEL", "MOD MATRIX/SLOT"},
        {"MOD MATRIX/→ FX A · BLOCK SIZE", "MOD MATRIX/→"},
        {"MOD MATRIX/CURVE   SQRT", "MOD MATRIX/CURVE"},
        {"BEAT FLIP/SOURCE  (WHICH HALF DRIVES)", "BEAT FLIP/SOURCE"},
        {"FX GLITCH/BLOCK ASPECT  (- TALL/+ WIDE)", "FX GLITCH/BLOCK ASPECT"},
        {"FX DISPLACE/SCALE  (RING SPACING)", "FX DISPLACE/SCALE"},
        {"MODE SETTINGS/LFO SEC/CLIP 0.50 S", "MODE SETTINGS/LFO SEC/CLIP"},
        // the longest prefix wins, and a prefix is not bounded at a word
        {"EFFECT/HUD RINGS", "EFFECT/HUD RINGS"},
        {"EFFECT/HUD RINGS X", "EFFECT/HUD RINGS"},
        {"NAV/PREVX", "NAV/PREV"},
        // a section key never answers a row key, nor a row key a section key
        {"SEQUENCER/", ""},
        {"SEQUENCER/NOT A BUTTON", ""},
        {"HELP/NOTHING", ""},
        {"NAV", ""},
        // nothing the registry would not build
        {"", ""},
        {"sequencer", ""},
        {"nav/prev", ""},
        {"FX CROWD/REACH", ""},
        {"FX CROWD", ""},
    };
    for (const Case& c : cases) {
        const HelpCard got = HelpText::find(c.key);
        // A miss is reported as an empty card, and there is no table entry to compare it with, so
        // the case ends here.
        if (std::string(c.card).empty()) {
            EXPECT_TRUE(got.empty()) << "'" << c.key << "' found " << got.title;
            continue;
        }
        // Title and body are compared with the table's entry and not with literals, so the wording
        // of a card can change without touching these cases.
        const HelpCardEntry* want = entry(c.card);
        // Catches a mistyped card key in the cases before the pointer is read.
        ASSERT_NE(want, nullptr) << c.card;
        EXPECT_EQ(got.title, want->title) << c.key;
        EXPECT_EQ(got.body, want->body) << c.key;
    }
}

}  // namespace
}  // namespace vxr

/*
 * Checks an editable list of clip ids and the record it is saved in. Edits and shuffles run with a
 * counter on the changed signal, so both the resulting order and the number of notices are tested.
 * The random source can be passed to the constructor, which lets one test fix the draws and
 * another use a seeded generator. The file tests write to a temporary directory and read back; an
 * empty optional means that the file holds no usable record.
 */
#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using Ids = std::vector<ClipId>;

// Insert positions and move targets are clamped to the list, but a move or remove whose source
// index is out of range does nothing. A move target is the place where the entry ends up: moving 0
// to 1 in a, b, c gives b, a, c.
TEST(Sequence, EditsChangeEntriesAndNotifyOnlyWhenSomethingChanged) {
    struct Case {
        const char* name;
        std::function<void(Sequence&)> op;
        Ids after;
        bool notified;
    };
    const Ids abc = {"a", "b", "c"};
    const std::vector<Case> cases = {
        {"append", [](Sequence& s) { s.append("d"); }, {"a", "b", "c", "d"}, true},
        {"append a repeat", [](Sequence& s) { s.append("a"); }, {"a", "b", "c", "a"}, true},
        {"insert middle", [](Sequence& s) { s.insert(1, "x"); }, {"a", "x", "b", "c"}, true},
        {"insert clamps low", [](Sequence& s) { s.insert(-4, "x"); }, {"x", "a", "b", "c"}, true},
        {"insert clamps high", [](Sequence& s) { s.insert(99, "x"); }, {"a", "b", "c", "x"}, true},
        {"move first past the end", [](Sequence& s) { s.move(0, 5); }, {"b", "c", "a"}, true},
        {"move last to front", [](Sequence& s) { s.move(2, 0); }, {"c", "a", "b"}, true},
        {"move forward one", [](Sequence& s) { s.move(0, 1); }, {"b", "a", "c"}, true},
        {"move from out of range", [](Sequence& s) { s.move(3, 0); }, abc, false},
        {"move from negative", [](Sequence& s) { s.move(-1, 0); }, abc, false},
        {"move onto itself", [](Sequence& s) { s.move(1, 1); }, abc, false},
        {"remove middle", [](Sequence& s) { s.remove_at(1); }, {"a", "c"}, true},
        {"remove out of range", [](Sequence& s) { s.remove_at(3); }, abc, false},
        {"remove negative", [](Sequence& s) { s.remove_at(-1); }, abc, false},
        {"clear", [](Sequence& s) { s.clear(); }, {}, true},
        {"from_array", [](Sequence& s) { s.from_array({"z"}); }, {"z"}, true},
        {"from_array same", [](Sequence& s) { s.from_array({"a", "b", "c"}); }, abc, false},
    };
    for (const auto& c : cases) {
        Sequence s;
        s.from_array(abc);
        int notes = 0;
        // Connected after the list is filled, so the notice from from_array is not counted.
        s.changed.connect([&] { ++notes; });
        c.op(s);
        EXPECT_EQ(s.to_array(), c.after) << c.name;
        EXPECT_EQ(notes, c.notified ? 1 : 0) << c.name;
    }

    Sequence empty;
    int notes = 0;
    empty.changed.connect([&] { ++notes; });
    empty.clear();
    empty.set_label("");
    EXPECT_EQ(notes, 0);
    empty.set_label("SET 1");
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(empty.label(), "SET 1");
}

TEST(Sequence, QueriesIgnoreBadIndices) {
    Sequence s;
    s.from_array({"a", "b", "a"});
    EXPECT_EQ(s.size(), 3);
    EXPECT_FALSE(s.is_empty());
    EXPECT_EQ(s.get_id(1), "b");
    EXPECT_EQ(s.get_id(3), "");
    EXPECT_EQ(s.get_id(-1), "");
    EXPECT_EQ(s.find_id("a"), 0);
    EXPECT_EQ(s.find_id("a", 1), 2);
    // A negative start searches from the beginning, and a start at the size finds nothing and
    // gives -1.
    EXPECT_EQ(s.find_id("a", -5), 0);
    EXPECT_EQ(s.find_id("a", 3), -1);
    EXPECT_EQ(s.find_id("q"), -1);
}

// The argument is the index of an entry to keep track of, and the shuffle returns its id so that a
// caller can find it again in the new order.
TEST(Sequence, ShuffleIsFisherYatesWithTheInjectedSource) {
    // Draws of 0 swap each slot from the top with slot 0.
    Sequence s([] { return 0u; });
    s.from_array({"a", "b", "c", "d"});
    int notes = 0;
    s.changed.connect([&] { ++notes; });
    EXPECT_EQ(s.shuffle_fisher_yates(2), "c");
    // Step by step from a, b, c, d: swapping slot 3 with 0 gives d, b, c, a, then slot 2 gives c,
    // b, d, a, then slot 1 gives b, c, d, a.
    EXPECT_EQ(s.to_array(), (Ids{"b", "c", "d", "a"}));
    EXPECT_EQ(s.find_id("c"), 1);
    EXPECT_EQ(notes, 1);

    EXPECT_EQ(s.shuffle_fisher_yates(7), "");  // out of range: nothing kept, still shuffled and notified
    EXPECT_EQ(notes, 2);
    Sequence one;
    one.from_array({"a"});
    int one_notes = 0;
    one.changed.connect([&] { ++one_notes; });
    EXPECT_EQ(one.shuffle_fisher_yates(0), "a");
    EXPECT_EQ(one_notes, 1);
}

// Six orders over 60000 trials should come up about 10000 times each, and 1000 either way is
// allowed. Swapping each slot with one drawn from the whole list would give some orders 4 / 27 and
// others 5 / 27 of the trials, about 8889 and 11111, which fails. The seed is fixed, so the counts
// repeat from run to run.
TEST(Sequence, ShuffleGivesEveryOrderEquallyOften) {
    std::mt19937 gen(12345);
    Sequence s([&] { return static_cast<std::uint32_t>(gen()); });
    std::map<Ids, int> seen;
    const int trials = 60000;
    for (int t = 0; t < trials; ++t) {
        s.from_array({"a", "b", "c"});
        s.shuffle_fisher_yates();
        ++seen[s.to_array()];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, n] : seen) EXPECT_NEAR(n, trials / 6, trials / 60) << order[0] << order[1] << order[2];
}

TEST(SequenceFile, SavedRecordReadsBack) {
    test::TempDir dir;
    const std::string path = (dir / "sequence").string();
    Sequence s;
    s.from_array({"811c9dc5", "e40c292c", "811c9dc5"});
    // The label holds a quote, an equals sign, a line break and brackets, which the file's own
    // syntax uses, so they must be escaped to read back unchanged.
    s.set_label("Gig \"2\" =\n[x]");
    ASSERT_TRUE(write_sequence_file(path, s));
    auto r = read_sequence_file(path);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->entries, s.to_array());
    EXPECT_EQ(r->label, s.label());

    // An empty list is still a valid record: reading gives a value with no entries, not an empty
    // optional.
    ASSERT_TRUE(write_sequence_file(path, Ids{}, ""));
    r = read_sequence_file(path);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->entries.empty());
}

TEST(SequenceFile, BadFilesGiveNothingAndStrayIdsAreDropped) {
    test::TempDir dir;
    const std::vector<std::pair<const char*, const char*>> nothing = {
        {"missing", nullptr},
        {"malformed", "[sequence]\nentries = texts[\"811c9dc5\"\n"},
        {"no entries", "[sequence]\nlabel = \"x\"\n"},
        {"entries of another type", "[sequence]\nentries = reals[1.0]\n"},
        {"other section", "[other]\nentries = texts[]\n"},
    };
    for (const auto& [name, text] : nothing) {
        std::string path = (dir / name).string();
        // A null text stands for a file that is not written, so the read meets a missing path.
        if (text) dir.write(name, text);
        EXPECT_FALSE(read_sequence_file(path).has_value()) << name;
    }
    dir.write("stray", "[sequence]\nentries = texts[\"811c9dc5\", \"../../etc\", \"811C9DC5\", \"e40c292c\"]\n");
    auto r = read_sequence_file((dir / "stray").string());
    ASSERT_TRUE(r.has_value());
    // Ids that are not eight lowercase hex digits are dropped one by one, here a path and an
    // uppercase spelling, and the rest keep their order. A missing label is read as empty and does
    // not spoil the record.
    EXPECT_EQ(r->entries, (Ids{"811c9dc5", "e40c292c"}));
    EXPECT_EQ(r->label, "");
}

}  // namespace
}  // namespace vxr

/*
 * Runs the Life automaton without a GPU: the graphics argument is null and time moves when a test
 * moves it. The tests load a hand-built grid, advance it with step(), process() or on_beat(), and
 * then compare the cells, the picture bytes or the counters. draw_count() tells how many times the
 * picture was drawn, and stale_count() how close the grid is to being reseeded. One test checks
 * single steps against a second, plainer implementation of the rule. The random seeds are fixed,
 * so every run sees the same grids.
 */
#include "engine/life_source.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "platform/scene/clock.h"

namespace vxr {
namespace {

using Cells = std::vector<std::uint8_t>;

// Builds a row-major grid with the listed cells set to 1. Pairs are (x, y), column first, so on a
// 16-wide grid {7, 6} lands at 6 * 16 + 7 = 103. The pairs are not range-checked and must lie
// inside the grid.
Cells with(int w, int h, std::initializer_list<std::pair<int, int>> live) {
    Cells c(static_cast<size_t>(w) * h, 0);
    for (auto [x, y] : live) c[static_cast<size_t>(y) * w + x] = 1;
    return c;
}

// The rule applied the plain way, for comparison.
Cells reference_step(const Cells& g, int w, int h, bool wrap, const LifeSource::ParsedRule& r) {
    std::set<int> birth(r.birth.begin(), r.birth.end()), survive(r.survival.begin(), r.survival.end());
    // The result goes to a second grid because every neighbour count must come from the old
    // generation.
    Cells out(g.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy) continue;
                    int xx = x + dx, yy = y + dy;
                    // Adding the size first keeps the remainder from going negative: for x = 0 and
                    // dx = -1 on 16 columns, (-1 + 16) % 16 = 15, while -1 % 16 is -1 in C++.
                    if (wrap) xx = (xx + w) % w, yy = (yy + h) % h;
                    else if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    // The sum is a neighbour count only because cells hold exactly 0 or 1.
                    n += g[static_cast<size_t>(yy) * w + xx];
                }
            // count(n) on a set is 0 or 1, so it answers whether n is listed. An empty survival
            // set therefore kills every live cell.
            bool live = g[static_cast<size_t>(y) * w + x] ? survive.count(n) : birth.count(n);
            out[static_cast<size_t>(y) * w + x] = live ? 1 : 0;
        }
    return out;
}

// The clock is declared before the source that is built on it, so it is constructed first and
// destroyed last. It stands still unless a test advances it, which keeps the timed rule change out
// of the tests that only step.
struct Fixture {
    FakeClock clock;
    LifeSource life;
    explicit Fixture(int w = 16, int h = 16, std::uint32_t seed = 7) : life(nullptr, clock, seed, w, h) {
        life.select_rule(0, false);  // Conway
    }
};

TEST(LifeSource, ParseRuleReadsBirthAndSurvivalDigits) {
    struct Case {
        const char* spec;
        std::vector<int> birth, survival;
    };
    // Covers lower case, a rule with no survival digits, one with no S part at all, and stray
    // characters between digits, which are skipped: "Bx3/S2 3" reads as B3/S23.
    const Case cases[] = {
        {"B3/S23", {3}, {2, 3}},         {"B234/S", {2, 3, 4}, {}},
        {"b36/s23", {3, 6}, {2, 3}},     {"B3", {3}, {}},
        {"B1357/S02468", {1, 3, 5, 7}, {0, 2, 4, 6, 8}}, {"Bx3/S2 3", {3}, {2, 3}},
    };
    for (const Case& c : cases) {
        auto r = LifeSource::parse_rule(c.spec);
        EXPECT_EQ(r.birth, c.birth) << c.spec;
        EXPECT_EQ(r.survival, c.survival) << c.spec;
    }
}

TEST(LifeSource, BlinkerOscillatesGliderTravelsAndEdgesFollowWrap) {
    Fixture f;
    Cells horizontal = with(16, 16, {{6, 7}, {7, 7}, {8, 7}}), vertical = with(16, 16, {{7, 6}, {7, 7}, {7, 8}});
    ASSERT_TRUE(f.life.load_cells(horizontal));
    f.life.step();
    EXPECT_EQ(f.life.cells(), vertical);
    f.life.step();
    EXPECT_EQ(f.life.cells(), horizontal);

    // A glider moves one cell down and right every 4 generations, and comes home round the torus.
    Cells glider = with(16, 16, {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
    ASSERT_TRUE(f.life.load_cells(glider));
    for (int k = 0; k < 4; ++k) f.life.step();
    EXPECT_EQ(f.life.cells(), with(16, 16, {{2, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
    // With the 4 steps above this makes 64 generations, and 64 / 4 = 16 cells of travel, exactly
    // the width and height of the torus.
    for (int k = 0; k < 60; ++k) f.life.step();
    EXPECT_EQ(f.life.cells(), glider);

    // A blinker on the top edge: across it on a torus, cut by it without wrap.
    Cells edge = with(16, 16, {{6, 0}, {7, 0}, {8, 0}});
    f.life.load_cells(edge);
    f.life.step();
    // Cells (7, 15) and (7, 1) each see the three live cells of row 0 and are born; the ends of
    // the blinker have one neighbour and die. Without wrap there is no row 15 next to row 0, so
    // only two cells remain below.
    EXPECT_EQ(f.life.cells(), with(16, 16, {{7, 15}, {7, 0}, {7, 1}}));
    f.life.wrap = false;
    f.life.load_cells(edge);
    f.life.step();
    EXPECT_EQ(f.life.cells(), with(16, 16, {{7, 0}, {7, 1}}));
}

TEST(LifeSource, StepMatchesAPlainReferenceForEveryRule) {
    std::mt19937 rng(11);
    for (int rule = 0; rule < 14; ++rule)
        for (bool wrap : {true, false}) {
            // Width and height differ, so an index that mixes them up gives a wrong grid here,
            // which a square one could hide.
            Fixture f(20, 12);
            f.life.select_rule(rule, false);
            f.life.wrap = wrap;
            // A generous stagnation limit, so that the single step compared below is not replaced
            // by a reseed.
            f.life.stale_gens = 60;
            std::bernoulli_distribution live(0.35);
            Cells g(20 * 12);
            for (auto& c : g) c = live(rng) ? 1 : 0;
            f.life.load_cells(g);
            Cells want = reference_step(g, 20, 12, wrap, LifeSource::parse_rule(LifeSource::RULES[rule].spec));
            // The step would put a fresh seed in place of an empty grid, and there would be
            // nothing to compare with the reference.
            if (std::count(want.begin(), want.end(), 1) == 0) continue;  // would reseed at once
            f.life.step();
            EXPECT_EQ(f.life.cells(), want) << LifeSource::RULES[rule].id << " wrap " << wrap;
        }
}

TEST(LifeSource, StagnationReseedsAndAnEmptyGridIsNeverShown) {
    Fixture f;
    // A dying cell: reseeded at once; the draw is the reseed's, with cells live.
    f.life.load_cells(with(16, 16, {{3, 3}}));
    auto draws = f.life.draw_count();
    // The lone cell has no neighbours and dies, so the empty result is replaced within this same
    // step. One draw, not two, shows that the empty grid was not drawn in between.
    f.life.step();
    EXPECT_EQ(f.life.draw_count(), draws + 1);
    EXPECT_GT(std::count(f.life.cells().begin(), f.life.cells().end(), 1), 0);
    EXPECT_EQ(f.life.stale_count(), 0);
    // A still life and a period-2 blinker: replaced by the 12th generation that repeats the current or
    // the previous grid (the blinker's first generation is new).
    struct Stuck {
        Cells start;
        int reseed_at;
    };
    for (const Stuck& s : {Stuck{with(16, 16, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}), 12},
                           Stuck{with(16, 16, {{6, 7}, {7, 7}, {8, 7}}), 13}}) {
        f.life.load_cells(s.start);
        // Stops one generation short of the reseed. The block repeats in all 11 steps; the blinker
        // takes 12, of which the first is new and the other 11 match the grid before the current
        // one. Both arrive at a stale count of 11.
        for (int k = 1; k < s.reseed_at; ++k) f.life.step();
        EXPECT_EQ(f.life.stale_count(), 11);
        Cells phase = f.life.cells();
        f.life.step();
        EXPECT_EQ(f.life.stale_count(), 0);
        EXPECT_NE(f.life.cells(), phase);
        EXPECT_NE(f.life.cells(), s.start);
    }
    // Serviettes has no survival: every live cell dies each generation.
    f.life.select_rule(5, false);
    // Each cell of the block has three live neighbours, enough to survive under Conway, so their
    // death shows that the empty survival list is honoured.
    f.life.load_cells(with(16, 16, {{7, 7}, {8, 7}, {7, 8}, {8, 8}}));
    f.life.step();
    for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{7, 7}, {8, 7}, {7, 8}, {8, 8}})
        EXPECT_EQ(f.life.cells()[static_cast<size_t>(y) * 16 + x], 0);
}

TEST(LifeSource, SeedsPlaceTheirCellsWhereTheRulesSay) {
    FakeClock clock;
    // With no size given the grid is 64 x 64, which is why the helpers index by 64 and the
    // densities divide by 4096.
    LifeSource life(nullptr, clock, 3);
    auto live_at = [&](int x, int y) { return life.cells()[static_cast<size_t>(y) * 64 + x] == 1; };
    auto live_count = [&] { return std::count(life.cells().begin(), life.cells().end(), 1); };
    life.select_rule(6);  // Fredkin: one cell
    EXPECT_EQ(live_count(), 1);
    EXPECT_TRUE(live_at(32, 32));
    life.select_rule(5);  // Serviettes: a block
    EXPECT_EQ(live_count(), 4);
    EXPECT_TRUE(live_at(32, 32) && live_at(33, 32) && live_at(32, 33) && live_at(33, 33));
    life.select_rule(2);  // Maze: random at its density
    EXPECT_NEAR(live_count() / 4096.0, 0.06, 0.02);
    // The scale multiplies the rule's own density: 0.06 * 4 = 0.24, about 983 of 4096 cells once
    // the grid is reseeded.
    life.density_scale = 4;
    life.reseed();
    EXPECT_NEAR(live_count() / 4096.0, 0.24, 0.03);

    // Conway stamps one of the four patterns centred, plus 2 to 4 gliders anywhere.
    struct Where {
        const char* name;
        int row, col;
    };
    // Top-left corner of each pattern when centred, rounded down. The pulsar is 13 x 13, so (64 -
    // 13) / 2 = 25 for both; the gun is 36 wide and 9 high, so column 14 and row 27.
    const Where where[] = {{"gosper_gun", 27, 14}, {"acorn", 30, 28}, {"r_pentomino", 30, 30}, {"pulsar", 25, 25}};
    std::set<std::string> seen;
    // Tries seeds until all four patterns have turned up, giving up after 59. A new source is
    // already seeded, so its cells can be inspected without a step.
    for (std::uint32_t seed = 1; seed < 60 && seen.size() < 4; ++seed) {
        LifeSource l(nullptr, clock, seed);
        for (const Where& w : where) {
            std::istringstream rows(LifeSource::pattern_text(w.name));
            int j = 0, cells = 0, found = 0;
            for (std::string row; std::getline(rows, row); ++j)
                for (size_t i = 0; i < row.size(); ++i)
                    if (row[i] == 'O') {
                        ++cells;
                        found += l.cells()[static_cast<size_t>(w.row + j) * 64 + w.col + static_cast<int>(i)];
                    }
            // The pattern counts as present only if all its cells are live; other live cells do
            // not matter, since gliders may land anywhere.
            if (found == cells) {
                seen.insert(w.name);
                long extra = std::count(l.cells().begin(), l.cells().end(), 1) - cells;
                EXPECT_GT(extra, 0) << w.name;
                // Four gliders of 5 cells give at most 20; overlaps can only lower the number.
                EXPECT_LE(extra, 20) << w.name;
            }
        }
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(LifeSource, FreeClockStepsAtMostFourAndDropsTheBacklogBeatClockStepsOnBeats) {
    Fixture f;
    Cells glider = with(16, 16, {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
    f.life.load_cells(glider);
    auto draws = f.life.draw_count();
    f.life.process(0.5);  // stopped: nothing
    EXPECT_EQ(f.life.draw_count(), draws);
    f.life.set_running(true);
    f.life.process(0.5);  // 6 due at 12 Hz: 4 run, the rest dropped
    EXPECT_EQ(f.life.draw_count(), draws + 4);
    // A generation is due every 1/12 s, about 0.083. 0.05 alone is too little, which shows that
    // the two generations left over were dropped; with the next 0.04 the sum is 0.09 and one runs.
    f.life.process(0.05);
    EXPECT_EQ(f.life.draw_count(), draws + 4);
    f.life.process(0.04);
    EXPECT_EQ(f.life.draw_count(), draws + 5);

    EXPECT_DOUBLE_EQ(f.life.generation_interval_sec(), 1.0 / 12);
    f.life.clock_mode = LifeSource::Clock::BEAT;
    EXPECT_DOUBLE_EQ(f.life.generation_interval_sec(), 0.125);  // 120 BPM, 4 per beat
    // A tempo of 0, like 0 generations per beat below, gives no usable beat interval, so the
    // free-running 1/12 s is used instead.
    f.life.set_bpm(0);
    EXPECT_DOUBLE_EQ(f.life.generation_interval_sec(), 1.0 / 12);
    f.life.set_bpm(120);
    f.life.gens_per_beat = 0;
    EXPECT_DOUBLE_EQ(f.life.generation_interval_sec(), 1.0 / 12);
    f.life.gens_per_beat = 4;

    draws = f.life.draw_count();
    f.life.process(0.1);
    f.life.on_beat();  // clears the spacing, steps at once
    EXPECT_EQ(f.life.draw_count(), draws + 1);
    // Had the 0.1 s from before the beat been kept, the sum of 0.2 would exceed the 0.125 s
    // interval and a generation would run.
    f.life.process(0.1);  // 0.1 since the beat: not yet
    EXPECT_EQ(f.life.draw_count(), draws + 1);
    f.life.clock_mode = LifeSource::Clock::FREE;
    // A beat is ignored in free mode, and again below when the source is stopped, so the draw
    // count stays where it was.
    f.life.on_beat();
    f.life.clock_mode = LifeSource::Clock::BEAT;
    f.life.set_running(false);
    f.life.on_beat();
    EXPECT_EQ(f.life.draw_count(), draws + 1);
}

TEST(LifeSource, RulesSelectWrapCycleAfterTheHoldAndReport) {
    Fixture f;
    std::vector<std::string> reported;
    // Connected after the fixture has chosen Conway, so that first choice is not in the list.
    // Indices wrap over the 14 rules: -1 is the last one and 14 the first.
    f.life.rule_changed.connect([&](std::string id, std::string label, std::string spec) {
        reported.push_back(id + "|" + label + "|" + spec);
    });
    f.life.select_rule(-1);
    EXPECT_EQ(f.life.rule_id(), "replicator");
    f.life.select_rule(14);
    EXPECT_EQ(f.life.rule_id(), "conway");
    f.life.next_rule();
    EXPECT_EQ(reported, (std::vector<std::string>{"replicator|Replicator|B1357/S1357", "conway|Conway|B3/S23",
                                                  "highlife|HighLife|B36/S23"}));
    // The hold time runs from the start; a generation after it moves on.
    f.life.select_rule(0, false);
    // A glider keeps changing, so no stagnation reseed interferes while the hold time is tested.
    f.life.load_cells(with(16, 16, {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    f.life.set_running(true);
    // 44 s is still inside the hold and 44 + 2 = 46 s is past it, so the two steps bracket the
    // limit.
    f.clock.advance_sec(44);
    f.life.step();
    EXPECT_EQ(f.life.rule_id(), "conway");
    f.clock.advance_sec(2);
    f.life.step();
    EXPECT_EQ(f.life.rule_id(), "highlife");
    f.life.cycle = false;
    f.clock.advance_sec(100);
    f.life.step();
    EXPECT_EQ(f.life.rule_id(), "highlife");
}

TEST(LifeSource, PictureUsesThePaletteAndTrailsFade) {
    Fixture f;
    f.life.load_cells(with(16, 16, {{3, 3}, {10, 10}, {11, 10}, {10, 11}, {11, 11}}));  // a lone cell dies, a block stays
    // Held by reference across the step and the palette changes, so pixel() reads the current
    // picture each time. It has 3 bytes per cell in row order.
    const auto& rgb = f.life.picture_rgb();
    auto pixel = [&](int x, int y) {
        size_t k = (static_cast<size_t>(y) * 16 + x) * 3;
        return std::vector<int>{rgb[k], rgb[k + 1], rgb[k + 2]};
    };
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{230, 242, 255}));  // ice's live colour
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0}));
    f.life.step();
    // The dead cell: background + (trail - background) * 0.82.
    EXPECT_EQ(pixel(3, 3), (std::vector<int>{21, 94, 178}));
    // The new colour shows without a step, so changing the palette must repaint the picture
    // itself. The block is still live and so takes the live colour.
    f.life.set_palette("ember");
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{255, 224, 153}));
    f.life.set_palette("neon");
    EXPECT_EQ(f.life.palette(), "neon");
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{255, 224, 153}));
}

}  // namespace
}  // namespace vxr

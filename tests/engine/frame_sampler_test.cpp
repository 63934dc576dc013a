/*
 * Runs FrameSampler on a fake clock and a fixed start time, so that file names, window rows and
 * the summary can be compared as exact text. A run goes from start() through repeated frame()
 * calls, with note() adding lines between the rows, until its length is reached or the sampler is
 * destroyed. Output goes to a CSV file in the data folder, or to the log when that file cannot be
 * created.
 */
#include "engine/frame_sampler.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

constexpr std::int64_t STARTED = 1'700'000'000;
constexpr std::int64_t FRAME_US = 15'625;  // 1/64 s: window and warm-up sums stay exact

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(FrameSampler, RunNamesBecomeSafeFileNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"stage-A_2", "stage-A_2"},
        {"../../etc/passwd", "______etc_passwd"},
        {"..", "__"},
        {"a\\b:c*?\"<>|", "a_b_c______"},
        {"line\nbreak\r\t", "line_break__"},
        {"caf\xc3\xa9", "caf__"},
        {std::string(100, 'x'), std::string(64, 'x')},
    };
    // Replacement works byte by byte, so the two-byte é becomes two underscores. Dots are replaced
    // as well, and the result is cut at 64 characters.
    for (const auto& [in, want] : cases) EXPECT_EQ(sanitise_run_name(in), want) << in;
}

TEST(FrameSampler, WritesWindowsNotesAndASummaryOfTheFramesAfterTheWarmUp) {
    test::TempDir data;
    FakeClock clock;
    FrameSampler s4(data.path(), clock, [] { return STARTED; });
    // The line breaks in the name and the context value test that each stays on one line of the
    // log: they come out as spaces there, while the file name gets underscores.
    s4.start("../../etc/pass wd\n", 3.0, {{"device", "Test Box"}, {"effect", "Glitch\n# forged"}});
    EXPECT_DOUBLE_EQ(s4.run_secs(), 6.0);  // a run lasts at least 6 s

    // Frames of 1/64 s, with one hitch of 1/32 s in the second window and one at 5.5 s, after the warm-up.
    s4.frame();
    double t = 0.0;
    int frames = 0;
    // A full run takes 382 frames, so the cap only matters if done() never turns true.
    while (!s4.done() && frames < 1000) {
        // Comparing doubles with == works here because each step is a multiple of 1/64 and adds up
        // without rounding.
        const bool hitch = t == 0.5 || t == 5.5;
        clock.advance_usec(hitch ? 2 * FRAME_US : FRAME_US);
        t += hitch ? 2 * FRAME_US / 1e6 : FRAME_US / 1e6;
        s4.frame();
        ++frames;
        if (t == 2.0) s4.note("peer slot\nLOST");
    }
    ASSERT_TRUE(s4.done());
    EXPECT_DOUBLE_EQ(t, 6.0);
    s4.frame();  // after the end: nothing
    s4.note("late");

    // The log lands in the data folder under the sanitised name, nowhere else.
    const std::filesystem::path want = data / "s4_______etc_pass_wd__1700000000.csv";
    ASSERT_EQ(s4.log_path(), std::filesystem::absolute(want));
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    const auto lines = lines_of(test::read_file(want));
    // Guards the fixed indexes and the begin() + 4 below, which would run past the end of a
    // shorter file.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(# s4 run=\.\./\.\./etc/pass wd  secs=6 started=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d file=/.*s4_______etc_pass_wd__1700000000\.csv)")))
        << lines[0];
    EXPECT_EQ(lines[1], "# ctx device=Test Box");
    EXPECT_EQ(lines[2], "# ctx effect=Glitch # forged");
    EXPECT_EQ(lines[3], "t,fps,win_min_ms,win_max_ms,hitches");
    const std::vector<std::string> rest(lines.begin() + 4, lines.end());
    // A half-second window holds 32 frames, giving 64.0 fps; a hitch takes the time of two,
    // leaving 31 and 62.0. In the summary the one hitch among 64 kept frames is 1.562 %, enough to
    // show at p99 but not at p95, and the mean is 64 / 1.015625 s = 63.02.
    const std::vector<std::string> expected = {
        "0.5,64.0,15.6,15.6,0",
        "1.0,62.0,15.6,31.2,1",
        "1.5,64.0,15.6,15.6,0",
        "2.0,64.0,15.6,15.6,0",
        "# note t=2.0 peer slot LOST",
        "2.5,64.0,15.6,15.6,0",
        "3.0,64.0,15.6,15.6,0",
        "3.5,64.0,15.6,15.6,0",
        "4.0,64.0,15.6,15.6,0",
        "4.5,64.0,15.6,15.6,0",
        "5.0,64.0,15.6,15.6,0",
        "5.5,64.0,15.6,15.6,0",
        "6.0,62.0,15.6,31.2,1",
        // Kept: the frames ending at 5.0 s and after: 63 of 15.625 ms and one of 31.25 ms.
        "# summary run=../../etc/pass wd  frames=64 (first 5 s excluded) notes=1",
        "# p50.0_ms=15.62",
        "# p90.0_ms=15.62",
        "# p95.0_ms=15.62",
        "# p99.0_ms=31.25",
        "# p99.9_ms=31.25",
        "# max_ms=31.25",
        "# hitches_gt_20ms=1 (1.562%)",
        "# mean_fps=63.02",
        "# done",
    };
    EXPECT_EQ(rest, expected);
}

TEST(FrameSampler, NoRunWithoutANameAndConsoleOnlyWhenTheFileCannotBeMade) {
    test::TempDir data;
    FakeClock clock;
    // Outlives both samplers below, so it also captures what the second one writes while being
    // destroyed.
    LogCapture log;
    {
        FrameSampler idle(data.path(), clock, [] { return STARTED; });
        idle.start("", 600.0, {});
        idle.frame();
        clock.advance_sec(1.0);
        idle.frame();
        idle.note("ignored");
        EXPECT_TRUE(idle.run().empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));
    EXPECT_EQ(log.text(), "");

    // A file of the same name exists already: it is kept, and the run goes to the console.
    const auto existing = data.write("s4_soak_1700000000.csv", "precious\n");
    {
        FrameSampler s4(data.path(), clock, [] { return STARTED; });
        s4.start("soak", 10.0, {{"device", "x"}});
        EXPECT_TRUE(s4.log_path().empty());
        s4.frame();
        // One frame of 500 ms fills a whole window: 2.0 fps and one hitch. It ends within the
        // first 5 s, so the summary counts no frames and goes straight to "# done" without
        // percentiles.
        clock.advance_sec(0.5);
        s4.frame();
        s4.note("still here");
    }  // destroyed mid-run: finished, summary included
    EXPECT_EQ(test::read_file(existing), "precious\n");
    EXPECT_TRUE(log.contains("[s4] t,fps,win_min_ms,win_max_ms,hitches\n"));
    EXPECT_TRUE(log.contains("[s4] 0.5,2.0,500.0,500.0,1\n"));
    EXPECT_TRUE(log.contains("[s4] # note t=0.5 still here\n"));
    EXPECT_TRUE(log.contains("[s4] # summary run=soak frames=0 (first 5 s excluded) notes=1\n[s4] # done\n"));
}

}  // namespace
}  // namespace vxr

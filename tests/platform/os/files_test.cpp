/*
 * Exercises the file helpers on a real temporary folder: atomic writing, reading, listing and
 * copying. Failures are provoked with the system's own means, such as a file-size limit, a named
 * pipe or an absent folder, and not with fakes. After a failure the tests look at three things:
 * the result, the reason text, and what is left on disk. Process-wide settings changed on the way
 * are put back before anything is checked.
 */
#include "platform/os/files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

// Keeps the order list_dir gives, so the comparisons made with it also depend on the sorting by
// bytes.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : list_dir(dir).entries) out.push_back(e.name);
    return out;
}

// Gives the nine permission bits, or 0 when stat fails; no test expects 0, so an absent file fails
// the comparison.
unsigned mode_of(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    test::TempDir tmp;
    auto target = tmp.write("settings.cfg", "old");
    ASSERT_TRUE(write_file_atomic(target, "new contents"));
    EXPECT_EQ(test::read_file(target), "new contents");
    // The full listing is compared, so a temporary file left beside the target would fail the
    // test.
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"settings.cfg"}));
    std::string got;
    EXPECT_TRUE(read_file(target, got));
    EXPECT_EQ(got, "new contents");
}

// Three rules in turn: a new OWNER_ONLY file gets 0600, a plain write keeps the mode the file has,
// and OWNER_ONLY narrows an existing 0644 to 0600.
TEST(Files, OwnerOnlyFilesAndKeptModes) {
    test::TempDir tmp;
    auto secret = tmp / "drive_auth.cfg";
    ASSERT_TRUE(write_file_atomic(secret, "token", FileMode::OWNER_ONLY));
    EXPECT_EQ(mode_of(secret), 0600u);
    ASSERT_TRUE(write_file_atomic(secret, "token 2"));  // a later plain write does not widen it
    EXPECT_EQ(mode_of(secret), 0600u);
    auto shared = tmp.write("shared.cfg", "x");
    // Set outright, since the umask would otherwise decide which mode the file starts with.
    chmod(shared.c_str(), 0644);
    ASSERT_TRUE(write_file_atomic(shared, "y", FileMode::OWNER_ONLY));
    EXPECT_EQ(mode_of(shared), 0600u);
}

TEST(Files, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    test::TempDir tmp;
    auto target = tmp.write("regions.cfg", "the performer's regions");
    // A real short write: the file-size limit stops the temporary file part-way.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that write_file_atomic can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges. Of the 4096 bytes at most 16 fit.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    bool wrote = write_file_atomic(target, std::string(4096, 'z'), FileMode::NORMAL, &reason);
    // Put back before the checks, because the limit holds for the whole process and would also cut
    // short files written by later code. The limit goes first and the handler second, so the
    // signal is never deadly while the limit is low.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(wrote);
    EXPECT_NE(reason.find("write failed"), std::string::npos) << reason;
    EXPECT_EQ(test::read_file(target), "the performer's regions");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"regions.cfg"}));

    // Here it already fails at creating the temporary file, and the reason says so, unlike the
    // failed write above.
    EXPECT_FALSE(write_file_atomic(tmp / "no-such-folder" / "x.cfg", "x", FileMode::NORMAL, &reason));
    EXPECT_NE(reason.find("temporary"), std::string::npos) << reason;
}

TEST(Files, ListingIsSortedByBytesAndTellsFoldersFromFiles) {
    test::TempDir tmp;
    tmp.write("b.mp4", "12345");
    tmp.write("B.mp4", "1");
    tmp.write("\xc3\xa9t\xc3\xa9.mp4", "");
    tmp.write("sub/inner.mp4", "");
    DirListing l = list_dir(tmp.path());
    ASSERT_TRUE(l.ok);
    std::vector<std::string> names;
    for (const auto& e : l.entries) names.push_back(e.name);
    // Bytes compare as unsigned: 'B' is 0x42, 'b' is 0x62, 's' is 0x73, and the last name starts
    // with 0xC3. A signed comparison would put that one first; one that ignores case would not
    // keep "B.mp4" and "b.mp4" apart.
    EXPECT_EQ(names, (std::vector<std::string>{"B.mp4", "b.mp4", "sub", "\xc3\xa9t\xc3\xa9.mp4"}));
    EXPECT_EQ(l.entries[1].size, 5u);
    EXPECT_TRUE(l.entries[2].is_dir);
    EXPECT_FALSE(l.entries[1].is_dir);

    DirListing missing = list_dir(tmp / "nope");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
}

TEST(Files, CopyKeepsOrReplacesAnExistingFile) {
    test::TempDir tmp;
    auto from = tmp.write("demo.mp4", std::string(200'000, 'd'));
    auto to = tmp / "clips" / "demo.mp4";
    fs::create_directories(to.parent_path());
    std::string reason;
    ASSERT_TRUE(copy_file(from, to, CopyMode::KEEP_EXISTING, &reason)) << reason;
    EXPECT_EQ(test::read_file(to), test::read_file(from));

    tmp.write("clips/mine.mp4", "mine");
    // An existing target under KEEP_EXISTING counts as a failure with the fixed reason "exists",
    // so a caller can tell it from a real error.
    EXPECT_FALSE(copy_file(from, tmp / "clips/mine.mp4", CopyMode::KEEP_EXISTING, &reason));
    EXPECT_EQ(reason, "exists");
    EXPECT_EQ(test::read_file(tmp / "clips/mine.mp4"), "mine");
    EXPECT_TRUE(copy_file(from, tmp / "clips/mine.mp4", CopyMode::REPLACE));
    EXPECT_EQ(test::read_file(tmp / "clips/mine.mp4").size(), 200'000u);

    EXPECT_FALSE(copy_file(tmp / "missing.mp4", tmp / "clips/x.mp4", CopyMode::REPLACE, &reason));
    EXPECT_FALSE(copy_file(tmp / "clips", tmp / "clips/x.mp4", CopyMode::REPLACE, &reason));
    // Neither failed copy, from an absent file or from a folder, may leave an x.mp4 behind.
    EXPECT_EQ(names_in(tmp / "clips"), (std::vector<std::string>{"demo.mp4", "mine.mp4"}));
}

// What is not a regular file reads as a failure, never as an exception, an empty file or a wait: a folder
// and a pipe in a file's place; and a file beyond the cap the caller gives.
TEST(Files, ReadRefusesWhatIsNotARegularFile) {
    test::TempDir tmp;
    fs::create_directory(tmp / "sequence");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain blocking open would hang the test and not fail it.
    ASSERT_EQ(::mkfifo((tmp / "pipe.cfg").c_str(), 0600), 0);
    tmp.write("big.cfg", std::string(100, 'b'));
    std::string out = "untouched", reason;
    EXPECT_FALSE(read_file(tmp / "sequence", out, &reason));
    EXPECT_EQ(reason, "not a regular file");
    EXPECT_FALSE(read_file(tmp / "pipe.cfg", out, &reason));
    EXPECT_EQ(reason, "not a regular file");
    // The cap is inclusive: 100 bytes are refused at 99 and read at 100.
    EXPECT_FALSE(read_file(tmp / "big.cfg", out, &reason, 99));
    EXPECT_EQ(reason, "file too large");
    // One check covers all three refusals: out is changed on success alone, so a caller can keep
    // its defaults in it.
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(read_file(tmp / "big.cfg", out, &reason, 100));
    EXPECT_EQ(out.size(), 100u);
}

}  // namespace
}  // namespace vxr

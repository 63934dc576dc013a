#include "platform/os/chunked_copy.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChunkedCopy, CopiesASliceAStepAndTheFileAppearsOnlyWhenWhole) {
    test::TempDir tmp;
    std::string bytes(10u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    auto src = tmp.write("src/clip.mp4", bytes);
    const fs::path dest = tmp / "clips" / "sub" / "clip.mp4";  // the folders are made

    ChunkedCopy c;
    int err = 0;
    ASSERT_TRUE(c.open_source(src, &err)) << err;
    ASSERT_TRUE(c.open_target(dest, &err)) << err;
    EXPECT_EQ(c.total(), bytes.size());
    EXPECT_EQ(c.step(4u << 20), ChunkedCopy::Step::MORE);
    EXPECT_FALSE(fs::exists(dest));  // only the hidden part so far
    EXPECT_EQ(names_in(dest.parent_path()).size(), 1u);
    EXPECT_EQ(c.step(4u << 20), ChunkedCopy::Step::MORE);
    EXPECT_EQ(c.copied(), 8u << 20);
    EXPECT_EQ(c.step(4u << 20), ChunkedCopy::Step::DONE);
    EXPECT_EQ(test::read_file(dest), bytes);
    EXPECT_EQ(names_in(dest.parent_path()), (std::vector<std::string>{"clip.mp4"}));

    // An empty file is done at the first step.
    ChunkedCopy e;
    ASSERT_TRUE(e.open_source(tmp.write("src/empty.mp4", ""), &err));
    ASSERT_TRUE(e.open_target(tmp / "clips" / "empty.mp4", &err));
    EXPECT_EQ(e.step(4u << 20), ChunkedCopy::Step::DONE);
    EXPECT_TRUE(fs::exists(tmp / "clips" / "empty.mp4"));
}

TEST(ChunkedCopy, AFailedOrDroppedCopyLeavesNoPartAndNoFile) {
    test::TempDir tmp;
    auto src = tmp.write("src/big.mp4", std::string(64 * 1024, 'v'));
    const fs::path clips = tmp / "clips";
    fs::create_directories(clips);

    // A real short write: the file-size limit stops the copy part-way (a full disk does the same).
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ChunkedCopy c;
    int err = 0;
    ASSERT_TRUE(c.open_source(src, &err));
    ASSERT_TRUE(c.open_target(clips / "big.mp4", &err));
    struct rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ChunkedCopy::Step s = c.step(4096);
    while (s == ChunkedCopy::Step::MORE) s = c.step(4096);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(s, ChunkedCopy::Step::FAILED);
    EXPECT_EQ(c.error(), EFBIG);
    EXPECT_TRUE(names_in(clips).empty());

    // Dropped half-way: the part goes with it.
    {
        ChunkedCopy d;
        ASSERT_TRUE(d.open_source(src, &err));
        ASSERT_TRUE(d.open_target(clips / "big.mp4", &err));
        EXPECT_EQ(d.step(1024), ChunkedCopy::Step::MORE);
    }
    EXPECT_TRUE(names_in(clips).empty());

    // A file that appeared under the name meanwhile is never replaced.
    ChunkedCopy r;
    ASSERT_TRUE(r.open_source(src, &err));
    ASSERT_TRUE(r.open_target(clips / "big.mp4", &err));
    tmp.write("clips/big.mp4", "someone else's");
    EXPECT_EQ(r.step(1u << 20), ChunkedCopy::Step::FAILED);
    EXPECT_EQ(test::read_file(clips / "big.mp4"), "someone else's");
    EXPECT_EQ(names_in(clips), (std::vector<std::string>{"big.mp4"}));
}

// A source that changes under the copy fails it: cut short before the size it had at open, or grown,
// also when the copy has read exactly that size. Nothing lands, no part stays, the failure is the source's.
TEST(ChunkedCopy, ASourceThatChangesSizeFailsTheCopy) {
    struct Case {
        const char* name;
        std::uintmax_t new_size;  // after the first kilobyte is copied
        std::size_t slice;        // the steps after that
    };
    const Case cases[] = {
        {"cut short", 2048, 4096},
        {"grown", 64 * 1024, 4096},
        {"grown while the slice ends at the first size", 16384, 7168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        auto src = tmp.write("src/clip.mp4", std::string(8192, 'v'));
        const fs::path clips = tmp / "clips";
        ChunkedCopy copy;
        int err = 0;
        ASSERT_TRUE(copy.open_source(src, &err));
        ASSERT_TRUE(copy.open_target(clips / "clip.mp4", &err));
        ASSERT_EQ(copy.step(1024), ChunkedCopy::Step::MORE);
        fs::resize_file(src, c.new_size);
        ChunkedCopy::Step last = ChunkedCopy::Step::MORE;
        for (int i = 0; i < 4 && last == ChunkedCopy::Step::MORE; ++i) last = copy.step(c.slice);
        EXPECT_EQ(last, ChunkedCopy::Step::FAILED);
        EXPECT_TRUE(copy.failed_reading());
        EXPECT_NE(copy.error(), 0);
        EXPECT_TRUE(names_in(clips).empty());
    }
}

TEST(ChunkedCopy, OnlyRegularFilesOpenAndAPipeNeverBlocks) {
    test::TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "pipe.mp4").c_str(), 0600), 0);
    ChunkedCopy c;
    int err = 0;
    EXPECT_FALSE(c.open_source(tmp / "pipe.mp4", &err));  // returns at once: nobody writes to the pipe
    EXPECT_EQ(err, EINVAL);
    EXPECT_FALSE(c.open_source(tmp.path(), &err));  // a folder
    EXPECT_FALSE(c.open_source(tmp / "missing.mp4", &err));
    EXPECT_EQ(err, ENOENT);
}

TEST(ChunkedCopy, BareFileNames) {
    const std::pair<const char*, bool> cases[] = {
        {"clip.mp4", true}, {"CLIP WITH SPACES.MOV", true}, {"\xc3\xa9t\xc3\xa9.mp4", true}, {".hidden.mp4", true},
        {"", false}, {".", false}, {"..", false}, {"a/b.mp4", false}, {"..\\b.mp4", false}, {"a\nb.mp4", false},
        {"a\x7f.mp4", false},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(is_bare_file_name(name), ok) << name;
}

}  // namespace
}  // namespace vxr

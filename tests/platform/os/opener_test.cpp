#include "platform/os/opener.h"

#include <gtest/gtest.h>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

struct Spy {
    std::vector<std::vector<std::string>> calls;
    Spawner spawner() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        };
    }
};

TEST(Opener, OnlyWebAddressesOpenAndEachGoesAsOneArgument) {
    struct Case {
        std::string url;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"https://example.org/clips", true},
        {"HTTP://Example.org", true},
        {"https://example.org/a;b&c|$(touch${IFS}x)`id`", true},  // never parsed by a shell, so harmless
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"https:example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"-https://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nforged", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Spy spy;
        Opener opener(spy.spawner());
        LogCapture cap;
        EXPECT_EQ(opener.open_url(c.url), c.opens) << c.url;
        if (c.opens) {
            ASSERT_EQ(spy.calls.size(), 1u) << c.url;
            EXPECT_EQ(spy.calls[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(spy.calls.empty()) << c.url;
            EXPECT_TRUE(cap.contains("[os] refused to open")) << c.url;
        }
    }
}

TEST(Opener, FilesOpenByAbsolutePathOnlyWhenTheyExist) {
    test::TempDir tmp;
    auto file = tmp.write("-rec 1.mp4", "x");
    Spy spy;
    Opener opener(spy.spawner());
    EXPECT_TRUE(opener.open_file(file));
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(spy.calls[0], (std::vector<std::string>{"xdg-open", file.string()}));
    LogCapture cap;
    EXPECT_FALSE(opener.open_file(tmp / "missing.mp4"));
    EXPECT_EQ(spy.calls.size(), 1u);
    EXPECT_TRUE(cap.contains("no such file"));
}

TEST(Opener, TheRealSpawnerReportsAProgramThatCannotStart) {
    LogCapture cap;
    EXPECT_FALSE(posix_spawner()({"vxr-no-such-program-here", "https://example.org"}));
    EXPECT_TRUE(cap.contains("[os] cannot start vxr-no-such-program-here"));
}

}  // namespace
}  // namespace vxr

/*
 * Checks what may be opened, how it is passed to xdg-open, and how the result gets back to the
 * caller. Opener either refuses with a log line or gives an argument list to a spawner, whose
 * outcome travels through a MainQueue to a callback tied to an owner's lifetime. Most tests put a
 * recording spawner in its place; one runs a real script found on PATH. Nothing reaches a callback
 * until the queue is drained.
 */
#include "platform/os/opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// Records the argument lists and reports success at once, without starting anything. The spawner
// holds a pointer to the Spy, so the tests declare the Spy before the Opener that uses it.
struct Spy {
    std::vector<std::vector<std::string>> calls;
    WatchedSpawner spawner() {
        return [this](const std::vector<std::string>& argv, const OutcomeReport& outcome) {
            calls.push_back(argv);
            outcome(true);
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
        // A new Spy for each row, so that the call counts below speak of this address alone.
        Spy spy;
        MainQueue queue;
        Opener opener(queue, spy.spawner());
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
    // The name starts with a hyphen and has a space in it. With the folder in front, xdg-open
    // cannot take it for an option, and as one argument it is not split.
    auto file = tmp.write("-rec 1.mp4", "x");
    Spy spy;
    MainQueue queue;
    Opener opener(queue, spy.spawner());
    EXPECT_TRUE(opener.open_file(file));
    ASSERT_EQ(spy.calls.size(), 1u);
    EXPECT_EQ(spy.calls[0], (std::vector<std::string>{"xdg-open", file.string()}));
    LogCapture cap;
    EXPECT_FALSE(opener.open_file(tmp / "missing.mp4"));
    // Still the one call from before: an absent file is refused before the spawner is asked.
    EXPECT_EQ(spy.calls.size(), 1u);
    EXPECT_TRUE(cap.contains("no such file"));
}

// The real xdg-open's outcome, through a stand-in of it on PATH: an exit status other than 0 (no program
// for the address) comes back as a failure on the main queue; one that keeps running (a browser in its
// foreground) counts as opened; an owner gone by then hears nothing.
TEST(Opener, XdgOpensOutcomeComesBackOnTheMainQueue) {
    test::TempDir tmp;
    const fs::path bin = tmp.path() / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        // The address picks the behaviour: exit3 fails, exit0 succeeds, and anything else runs on
        // for five seconds. exec makes the sleep take over the script's own process, so the
        // process being watched is the one that keeps running.
        script << "#!/bin/sh\ncase \"$1\" in\n*exit3*) exit 3 ;;\n*exit0*) exit 0 ;;\n*) exec sleep 5 ;;\nesac\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string, because the pointer getenv returns may not survive the setenv that
    // follows.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {{"https://example.org/exit3", false}, {"https://example.org/exit0", true},
                          {"https://example.org/runs-on", true}};
    for (const Case& c : cases) {
        MainQueue queue;
        // Without a spawner argument the Opener starts real processes, which find the script
        // through the changed PATH.
        Opener opener(queue);
        // Each address is opened twice, once for an owner that stays and once for one that expires
        // before the queue is first drained. The second callback must therefore never run, even
        // though its process was started.
        Lifetime owner, gone;
        std::vector<bool> heard, heard_gone;
        ASSERT_TRUE(opener.open_url(c.url, [&](bool ok) { heard.push_back(ok); }, owner.token())) << c.url;
        ASSERT_TRUE(opener.open_url(c.url, [&](bool ok) { heard_gone.push_back(ok); }, gone.token())) << c.url;
        gone.expire();
        // Until the outcome comes back; the cap is wall time and generous, so a busy machine only waits longer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (heard.empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            queue.drain();
        }
        EXPECT_EQ(heard, std::vector<bool>{c.ok}) << c.url;
        EXPECT_TRUE(heard_gone.empty()) << c.url;
    }
    ::setenv("PATH", old_path.c_str(), 1);
}

// A program that cannot start is reported right away by the return value, unlike an exit status,
// which comes later as an outcome.
TEST(Opener, TheRealSpawnerReportsAProgramThatCannotStart) {
    LogCapture cap;
    EXPECT_FALSE(posix_spawner()({"vxr-no-such-program-here", "https://example.org"}));
    EXPECT_TRUE(cap.contains("[os] cannot start vxr-no-such-program-here"));
}

}  // namespace
}  // namespace vxr

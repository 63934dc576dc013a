// Starts the real app headless, waits for its first drawn frame and asks it to close as a window
// manager would (SIGTERM becomes SDL's quit event): it must close cleanly with frames drawn.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace vxr {

TEST(AppE2e, StartsDrawsAndClosesCleanly) {
    test::TempDir data;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string xdg = "XDG_DATA_HOME=" + data.path().string();
    std::vector<std::string> env_s = {xdg, "SDL_VIDEODRIVER=offscreen", "EGL_PLATFORM=surfaceless",
                                      "SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true",
                                      "LP_NUM_THREADS=2", "HOME=" + data.path().string()};
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = VXR_BIN_DIR "/vxr";
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);

    std::string log;
    auto read_until = [&](const std::string& needle) {
        char buf[4096];
        // A generous bound so a hung app fails the test instead of hanging it.
        for (int i = 0; i < 600 && log.find(needle) == std::string::npos; ++i) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            log.append(buf, static_cast<size_t>(n));
        }
        return log.find(needle) != std::string::npos;
    };
    EXPECT_TRUE(read_until("[app] first frame drawn")) << log;
    kill(pid, SIGTERM);
    EXPECT_TRUE(read_until("[app] closing after")) << log;
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
}

}  // namespace vxr

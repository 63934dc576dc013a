// The real app's window on screens of several sizes: it opens filling the screen's usable area at its
// top-left (so the navigation and status bars are on screen), however large or small the screen is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"

namespace vxr {
namespace {

using test::ChildOptions;
using test::ChildProcess;


}  // namespace

TEST(WindowFillE2e, TheWindowOpensFillingTheScreenWhateverItsSize) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!test::has_program(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    for (const std::string size : {"1024x600", "1920x1080"}) {
        test::XvfbServer x(size);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        test::TempDir data;
        data.write("vxr/settings.cfg", "[help]\ntour_seen = true\n");
        ChildOptions opts;
        opts.env = {"XDG_DATA_HOME=" + data.path().string(), "HOME=" + data.path().string(),
                    "SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true", "LP_NUM_THREADS=2",
                    "PATH=/usr/bin:/bin", "DISPLAY=" + x.display()};
        opts.capture_stderr = true;
        ChildProcess app({VXR_BIN_DIR "/vxr"}, opts);
        ASSERT_TRUE(app.wait_for("[app] first frame drawn", 60'000)) << app.output();

        const std::string out = (data.path() / "geometry.txt").string();
        ChildOptions tool;
        tool.stdout_path = out;
        ChildProcess geometry({"env", "DISPLAY=" + x.display(), "xdotool", "search", "--sync", "--name", "^VXR$",
                               "getwindowgeometry"},
                              tool);
        geometry.wait_exit(20'000);
        EXPECT_NE(test::read_file(out).find("Position: 0,0 (screen: 0)\n  Geometry: " + size), std::string::npos)
            << size << ": " << test::read_file(out);
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
    }
}

}  // namespace vxr

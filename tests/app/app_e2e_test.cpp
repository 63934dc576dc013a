// Starts the real app as a program. Headless, it must draw and close cleanly when asked as a window manager
// would (SIGTERM becomes SDL's quit event). In a real window on a virtual X display, the picture on screen is
// read back, keys and a click reach the show, and the settings it writes come back on the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using test::ChildOptions;
using test::ChildProcess;

std::vector<std::string> app_env(const test::TempDir& data, const std::string& display) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path().string(), "HOME=" + data.path().string(),
                                    "SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true", "LP_NUM_THREADS=2",
                                    "PATH=/usr/bin:/bin"};
    if (display.empty()) {
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("EGL_PLATFORM=surfaceless");
    } else {
        env.push_back("DISPLAY=" + display);
    }
    return env;
}

ChildProcess start_app(const test::TempDir& data, const std::string& display = "") {
    ChildOptions opts;
    opts.env = app_env(data, display);
    opts.capture_stderr = true;
    return ChildProcess({VXR_BIN_DIR "/vxr"}, opts);
}

// A private X server on a display number it picks itself; empty display() when none could start.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        ChildOptions opts;
        opts.keep_fd = fds[1];
        _server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                                     "-nolisten", "tcp"},
            opts);
        ::close(fds[1]);
        // The number and a newline, written once the server accepts clients; it may come in pieces.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty() && c == '\n') _display = ":" + number;
    }
    const std::string& display() const { return _display; }

private:
    std::unique_ptr<ChildProcess> _server;
    std::string _display;
};

struct Screen {
    std::vector<unsigned char> rgb;
    double mean() const {
        double sum = 0;
        for (unsigned char c : rgb) sum += c;
        return rgb.empty() ? 0.0 : sum / rgb.size();
    }
    double diff(const Screen& o) const {
        if (rgb.size() != o.rgb.size() || rgb.empty()) return 0.0;
        double sum = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
        return sum / rgb.size();
    }
};

// The app's window as drawn, read from the X server by ffmpeg.
Screen grab(const std::string& display, const test::TempDir& data) {
    std::string out = (data.path() / "grab.rgb").string();
    test::run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x720", "-i",
                       display + "+0,0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", out});
    std::ifstream in(out, std::ios::binary);
    Screen s;
    s.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return s;
}

int xdotool(const std::string& display, std::vector<std::string> args) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + display, "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
}

}  // namespace

TEST(AppE2e, StartsDrawsAndClosesCleanly) {
    test::TempDir data;
    ChildProcess app = start_app(data);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(app.wait_for("[app] first frame drawn", 60'000)) << app.output();
    app.signal(SIGTERM);
    EXPECT_TRUE(app.wait_for("[app] closing after", 60'000)) << app.output();
    EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
}

TEST(AppE2e, InAWindowThePictureKeysAndClicksWorkAndTheSettingsComeBack) {
    for (const char* tool : {"Xvfb", "xdotool", "ffmpeg"}) {
        if (!test::has_program(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    test::TempDir data;
    // The welcome tour would open a card over the show two seconds in and take the click meant for NEXT.
    data.write("vxr/settings.cfg", "[help]\ntour_seen = true\n");
    {
        ChildProcess app = start_app(data, x.display());
        ASSERT_TRUE(app.wait_for("[ClipEngine] cue ready", 60'000)) << app.output();
        ASSERT_EQ(xdotool(x.display(), {"search", "--sync", "--name", "^VXR$", "windowmove", "0", "0"}), 0);

        // The first clip on air: the screen is not black and moves.
        Screen a = grab(x.display(), data);
        ::usleep(500'000);
        Screen b = grab(x.display(), data);
        EXPECT_GT(a.mean(), 20.0);
        EXPECT_GT(a.diff(b), 0.5);

        // The RIGHT key, then a click on the NEXT cell of the navigation bar (second of eleven across the top).
        std::size_t mark = app.output().size();
        xdotool(x.display(), {"search", "--name", "^VXR$", "windowfocus", "--sync", "key", "Right"});
        EXPECT_TRUE(app.wait_for("cue -> #3/", 20'000, mark)) << app.output().substr(mark);
        mark = app.output().size();
        xdotool(x.display(), {"mousemove", "--sync", "154", "50", "click", "1"});
        EXPECT_TRUE(app.wait_for("cue -> #4/", 20'000, mark)) << app.output().substr(mark);

        // SPACE steps the effect, which the picture shows.
        mark = app.output().size();
        xdotool(x.display(), {"search", "--name", "^VXR$", "windowfocus", "--sync", "key", "space"});
        EXPECT_TRUE(app.wait_for("[fx] ", 20'000, mark)) << app.output().substr(mark);
        EXPECT_EQ(app.output().find("[fx] Off", mark), std::string::npos);

        mark = app.output().size();
        EXPECT_TRUE(app.wait_for("[settings] saved", 20'000, mark)) << app.output().substr(mark);
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
    }
    {
        // The third clip (index 2) and the effect come back.
        ChildProcess app = start_app(data, x.display());
        EXPECT_TRUE(app.wait_for("[settings] restored", 60'000)) << app.output();
        EXPECT_NE(app.output().find(" clip=2 "), std::string::npos) << app.output();
        EXPECT_EQ(app.output().find("fx=0 "), std::string::npos) << app.output();
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
    }
}

}  // namespace vxr

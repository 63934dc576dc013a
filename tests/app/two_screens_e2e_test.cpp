// The real app on an X server with two screens: the control window fills the first and keeps the
// keyboard, the output window shows the output picture on the second, both draw every frame; the second
// screen switched off while the show runs goes through the lost path (the output window goes, the control
// window draws on), and switched on again through the ready path (the picture is back on it).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/two_screens.h"

namespace vxr {
namespace {

using test::ChildOptions;
using test::ChildProcess;

struct Grab {
    std::vector<unsigned char> rgb;
    double mean() const {
        double sum = 0;
        for (unsigned char c : rgb) sum += c;
        return rgb.empty() ? 0.0 : sum / rgb.size();
    }
    double diff(const Grab& o) const {
        if (rgb.size() != o.rgb.size() || rgb.empty()) return 0.0;
        double sum = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
        return sum / rgb.size();
    }
};

// One screen's picture as the X server shows it, read by ffmpeg.
Grab grab(const test::TwoScreenServer& x, int screen, const test::TempDir& dir) {
    const std::string out = (dir.path() / "grab.rgb").string();
    std::filesystem::remove(out);
    test::run_program({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                       std::to_string(x.width()) + "x" + std::to_string(x.height()), "-i",
                       x.display() + "+" + std::to_string(screen * x.width()) + ",0", "-frames:v", "1", "-f",
                       "rawvideo", "-pix_fmt", "rgb24", out});
    std::ifstream in(out, std::ios::binary);
    Grab g;
    g.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return g;
}

std::string run_text(const std::string& display, std::vector<std::string> args, const test::TempDir& dir) {
    std::vector<std::string> argv = {"env", "DISPLAY=" + display};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = (dir.path() / "tool.txt").string();
    ChildOptions opts;
    opts.stdout_path = out;
    ChildProcess p(argv, opts);
    p.wait_exit(20'000);
    std::string text = test::read_file(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string focused_window(const test::TwoScreenServer& x, const test::TempDir& dir) {
    return run_text(x.display(), {"xdotool", "getwindowfocus", "getwindowname"}, dir);
}

// A grab that is not black, retried while a busy machine catches up.
Grab lit_grab(const test::TwoScreenServer& x, int screen, const test::TempDir& dir) {
    Grab g = grab(x, screen, dir);
    for (int i = 0; i < 20 && g.mean() <= 20.0; ++i) {
        ::usleep(500'000);
        g = grab(x, screen, dir);
    }
    return g;
}

}  // namespace

TEST(TwoScreensE2e, BothWindowsDrawTheControlWindowKeepsTheKeysAndTheSecondScreenGoesAndComesBack) {
    for (const char* tool : {"xdotool", "ffmpeg"}) {
        if (!test::has_program(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    test::TwoScreenServer x;
    ASSERT_TRUE(x.ready()) << x.error();
    test::TempDir data;
    data.write("vxr/settings.cfg", "[help]\ntour_seen = true\n");
    ChildOptions opts;
    opts.env = {"XDG_DATA_HOME=" + data.path().string(), "HOME=" + data.path().string(), "SDL_AUDIODRIVER=dummy",
                "MESA_SHADER_CACHE_DISABLE=true", "LP_NUM_THREADS=2", "PATH=/usr/bin:/bin", "DISPLAY=" + x.display()};
    opts.capture_stderr = true;
    ChildProcess app({VXR_BIN_DIR "/vxr"}, opts);
    ASSERT_TRUE(app.wait_for("[hdmi] LINK NEGOTIATED: surface 1280x720", 60'000)) << app.output();
    ASSERT_TRUE(app.wait_for("[ClipEngine] cue ready", 60'000)) << app.output();

    // The control window fills the first screen; the output window is on the second.
    EXPECT_NE(run_text(x.display(), {"xdotool", "search", "--name", "^VXR$", "getwindowgeometry"}, data)
                  .find("Position: 0,0 (screen: 0)\n  Geometry: 1280x720"),
              std::string::npos);
    EXPECT_EQ(focused_window(x, data), "VXR");
    // A tap ends the splash, as a performer would.
    test::run_program({"env", "DISPLAY=" + x.display(), "xdotool", "mousemove", "--sync", "640", "360", "click", "1"});
    ASSERT_TRUE(app.wait_for("[splash] closed", 30'000)) << app.output();

    // Both windows draw: the control window the interface over the preview, the output window the output
    // picture alone, which moves with the clip.
    Grab control = lit_grab(x, 0, data);
    Grab output = lit_grab(x, 1, data);
    EXPECT_GT(control.mean(), 20.0);
    EXPECT_GT(output.mean(), 20.0);
    EXPECT_GT(control.diff(output), 5.0);  // not the same picture
    ::usleep(500'000);
    EXPECT_GT(grab(x, 0, data).diff(control), 0.5);
    EXPECT_GT(grab(x, 1, data).diff(output), 0.5);

    // Keys reach the show through the control window, which has them without being given them again.
    std::size_t mark = app.output().size();
    test::run_program({"env", "DISPLAY=" + x.display(), "xdotool", "key", "Right"});
    EXPECT_TRUE(app.wait_for("cue -> #", 20'000, mark)) << app.output().substr(mark);

    // The second screen switched off: texture output is lost, the control window draws on and keeps the keys.
    mark = app.output().size();
    ASSERT_TRUE(x.set_second(false));
    EXPECT_TRUE(app.wait_for("[hdmi] texture output lost", 20'000, mark)) << app.output().substr(mark);
    ::usleep(300'000);
    Grab alone = lit_grab(x, 0, data);
    EXPECT_GT(alone.mean(), 20.0);
    ::usleep(500'000);
    EXPECT_GT(grab(x, 0, data).diff(alone), 0.5);
    EXPECT_EQ(focused_window(x, data), "VXR");

    // Back on: the surface reports ready again, and the output picture is on it.
    mark = app.output().size();
    ASSERT_TRUE(x.set_second(true));
    EXPECT_TRUE(app.wait_for("[hdmi] LINK NEGOTIATED: surface 1280x720", 20'000, mark)) << app.output().substr(mark);
    Grab back = lit_grab(x, 1, data);
    EXPECT_GT(back.mean(), 20.0);
    ::usleep(500'000);
    EXPECT_GT(grab(x, 1, data).diff(back), 0.5);
    EXPECT_EQ(focused_window(x, data), "VXR");

    app.signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
}

}  // namespace vxr

// Starts the real app as a program with a temporary $XDG_DATA_HOME. Headless, it must install the demo clips
// into its clips folder, keep a malformed settings file aside as .bad, draw, and close cleanly when asked as a
// window manager would (SIGTERM becomes SDL's quit event). In a real window on a virtual X display, a tap
// dismisses the start-up splash, the picture on screen is read back, keys and a click reach the show, an
// effect changes the picture, and the settings it writes come back on the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_server.h"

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


struct Screen {
    std::vector<unsigned char> rgb;
    double mean() const {
        double sum = 0;
        for (unsigned char c : rgb) sum += c;
        return rgb.empty() ? 0.0 : sum / rgb.size();
    }
    // The share of horizontally adjacent pixels that are exactly alike, between rows y0 and y1 of a
    // 1280-wide grab: a blocky picture scores high whatever it shows.
    double flat_share(int y0, int y1) const {
        constexpr int W = 1280;
        if (rgb.size() < static_cast<std::size_t>(y1) * W * 3) return 0.0;
        long same = 0, pairs = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = rgb.data() + static_cast<std::size_t>(y) * W * 3;
            for (int x = 0; x + 1 < W; ++x, ++pairs)
                same += row[x * 3] == row[x * 3 + 3] && row[x * 3 + 1] == row[x * 3 + 4] && row[x * 3 + 2] == row[x * 3 + 5];
        }
        return pairs ? static_cast<double>(same) / pairs : 0.0;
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

int mp4_count(const std::filesystem::path& dir) {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) n += e.path().extension() == ".mp4";
    return n;
}

}  // namespace

TEST(AppE2e, StartsDrawsAndClosesCleanly) {
    test::TempDir data;
    data.write("vxr/settings.cfg", "[deck\nnot a config\n");
    ChildProcess app = start_app(data);
    ASSERT_TRUE(app.started());
    EXPECT_TRUE(app.wait_for("[app] first frame drawn", 60'000)) << app.output();
    // The demo clips in the app's clips folder, the malformed file kept aside, the show on its defaults.
    EXPECT_GE(mp4_count(data.path() / "vxr" / "clips"), 8);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "vxr" / "settings.cfg.bad"));
    EXPECT_TRUE(app.wait_for("[ClipEngine] cue ready", 60'000)) << app.output();
    app.signal(SIGTERM);
    EXPECT_TRUE(app.wait_for("[app] closing after", 60'000)) << app.output();
    EXPECT_EQ(app.wait_exit(30'000), 0) << app.output();
}

TEST(AppE2e, InAWindowThePictureKeysAndClicksWorkAndTheSettingsComeBack) {
    for (const char* tool : {"Xvfb", "xdotool", "ffmpeg"}) {
        if (!test::has_program(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    }
    test::XvfbServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    test::TempDir data;
    // The welcome tour would open a card over the show two seconds in and take the click meant for NEXT.
    data.write("vxr/settings.cfg", "[help]\ntour_seen = true\n");
    {
        ChildProcess app = start_app(data, x.display());
        ASSERT_TRUE(app.wait_for("[ClipEngine] cue ready", 60'000)) << app.output();
        ASSERT_EQ(xdotool(x.display(), {"search", "--sync", "--name", "^VXR$", "windowmove", "0", "0"}), 0);
        // The splash covers the show for its first seconds: a tap ends it, as a performer would.
        xdotool(x.display(), {"mousemove", "--sync", "640", "360", "click", "1"});
        ASSERT_TRUE(app.wait_for("[splash] closed", 30'000)) << app.output();

        // The first clip on air: the screen is not black and moves. The splash's last frames may still be on
        // screen for a moment after it closed on a busy machine, so the first grab may be retried for a while.
        Screen a = grab(x.display(), data);
        for (int i = 0; i < 20 && a.mean() <= 20.0; ++i) {
            ::usleep(500'000);
            a = grab(x.display(), data);
        }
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

        // SPACE steps the effects, which the picture shows: four steps reach Pixelate, whose blocks make
        // most neighbouring pixels alike whatever the moving clip shows.
        ::usleep(300'000);
        Screen plain = grab(x.display(), data);
        mark = app.output().size();
        for (int i = 0; i < 4; ++i)
            xdotool(x.display(), {"search", "--name", "^VXR$", "windowfocus", "--sync", "key", "space"});
        EXPECT_TRUE(app.wait_for("[fx] Pixelate", 20'000, mark)) << app.output().substr(mark);
        EXPECT_EQ(app.output().find("[fx] Off", mark), std::string::npos);
        ::usleep(300'000);
        Screen blocks = grab(x.display(), data);
        EXPECT_GT(blocks.flat_share(120, 620), plain.flat_share(120, 620) + 0.2)
            << "plain " << plain.flat_share(120, 620) << ", pixelated " << blocks.flat_share(120, 620);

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

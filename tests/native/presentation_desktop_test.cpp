// The desktop's presentation stand-in over a display list the test sets: texture output only with a
// second display, the surface reported once its window is up, the texture drawn after every frame, loss
// and return of the display; recordings opened and shared only inside the recordings folder, through an
// argument list; the free-space figure a test injects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "native/presentation_desktop.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/main_queue.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

// The test flips is_lost to play the system taking the window away; show and hide only change the
// flag that shown reports.
struct FakeWindow : PresentWindow {
    bool is_shown = false;
    bool is_lost = false;
    std::vector<std::string> presents;
    void show() override { is_shown = true; }
    void hide() override { is_shown = false; }
    bool shown() const override { return is_shown; }
    // The size is 0 by 0 until the window is shown, as for a window that is not up yet.
    void drawable_size(int* w, int* h) const override {
        *w = is_shown ? 2560 : 0;
        *h = is_shown ? 1080 : 0;
    }
    bool lost() const override { return is_lost; }
    // Each draw is kept as text, so texture 7 at 1920 by 810 reads "7 1920x810".
    void present(unsigned tex, int w, int h) override {
        presents.push_back(std::to_string(tex) + " " + std::to_string(w) + "x" + std::to_string(h));
    }
};

struct FakeDisplays : DisplayList {
    int n = 2;
    // Not owned: the presentation holds the window, so this pointer is good only while that window
    // lives.
    FakeWindow* window = nullptr;  // the last one opened
    std::string clipboard;
    int count() const override { return n; }
    // Index 0 is the desk and any other index the projector, both with the same size and rate.
    DisplayInfo info(int i) const override { return {i == 0 ? "desk" : "projector", 0, 0, 2560, 1080, 60}; }
    std::unique_ptr<PresentWindow> open_window(int) override {
        auto w = std::make_unique<FakeWindow>();
        window = w.get();
        return w;
    }
    void set_clipboard(const std::string& text) override { clipboard = text; }
};

// The presentation is declared after the graph and the queue it points to, so it is destroyed
// before them.
struct DesktopStandIn : ::testing::Test {
    test::TempDir dir;
    RenderGraph graph;
    MainQueue queue;
    FakeDisplays* displays = nullptr;
    std::vector<std::vector<std::string>> spawned;
    bool spawn_ok = true;
    std::unique_ptr<DesktopPresentation> p;
    std::vector<std::string> events;

    // Builds the presentation over the given number of displays. The raw pointer is taken before
    // the list is moved into the environment, so a test can still change the display count later.
    void make(int display_count) {
        DesktopPresentationEnv env;
        env.graph = &graph;
        env.queue = &queue;
        auto d = std::make_unique<FakeDisplays>();
        d->n = display_count;
        displays = d.get();
        env.displays = std::move(d);
        env.rec_dir = (dir.path() / "recs").string();
        // Nothing is really started: the argument list is kept and spawn_ok decides the answer.
        env.spawn = [this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return spawn_ok;
        };
        env.free_mb = [](const std::string&) { return 40000LL; };
        p = std::make_unique<DesktopPresentation>(std::move(env));
        p->texture_output_ready.connect([this](int w, int h) { events.push_back("ready " + std::to_string(w) + "x" + std::to_string(h)); });
        p->texture_output_lost.connect([this] { events.push_back("lost"); });
    }
    // Renders first and drains second, so work queued during the frame has run before the test
    // looks at events.
    void frame() {
        graph.render_frame();
        queue.drain();
    }
};

TEST_F(DesktopStandIn, OneDisplayRefusesTextureOutput) {
    make(1);
    EXPECT_EQ(p->getDisplayInfo(), "displays=1 (no second display)");
    EXPECT_EQ(p->startTextureOutput(), "no-second-display");
    // Playing a file with one display must neither raise an event nor open a window.
    p->playOnHdmi("/nonexistent.mp4");
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(p->window_shown());
}

TEST_F(DesktopStandIn, TextureOutputShowsTheTextureOnTheSecondDisplayAndReportsLossAndReturn) {
    make(2);
    EXPECT_EQ(p->getDisplayInfo(), "displays=2 target=1 'projector' 2560x1080@60Hz");
    EXPECT_EQ(p->startTextureOutput(), "ok:display 1 2560x1080");
    ASSERT_NE(displays->window, nullptr);
    EXPECT_TRUE(displays->window->is_shown);
    EXPECT_TRUE(events.empty());  // the surface is reported once the window is up
    // The texture's size differs from the display's on purpose: the present below must carry
    // 1920x810, not 2560x1080.
    p->setSourceTexture(7, 1920, 810);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"ready 2560x1080"}));
    EXPECT_EQ(displays->window->presents.back(), "7 1920x810");

    // The system takes the window away: lost once, nothing drawn; back: up again and reported.
    displays->window->is_lost = true;
    // Counted before the frames, so any draw into the lost window would show as a higher number.
    const std::size_t drawn = displays->window->presents.size();
    frame();
    // A second frame with the window still lost must not report the loss again.
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"ready 2560x1080", "lost"}));
    EXPECT_EQ(displays->window->presents.size(), drawn);
    displays->window->is_lost = false;
    frame();
    frame();
    EXPECT_EQ(events.back(), "ready 2560x1080");
    // Two frames after the return add one event: ready, lost, ready.
    EXPECT_EQ(events.size(), 3u);
    // The second display unplugged: lost.
    displays->n = 1;
    frame();
    EXPECT_EQ(events.back(), "lost");

    // Both ways of stopping must hide the window. It is read through the fake's pointer after each
    // stop, so stopping may not destroy it.
    displays->n = 2;
    p->stopTextureOutput();
    EXPECT_FALSE(displays->window->is_shown);
    p->startTextureOutput();
    p->stopHdmi();
    EXPECT_FALSE(displays->window->is_shown);
}

TEST_F(DesktopStandIn, RecordingsOpenAndShareOnlyInsideTheRecordingsFolder) {
    make(2);
    fs::create_directories(dir.path() / "recs");
    // The space in the name tests both the argument list, which needs no quoting, and the escaping
    // in the clipboard link.
    const fs::path rec = dir.path() / "recs" / "rec 1.mp4";
    std::ofstream(rec) << "x";
    std::ofstream(dir.path() / "outside.mp4") << "x";
    // The second path begins inside the folder but leaves it through "..", so it must be judged
    // after it is resolved. A path inside the folder with no file there, and an empty path, are
    // missing files instead.
    struct Case {
        std::string path;
        const char* answer;
    } cases[] = {
        {(dir.path() / "outside.mp4").string(), "not-shareable"},
        {(dir.path() / "recs" / ".." / "outside.mp4").string(), "not-shareable"},
        {"/etc/passwd", "not-shareable"},
        {(dir.path() / "recs" / "gone.mp4").string(), "missing-file"},
        {"", "missing-file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p->openRecording(c.path), c.answer) << c.path;
        EXPECT_EQ(p->shareRecording(c.path), c.answer) << c.path;
    }
    // Every refusal comes before a program is started.
    EXPECT_TRUE(spawned.empty());

    // The program is given the resolved path, so the expected value is resolved the same way.
    const std::string real = fs::weakly_canonical(rec).string();
    EXPECT_EQ(p->openRecording(rec.string()), "ok");
    EXPECT_EQ(spawned.back(), (std::vector<std::string>{"xdg-open", real}));
    EXPECT_EQ(p->shareRecording(rec.string()), "ok");
    // Sharing opens the folder that holds the recording and puts a link to the file on the
    // clipboard.
    EXPECT_EQ(spawned.back(), (std::vector<std::string>{"xdg-open", fs::path(real).parent_path().string()}));
    EXPECT_EQ(displays->clipboard.rfind("file://", 0), 0u);
    EXPECT_NE(displays->clipboard.find("rec%201.mp4"), std::string::npos);
    // A program that cannot be started is answered as "no-player", though the recording itself is
    // fine.
    spawn_ok = false;
    EXPECT_EQ(p->openRecording(rec.string()), "no-player");

    // While a take runs, nothing opens.
    const std::string start =
        p->startRecording((dir.path() / "recs").string(), 320, 180, 60, 2000, "video/avc", 60, 512, false, 48000, 128);
    ASSERT_EQ(start.rfind("ok:", 0), 0u) << start;
    // The file asked for is an earlier one, not the take in progress; it is refused all the same.
    EXPECT_EQ(p->openRecording(rec.string()), "busy-recording");
    EXPECT_NE(p->stopRecording("user").find("saved"), std::string::npos);
}

TEST_F(DesktopStandIn, TheFreeSpaceFigureIsTheInjectedOneAndTheRecorderKeepsTheReserve) {
    make(1);
    EXPECT_EQ(p->getFreeMb("/"), 40000);
    // The function is asked again at each query, so the new figure counts at once.
    p->set_free_mb([](const std::string&) { return 300LL; });
    EXPECT_EQ(p->getFreeMb("/"), 300);
    // With 300 MB free the take would cut into the reserve, so it is refused at the start.
    EXPECT_EQ(p->startRecording(dir.path().string(), 320, 180, 60, 2000, "video/avc", 60, 512, false, 48000, 128),
              "no-space");
    // An empty function switches back to asking the file system, which answers -1 for a folder
    // that does not exist.
    p->set_free_mb({});
    EXPECT_GE(p->getFreeMb(dir.path().string()), 0);  // the file system's own figure
    EXPECT_EQ(p->getFreeMb((dir.path() / "no such folder").string()), -1);
}

}  // namespace
}  // namespace vxr

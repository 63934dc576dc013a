// The app's files in the running app: a folder where a data file should be, files too large to read, and
// an import whose source is cut short under the copy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/show_app.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "core/storage.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_find.h"
#include "ui/local_browser.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class FilesGl : public test::GlTest {};

using test::find_button;
using test::ScopedEnv;

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Every file the app reads, a folder in its place: each refused with one line, and the show runs.
TEST_F(FilesGl, DataPathIsFolder) {
    test::TempDir data;
    ScopedEnv cfg("XDG_CONFIG_HOME", (data.path() / "config").c_str());
    const std::vector<std::string> files = {
        "settings.cfg",    "storage.cfg",      "playlist.cfg",      "sequence",          "sequence_b",
        "sequences/slot_1", "warp.cfg",         "regions.cfg",       "calibration.cfg",   "drive_auth.cfg",
        "drive_cache.cfg", "../config/vxr/drive_store.key"};
    for (const std::string& f : files) fs::create_directories(data.path() / f);
    LogCapture cap;
    {
        test::AppRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        run.frames(30);
        // The lanes, the warp, the regions and the arrangements read what they have: nothing, and no crash.
        EXPECT_GE(run.loop.frames(), 30u);
    }
    const std::string logged = cap.text();
    // The ones read at start; the others go through the same readers when first used.
    for (const std::string& f :
         {"settings.cfg", "storage.cfg", "sequence", "sequence_b", "regions.cfg", "warp.cfg", "drive_auth.cfg"}) {
        const std::string line = (data.path() / f).lexically_normal().string() + " cannot be read (not a regular file)";
        EXPECT_EQ(count_of(logged, line), 1u) << f << "\n" << logged;
    }
    for (const std::string& f : files) EXPECT_TRUE(fs::is_directory(data.path() / f)) << f;
}

// A settings.cfg and a storage.cfg beyond the reader's cap: both kept byte for byte as .bad, the show on
// its defaults, the status line saying so, and the next saves writing fresh files.
TEST_F(FilesGl, OversizeStore) {
    test::TempDir data;
    const std::string head = "[storage]\nsetup_done = true\n";
    const std::uintmax_t size = SectionedConfigFile::MAX_FILE_BYTES + 4096;
    for (const char* name : {"settings.cfg", "storage.cfg"}) {
        const fs::path p = data.path() / name;
        std::ofstream(p) << head << name;
        fs::resize_file(p, size);  // sparse: cheap
    }
    {
        test::AppRun run(*gfx, data.path());
        ASSERT_NE(run.app, nullptr);
        const std::string said = "SETTINGS.CFG, STORAGE.CFG DAMAGED - KEPT AS .BAD, DEFAULTS IN USE";
        EXPECT_EQ(run.show().status().text(), said);
        EXPECT_TRUE(run.show().status().visible());
        int again = 0;
        run.show().status().changed.connect([&] { again += run.show().status().text() == said; });
        run.frames(30);
        EXPECT_EQ(again, 0);  // once
        ASSERT_NE(Storage::node(), nullptr);
        EXPECT_FALSE(Storage::node()->setup_done());
        EXPECT_TRUE(run.show().settings().save());
    }
    for (const char* name : {"settings.cfg", "storage.cfg"}) {
        SCOPED_TRACE(name);
        const fs::path bad = data.path() / (std::string(name) + ".bad");
        ASSERT_TRUE(fs::is_regular_file(bad));
        EXPECT_EQ(fs::file_size(bad), size);
        std::string start(head.size() + 12, '\0');
        std::ifstream(bad).read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(start.substr(0, head.size() + std::string(name).size()), head + name);
        const fs::path fresh = data.path() / name;
        ASSERT_TRUE(fs::is_regular_file(fresh));
        EXPECT_LT(fs::file_size(fresh), 1u << 20);
        SectionedConfigFile f;
        EXPECT_TRUE(f.load(fresh.string()).ok());
    }
}

// A video in the Videos folder cut short while LIB > LOCAL FILES copies it: nothing lands in the clips
// folder, and the row and the status line say the import failed.
TEST_F(FilesGl, EarlyEndOfFile) {
    test::TempDir data;
    const fs::path home = data.path() / "home";
    const fs::path source = home / "Videos" / "vanish.mp4";
    fs::create_directories(source.parent_path());
    std::ofstream(source) << "v";
    fs::resize_file(source, 3 * LocalBrowser::COPY_CHUNK + 100);
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    ScopedEnv h("HOME", home.c_str());
    ScopedEnv c("XDG_CONFIG_HOME", nullptr);  // no user-dirs file: ~/Videos

    test::AppRun run(*gfx, data.path());
    ASSERT_NE(run.app, nullptr);
    run.frames(5);
    ShowController& show = run.show();
    Button* open = find_button(show.side_panels().lib_panel(), "LOCAL FILES\u2026");
    ASSERT_NE(open, nullptr);
    open->pressed.emit();
    LocalBrowser* screen = show.screens().local_browser();
    ASSERT_NE(screen, nullptr);
    for (const char* r : {"  [DIR]  Movies", "  [VID]  vanish.mp4"}) {
        Button* b = find_button(screen, r);
        ASSERT_NE(b, nullptr) << r;
        b->pressed.emit();
        if (screen->importing()) break;
        run.frame();
    }
    ASSERT_TRUE(screen->importing()) << screen->status_text();
    run.frame();  // the first slice is in
    ASSERT_TRUE(screen->importing());
    fs::resize_file(source, LocalBrowser::COPY_CHUNK + 10);
    ASSERT_TRUE(run.until([&] { return !screen->importing(); }));

    const fs::path clips = data.path() / "clips";
    EXPECT_FALSE(fs::exists(clips / "vanish.mp4"));
    for (const auto& e : fs::directory_iterator(clips)) ADD_FAILURE() << "left in clips: " << e.path();
    EXPECT_NE(find_button(screen, "  [VID]  vanish.mp4   FAILED"), nullptr);
    EXPECT_EQ(find_button(screen, "  [OK]  vanish.mp4"), nullptr);
    EXPECT_EQ(screen->status_text(), "CANNOT READ vanish.mp4 (ERR 5)");
}

}  // namespace
}  // namespace vxr

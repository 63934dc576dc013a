// The local files screen headless: the shortcut list, folder listings, the import a slice a frame with its
// row and status, the busy and already-imported answers, a write failure, the picker's clear row and the
// recordings root.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/ui/ui_events.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_error_bar.h"
#include "ui/local_browser.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;
using test::UiHarness;
using Texts = std::vector<std::string>;

Texts texts(const std::vector<Button*>& rows) {
    Texts out;
    for (Button* b : rows) out.push_back(b->text());
    return out;
}

// The temporary directory is declared before the harness, so it is destroyed after it and the
// browser's folders outlast the UI. Signals only append to the three lists, which run on for the
// whole test.
struct Screen : ::testing::Test {
    test::TempDir tmp;
    UiHarness h{1280, 720};
    LocalBrowser* screen = nullptr;
    std::vector<std::string> imported, selected, shared;

    // Points screen at the newest browser, so after a second call row and press act on that one,
    // while the lists keep what the earlier one reported.
    LocalBrowser* make(LocalBrowserOptions o) {
        screen = h.ui->make<LocalBrowser>(std::move(o));
        screen->clip_imported.connect([this](const std::string& p) { imported.push_back(p); });
        screen->file_selected.connect([this](const std::string& p) { selected.push_back(p); });
        screen->file_share_requested.connect([this](const std::string& p) { shared.push_back(p); });
        return screen;
    }
    // Matches by prefix and returns the first hit in row order, or null. "  [VID]  big.mp4"
    // therefore still finds its row once a percentage follows the name, but not once the tag
    // becomes [OK].
    Button* row(const std::string& starts) {
        for (Button* b : screen->rows()) {
            if (b->text().rfind(starts, 0) == 0) return b;
        }
        return nullptr;
    }
    // A missing row fails the test, but ASSERT_NE returns only from this helper, so the caller
    // carries on. The flush runs the work the press deferred, before the caller reads rows or
    // status.
    void press(const std::string& starts) {
        Button* b = row(starts);
        ASSERT_NE(b, nullptr) << starts;
        b->pressed.emit();
        h.tree.flush_deferred();
    }
};

TEST_F(Screen, ShortcutsThatExistThenTheClipsFolderAndFoldersListedInByteOrder) {
    fs::create_directories(tmp / "home/Videos/sub");
    fs::create_directories(tmp / "home/Videos/.cache");
    tmp.write("home/Videos/b.mp4", "12");
    tmp.write("home/Videos/CLIP.MP4", std::string(1572864, 'x'));  // 1.5 MB, extension in capitals
    tmp.write("home/Videos/.hidden.mp4", "x");
    tmp.write("home/Videos/notes.txt", "x");
    // Its extension is an accepted one, so only the file type can keep it out. Opening a FIFO to
    // read normally blocks until a writer comes, which would hang the test.
    ASSERT_EQ(mkfifo((tmp / "home/Videos/pipe.mp4").c_str(), 0600), 0);  // never listed, never opened
    LocalBrowserOptions o;
    o.dest_dir = (tmp / "clips").string();
    o.places = {{"DCIM", (tmp / "home/DCIM").string()}, {"Movies", (tmp / "home/Videos").string()}};
    make(o);
    // No DCIM folder: one row fewer, and the count says so.
    EXPECT_EQ(texts(screen->rows()), (Texts{"  [DIR]  Movies", "  [DIR]  VEXTREL CLIPS"}));
    EXPECT_EQ(screen->status_text(), "2 LOCATION(S)");
    EXPECT_EQ(texts(screen->crumbs()), (Texts{"FILES"}));

    press("  [DIR]  Movies");
    // Folders come first, then files by byte value: 'C' (0x43) sorts before 'b' (0x62). Sizes are
    // in units of 1048576 bytes, so 1572864 shows as 1.5 and two bytes as 0.0.
    EXPECT_EQ(texts(screen->rows()),
              (Texts{"  [DIR]  sub", "  [VID]  CLIP.MP4   1.5 MB", "  [VID]  b.mp4   0.0 MB"}));
    EXPECT_EQ(screen->status_text(), "1 FOLDER(S) \u00B7 2 VIDEO(S)");
    EXPECT_EQ(texts(screen->crumbs()), (Texts{"FILES", "> MOVIES"}));
    screen->crumbs()[0]->pressed.emit();
    h.tree.flush_deferred();
    EXPECT_EQ(screen->status_text(), "2 LOCATION(S)");

    // A folder that cannot be opened: the strip with RETRY.
    fs::remove_all(tmp / "home/Videos");
    // The folder has to exist for the shortcut to open it. Removing it afterwards leaves the
    // browser inside a folder that is gone, which the reload then runs into.
    fs::create_directories(tmp / "home/Videos");
    press("  [DIR]  Movies");
    fs::remove_all(tmp / "home/Videos");
    screen->reload();
    EXPECT_TRUE(screen->error_bar()->is_visible());
    EXPECT_NE(screen->error_bar()->label()->text().find("CANNOT OPEN"), std::string::npos);
    EXPECT_TRUE(screen->error_bar()->has_retry());
}

TEST_F(Screen, AnImportCopiesASliceAFrameAndReportsTheDestinationOnce) {
    tmp.write("src/big.mp4", std::string(10u << 20, 'v'));
    tmp.write("src/empty.mp4", "");
    tmp.write("src/other.mp4", "o");
    tmp.write("clips/have.mp4", "old");
    tmp.write("src/have.mp4", "new");
    LocalBrowserOptions o;
    o.dest_dir = (tmp / "clips").string();
    o.root_dir = (tmp / "src").string();
    make(o);

    press("  [VID]  big.mp4");
    EXPECT_EQ(screen->status_text(), "IMPORTING big.mp4\u2026");
    EXPECT_EQ(row("  [VID]  big.mp4")->text(), "  [VID]  big.mp4   0%");
    // The tap is refused, not queued: after the extra frame below, big.mp4 is still the only
    // import reported.
    press("  [VID]  other.mp4");  // a second tap while the first runs
    EXPECT_EQ(screen->status_text(), "BUSY \u2014 WAIT FOR THE CURRENT IMPORT TO FINISH");
    Texts progress;
    for (int i = 0; i < 3; ++i) {
        screen->process(1.0 / 60);
        // Read by index because the tag changes on the last frame; big.mp4 sorts first in this
        // folder.
        progress.push_back(screen->rows()[0]->text());
        // The final name may appear only when the copy is complete. An existing name counts as
        // already imported, so a partial file there could pass for a finished clip.
        if (i < 2) EXPECT_FALSE(fs::exists(tmp / "clips/big.mp4"));
    }
    // A frame copies 4 MiB: 4 of 10 is 40%, 8 of 10 is 80%, and the third frame takes the last 2
    // and finishes.
    EXPECT_EQ(progress, (Texts{"  [VID]  big.mp4   40%", "  [VID]  big.mp4   80%", "  [OK]  big.mp4"}));
    EXPECT_EQ(screen->status_text(), "IMPORTED big.mp4");
    EXPECT_EQ(fs::file_size(tmp / "clips/big.mp4"), 10u << 20);
    EXPECT_EQ(imported, (Texts{(tmp / "clips/big.mp4").string()}));
    screen->process(1.0 / 60);  // nothing more
    EXPECT_EQ(imported.size(), 1u);

    // Zero bytes leave no total to work a percentage from, yet the import must still finish and
    // create the file.
    press("  [VID]  empty.mp4");
    screen->process(1.0 / 60);
    EXPECT_EQ(screen->status_text(), "IMPORTED empty.mp4");
    EXPECT_TRUE(fs::exists(tmp / "clips/empty.mp4"));

    // A name already in the clips folder is not copied again, and is still reported.
    press("  [VID]  have.mp4");
    // Answered on the press itself, with no frame run. The match is by name alone: the contents
    // differ, and the copy in the clips folder stays as it was.
    EXPECT_EQ(screen->status_text(), "ALREADY IMPORTED \u2014 ADDED");
    EXPECT_EQ(row("  [OK]  have.mp4")->text(), "  [OK]  have.mp4");
    EXPECT_EQ(test::read_file(tmp / "clips/have.mp4"), "old");
    EXPECT_EQ(imported.back(), (tmp / "clips/have.mp4").string());
}

TEST_F(Screen, AWriteThatFailsHalfWayLeavesNothingAndSaysSo) {
    tmp.write("src/big.mp4", std::string(64 * 1024, 'v'));
    LocalBrowserOptions o;
    o.dest_dir = (tmp / "clips").string();
    o.root_dir = (tmp / "src").string();
    make(o);
    // The import starts before the limit is set, so the failure falls in the copying done by
    // process.
    press("  [VID]  big.mp4");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Writing past the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
    // the write fail with an error the browser can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit drops, so it can be raised again without privileges. The 64 KiB source
    // fits in one slice and passes 1000 bytes in the first frame.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    screen->process(1.0 / 60);
    // The limit covers the whole process, so it is lifted before the checks and before the retry
    // writes.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(screen->importing());
    EXPECT_TRUE(imported.empty());
    // is_empty throws if the folder is missing, so this also needs the folder itself to remain.
    EXPECT_TRUE(fs::is_empty(tmp / "clips"));
    EXPECT_TRUE(screen->error_bar()->is_visible());
    EXPECT_EQ(screen->error_bar()->label()->text().rfind("CANNOT WRITE TO CLIPS FOLDER (ERR ", 0), 0u);
    // RETRY runs the same import again, which now goes through.
    screen->error_bar()->retry_button()->pressed.emit();
    screen->process(1.0 / 60);
    EXPECT_EQ(imported, (Texts{(tmp / "clips/big.mp4").string()}));
}

TEST_F(Screen, PickerAndRecordingsUses) {
    tmp.write("pics/a.PNG", "p");
    LocalBrowserOptions o;
    o.select_only = true;
    o.exts = {"png", "jpg"};
    o.clear_label = "NO MASK IMAGE";
    o.places = {{"Pictures", (tmp / "pics").string()}};
    make(o);
    EXPECT_EQ(texts(screen->rows()), (Texts{"  [OFF]  NO MASK IMAGE", "  [DIR]  Pictures"}));
    // The clear row is not counted: two rows, one location.
    EXPECT_EQ(screen->status_text(), "1 LOCATION(S)");
    press("  [OFF]");
    EXPECT_EQ(selected, (Texts{""}));
    press("  [DIR]  Pictures");
    EXPECT_EQ(screen->status_text(), "0 FOLDER(S) \u00B7 1 IMAGE(S)");
    press("  [IMG]  a.PNG");
    EXPECT_EQ(selected.back(), (tmp / "pics/a.PNG").string());
    EXPECT_EQ(screen->status_text(), "SELECTED a.PNG");
    EXPECT_TRUE(imported.empty());

    // The recordings browser before any recording exists, then with one folder and one take.
    LocalBrowserOptions r;
    // The folder does not exist yet, and that reads as having no recordings.
    r.root_dir = (tmp / "recordings").string();
    r.root_label = "RECORDINGS";
    r.select_only = true;
    r.exts = {"mp4"};
    r.show_share = true;
    r.summarize_folders = true;
    make(r);
    EXPECT_EQ(screen->status_text(), "NO RECORDINGS YET");
    EXPECT_TRUE(screen->rows().empty());
    tmp.write("recordings/take1.mp4", std::string(1048576, 'r'));
    tmp.write("recordings/day2/a.mp4", std::string(524288, 'r'));
    tmp.write("recordings/day2/b.mp4", std::string(524288, 'r'));
    // The files were written after the listing was made, so it has to be read again.
    screen->refresh_button()->pressed.emit();
    EXPECT_EQ(texts(screen->rows()),
              (Texts{"  [DIR]  day2   2 PART(S) \u00B7 1.0 MB", "  [VID]  take1.mp4   1.0 MB"}));
    // Two rows but one button: the folder row has none. Its summary adds two parts of 524288 bytes
    // to 1.0 MB.
    ASSERT_EQ(screen->share_buttons().size(), 1u);
    screen->share_buttons()[0]->pressed.emit();
    EXPECT_EQ(shared, (Texts{(tmp / "recordings/take1.mp4").string()}));
}

}  // namespace
}  // namespace vxr

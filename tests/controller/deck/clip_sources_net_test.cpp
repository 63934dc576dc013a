// The clip sources as the running show reaches them, with fakes and the loopback stand-in servers: the
// LIB panel's rows open the clip-server and cloud-drive screens, LOAD downloads into lane A's clips folder
// and plays the clip, a refused name or a cut download leaves the folder as it was, a drive download
// reaches lane A through the controller, and the drive's hosts come from the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "platform/os/files.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/net/clip_sources/fake_server.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {
namespace fs = std::filesystem;

// The text of the first label under `n` that begins with `prefix`; empty when none does.
std::string find_label_text(Node* n, const std::string& prefix) {
    if (auto* l = dynamic_cast<Label*>(n); l && l->text().rfind(prefix, 0) == 0) return l->text();
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (std::string t = find_label_text(n->child(i), prefix); !t.empty()) return t;
    }
    return "";
}

Button* find_button(Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (Button* b = find_button(n->child(i), text)) return b;
    }
    return nullptr;
}

// Lane A over a real folder: a scan lists its clips by name, as the engine does (hidden files left out).
struct FolderDeck : test::FakeDeck {
    void scan() override {
        test::FakeDeck::scan();
        pool.clear();
        for (auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (e.is_regular_file() && n[0] != '.') pool.push_back(e.path().string());
        }
        std::sort(pool.begin(), pool.end());
    }
};

struct SourcesShow : test::ShowRigOver<FolderDeck> {
    test::FakeServers srv;
    test::FakeDialogs dialogs;
    MemoryKeyStore keys;
    std::vector<std::string> opened;
    bool browser_found = true;  // what xdg-open answers
    ClipSourcesEnv env{ClipServerAddress{"127.0.0.1", srv.port()},
                       [this](const std::string& u, const std::function<void(bool)>& done, const std::weak_ptr<void>&) {
                           opened.push_back(u);
                           done(browser_found);
                           return true;
                       },
                       keys,
                       [] { return 1'000'000.0; }, {}, 0};

    SourcesShow() {
        tree.set_input_handler(ui);
        lane.dir = (dir.path() / "clips").string();
        fs::create_directories(lane.dir);
        // The drive's hosts are settings: here the loopback stand-in.
        std::ofstream(dir.path() / "settings.cfg")
            << "[clip_sources]\ndrive_api = \"" << srv.url() << "\"\ndrive_token_endpoint = \"" << srv.url("/token")
            << "\"\ndrive_auth_endpoint = \"" << srv.url("/auth") << "\"\n";
    }
    ~SourcesShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    void make() {
        ShowLaterParts later;
        later.deck.clip_sources.fill(env);
        ShowRigOver::make(context(), later);
        show->dialogs().attach(dialogs);
    }
    // Frames until `done`, each also waiting a little for the loopback server.
    bool frames_until(const std::function<bool()>& done) {
        return test::pump([&] {
            show->clip_sources()->http().poll(10);
            tree.process(1.0 / 60);
            tree.flush_deferred();
            tree.flush_frees();
        }, done);
    }
    std::string status() { return show->status().text(); }
    void press_lib_row(const std::string& text) {
        Button* row = find_button(show->side_panels().lib_panel(), text);
        ASSERT_NE(row, nullptr) << text;
        row->pressed.emit();
    }
};

TEST_F(SourcesShow, ClipServerRowLoadsAClipIntoLaneAAndPlaysIt) {
    make();
    press_lib_row("CLIP SERVER\u2026");
    ClipBrowser* b = show->clip_sources()->clip_browser();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->is_visible());
    ASSERT_TRUE(frames_until([&] { return b->rows().size() == 2; }));
    EXPECT_EQ(b->rows()[0]->text(), "  a b.mp4   12.0 MB");
    EXPECT_EQ(b->rows()[1]->text(), "  c.mp4   1.5 MB  [42%]");
    EXPECT_EQ(b->status_label()->text(), "2 CLIPS");
    b->select("a b.mp4");
    b->load_button()->pressed.emit();
    ASSERT_TRUE(frames_until([&] { return status().rfind("LOADED", 0) == 0; }));
    EXPECT_EQ(status(), "LOADED \u2014 a b.mp4");
    const std::string path = lane.dir + "/a b.mp4";
    std::string bytes;
    ASSERT_TRUE(read_file(path, bytes));
    EXPECT_EQ(bytes.size(), 100000u);
    ASSERT_GE(lane.current, 0);
    EXPECT_EQ(lane.pool[lane.current], path);
    EXPECT_FALSE(b->is_visible());
    // Opened again, the Back key hides it.
    press_lib_row("CLIP SERVER\u2026");
    EXPECT_TRUE(b->is_visible());
    show->on_back_requested();
    EXPECT_FALSE(b->is_visible());
}

TEST_F(SourcesShow, RefusedNamesAndCutDownloadsLeaveTheFolderAsItWas) {
    make();
    ClipSources& s = *show->clip_sources();
    const std::string base = s.server()->base_url() + "/clips/";
    for (const char* name : {"../evil.mp4", "a/b.mp4", "a\\b.mp4", "..", ""}) {
        s.on_clip_load_requested(base + "x", name);
        EXPECT_EQ(status(), std::string("REQUEST ERROR \u2014 ") + name);
    }
    // An address that is not the server's own clip address is refused too.
    s.on_clip_load_requested("http://127.0.0.1:1/elsewhere", "x.mp4");
    EXPECT_EQ(status(), "REQUEST ERROR \u2014 x.mp4");
    // From the open screen, which covers the status line, the failure shows on the screen itself.
    press_lib_row("CLIP SERVER\u2026");
    ClipBrowser* b = s.clip_browser();
    ASSERT_NE(b, nullptr);
    b->select("../evil.mp4");
    b->load_button()->pressed.emit();
    EXPECT_EQ(b->status_label()->text(), "REQUEST ERROR \u2014 ../evil.mp4");
    write_file_atomic(lane.dir + "/cut.mp4", "old");
    b->select("cut.mp4");
    b->load_button()->pressed.emit();
    EXPECT_EQ(status(), "DOWNLOADING \u2014 cut.mp4\u2026");
    EXPECT_EQ(b->status_label()->text(), "LOADING \u2014 cut.mp4");
    ASSERT_TRUE(frames_until([&] { return status().rfind("DOWNLOAD FAILED", 0) == 0; }));
    EXPECT_EQ(b->status_label()->text(), status());
    std::string bytes;
    read_file(lane.dir + "/cut.mp4", bytes);
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(lane.dir), fs::directory_iterator()), 1);
}

TEST_F(SourcesShow, DriveRowDownloadsAVideoThatLaneAThenPlays) {
    // Signed in before: the sealed store holds the tokens.
    DriveTokenStore(dir.path() / "drive_auth.cfg", keys).save(DriveTokens{"RT-1", "AT-1", 2'000'000});
    make();
    press_lib_row("GOOGLE DRIVE\u2026");
    DriveBrowser* b = show->clip_sources()->drive_browser();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(frames_until([&] { return b->row("V2") != nullptr; }));
    EXPECT_EQ(b->status_label()->text(), "1 FOLDER(S) \u00B7 3 VIDEO(S)");
    b->row("V2")->pressed.emit();
    ASSERT_TRUE(frames_until([&] { return status().rfind("DRIVE READY", 0) == 0; }));
    EXPECT_EQ(status(), "DRIVE READY \u2014 outro.mp4");
    EXPECT_TRUE(fs::exists(lane.dir + "/outro.mp4"));
    ASSERT_GE(lane.current, 0);
    EXPECT_EQ(b->row("V2")->text(), "  [OK]  outro.mp4");
    EXPECT_EQ(srv.stats()["media_auth"][0], "Bearer AT-1");
}

// After a download lane A keeps the clip it plays; only an index outside the new list (or none) starts
// the list from its first clip.
TEST_F(SourcesShow, ADownloadKeepsLaneAsClipUnlessItsIndexLiesOutsideTheList) {
    make();
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) std::ofstream(lane.dir + "/" + n) << "x";
    for (auto [current, after] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {2, 2}, {3, 0}, {40, 0}}) {
        SCOPED_TRACE(current);
        lane.current = current;
        show->clip_sources()->on_drive_download_done("id", lane.dir + "/c.mp4");
        EXPECT_EQ(lane.current, after);
    }
}

// xdg-open started but found no browser: the sign-in fails with its reason, never "A BROWSER OPENED".
TEST_F(SourcesShow, ASignInWithoutABrowserSaysItFailed) {
    make();
    press_lib_row("GOOGLE DRIVE\u2026");
    DriveBrowser* b = show->clip_sources()->drive_browser();
    ASSERT_NE(b, nullptr);
    for (const bool found : {false, true}) {
        browser_found = found;
        b->link_button()->pressed.emit();
        SCOPED_TRACE(found ? "a browser" : "no browser");
        EXPECT_EQ(opened.size(), found ? 2u : 1u);
        const std::string url_line = find_label_text(b, "A BROWSER OPENED");
        if (found) {
            EXPECT_EQ(url_line, "A BROWSER OPENED \u2014 APPROVE ACCESS THERE,");
        } else {
            EXPECT_EQ(url_line, "");
            EXPECT_EQ(b->error_bar()->label()->text(), "AUTH FAILED - COULD NOT OPEN THE BROWSER");
            EXPECT_EQ(b->link_button()->text(), "TRY AGAIN");
        }
    }
}

TEST_F(SourcesShow, RowsRefuseWithoutTheClipSources) {
    ShowRigOver::make(context());
    press_lib_row("GOOGLE DRIVE\u2026");
    EXPECT_EQ(status(), "GOOGLE DRIVE: NOT BUILT YET");
}

}  // namespace
}  // namespace vxr

// The clip sources on the machine as the controller wires them, with fakes: the LIB panel's rows open the
// local files and recordings screens (or refuse), Back hides the top one, a video copied in from the
// local files screen into an empty pool plays on deck A, the more-clips page goes to the system opener,
// and a recording's answer reaches the status line and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "platform/os/opener.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/native/presentation_fake.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Deck A over the clips folder: a scan lists the files as Storage does.
struct DiskDeck : test::FakeDeck {
    Storage* storage = nullptr;
    void scan() override {
        calls.push_back("scan");
        pool = storage->scan(dir);
        // An index past the end of the new list becomes -1, nothing on air. One still in range is
        // kept by number, not by name: with two clips and current at 1, a scan that finds one clip
        // gives -1.
        if (current >= (int)pool.size()) current = -1;
    }
};

// Depth first, a node before its children, so with equal captions the first in tree order wins.
// The text must match exactly, and null means no such button.
Button* find_button(Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (Button* b = find_button(n->child(i), text)) return b;
    }
    return nullptr;
}

// The switch of a panel's toggle row, found by its caption.
Toggle* find_toggle(Node* n, const std::string& caption) {
    // The label and its switch are siblings, so the search steps up to the label's parent and
    // looks through its direct children. If none of them is a Toggle, the walk goes on below.
    if (auto* l = dynamic_cast<Label*>(n); l && l->text() == caption && l->parent()) {
        for (std::size_t i = 0; i < l->parent()->child_count(); ++i) {
            if (auto* t = dynamic_cast<Toggle*>(l->parent()->child(i))) return t;
        }
    }
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (Toggle* t = find_toggle(n->child(i), caption)) return t;
    }
    return nullptr;
}

// Parents come before children and siblings in child order. The library test relies on this when
// it compares the positions of the rows.
void collect_buttons(Node* n, Texts& out) {
    if (auto* b = dynamic_cast<Button*>(n)) out.push_back(b->text());
    for (std::size_t i = 0; i < n->child_count(); ++i) collect_buttons(n->child(i), out);
}

struct LocalShow : test::ShowRigOver<DiskDeck> {
    test::FakeDialogs dialogs;
    std::vector<std::vector<std::string>> spawned;
    MainQueue opened;  // the opener's answers; nothing here waits for them
    // Stands in for starting a process: it keeps the argument list and reports success at once, so
    // a test can read spawned right after a press. It is declared after the two members it uses,
    // which are therefore built first.
    Opener opener{opened, [this](const std::vector<std::string>& argv, const OutcomeReport& outcome) {
        spawned.push_back(argv);
        outcome(true);
        return true;
    }};

    // The deck gets its storage and an existing folder here because DiskDeck::scan() goes through
    // both, and make() ends with a scan.
    LocalShow() {
        tree.set_input_handler(ui);
        lane.storage = storage.get();
        lane.dir = storage->clips_dir();
        fs::create_directories(lane.dir);
    }
    // The teardown is done here and not left to the base: the controller was handed the opener,
    // the dialogs and a pointer to world_active, and members of this struct are already gone when
    // a base destructor runs.
    ~LocalShow() override {
        tree.set_input_handler(nullptr);
        drop();
    }
    // The idle worlds made, and whether the last one draws.
    int worlds_made = 0;
    bool world_active = false;
    struct FakeIdleWorld : IdleWorld {
        // Points at the fixture's world_active, so a test can see whether the world draws without
        // getting hold of the world itself.
        bool* active;
        explicit FakeIdleWorld(bool* a) : active(a) {}
        void set_active(bool on) override { *active = on; }
        std::shared_ptr<Texture> texture() const override { return nullptr; }
    };

    // Without a presentation this is the desktop. Files the controller should find at its start,
    // such as settings.cfg, have to be written before the call. The scan at the end fills the pool
    // from the clips folder.
    void make(Optional<VextrelPresentation> presentation = {}) {
        ShowContext c = context();
        c.presentation = presentation;
        c.opener = Optional<Opener>(opener);
        c.rec_dir_fallback = (dir / "recordings").string();
        c.local_places = {{"Movies", (dir / "movies").string()}};
        // The count tells a world that was made and stopped from one that was not made at all.
        c.make_idle_world = [this](const std::string&) {
            ++worlds_made;
            return std::make_unique<FakeIdleWorld>(&world_active);
        };
        ShowRigOver::make(std::move(c));
        show->dialogs().attach(dialogs);
        lane.scan();
    }
    Button* lib_row(const std::string& text) {
        Button* b = find_button(show->side_panels().lib_panel(), text);
        // An ASSERT would not compile in a function that returns a value, so a missing row is
        // reported here and null is returned.
        EXPECT_NE(b, nullptr) << text;
        return b;
    }
    void press_row(LocalBrowser* s, const std::string& starts) {
        for (Button* b : s->rows()) {
            // rfind with position 0 is a prefix test, so a row may carry more text after the name.
            if (b->text().rfind(starts, 0) == 0) {
                b->pressed.emit();
                // Deferred work runs before the next lookup: after a press on a folder the caller
                // goes on to look for a row inside it. The return follows at once because such a
                // press changes the rows this loop walks over.
                tree.flush_deferred();
                return;
            }
        }
        ADD_FAILURE() << "no row " << starts;
    }
    // Each step is a sixtieth of a second for both the tree and its timers, with the deferred
    // calls between them, so frames(3) covers 0.05 seconds.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            tree.process(1.0 / 60);
            tree.flush_deferred();
            tree.timers().advance(1.0 / 60);
        }
    }
    // The last child is drawn over its siblings, so it is the screen on top. The chrome must have
    // at least one child.
    Control* top() const { return static_cast<Control*>(show->chrome()->child(show->chrome()->child_count() - 1)); }
};

TEST_F(LocalShow, TheLibRowsOpenTheScreensOrSayWhyNotAndBackHidesTheTopOne) {
    make();
    // SOURCES & LIBRARY in order; "Local Files…" is there because this machine has no storage component.
    Texts rows;
    collect_buttons(show->side_panels().lib_panel(), rows);
    const Texts want = {"CLIP GRID\u2026", "CLIPS FOLDER: APP STORAGE\u2026", "IMPORT CLIPS (DRIVE\u2026)\u2026", "IMPORT PACK (.ZIP)\u2026",
                        "LOAD DEMO CLIPS", "GET MORE CLIPS\u2026", "LOCAL FILES\u2026", "RECORDINGS\u2026",
                        "CLIP SERVER\u2026", "GOOGLE DRIVE\u2026", "RESCAN CLIPS FOLDER"};
    // Presence is checked first because a missing row would get the position rows.size() below,
    // which could still pass as sorted if it came last.
    for (const std::string& w : want) EXPECT_NE(std::find(rows.begin(), rows.end(), w), rows.end()) << w;
    EXPECT_EQ(show->side_panels().clips_folder_row()->text(), "CLIPS FOLDER: APP STORAGE\u2026");
    std::vector<long> at;
    for (const std::string& w : want) at.push_back(std::find(rows.begin(), rows.end(), w) - rows.begin());
    // Compares relative order, so other buttons may stand between the wanted ones: positions 0, 2
    // and 5 would pass.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));

    const std::pair<const char*, const char*> refusals[] = {
        {"CLIPS FOLDER: APP STORAGE\u2026", "CLIPS FOLDER PICKER NEEDS THE ANDROID BUILD"},
        {"IMPORT CLIPS (DRIVE\u2026)\u2026", "IMPORT NEEDS THE ANDROID BUILD"},
        {"IMPORT PACK (.ZIP)\u2026", "IMPORT PACK NEEDS THE ANDROID BUILD"},
        {"CLIP SERVER\u2026", "CLIP SERVER: NOT BUILT YET"},
        {"GOOGLE DRIVE\u2026", "GOOGLE DRIVE: NOT BUILT YET"},
    };
    for (const auto& [row, text] : refusals) {
        lib_row(row)->pressed.emit();
        EXPECT_EQ(show->status().text(), text) << row;
    }

    EXPECT_EQ(show->screens().local_browser(), nullptr);  // made on first opening
    // Opens a side panel first, so that the check for no open panel below shows it being closed.
    show->nav().toggle_params();
    lib_row("LOCAL FILES\u2026")->pressed.emit();
    LocalBrowser* local = show->screens().local_browser();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->is_visible());
    EXPECT_EQ(show->nav().open_panel(), nullptr);  // the side panels close
    EXPECT_EQ(top(), local);
    EXPECT_EQ(local->options().dest_dir, lane.clips_dir());
    EXPECT_EQ(local->status_text(), "1 LOCATION(S)");  // no movies folder here: the clips folder only
    // The local files screen stays visible underneath, which gives Back two screens to take off in
    // turn.
    lib_row("RECORDINGS\u2026")->pressed.emit();
    LocalBrowser* rec = show->screens().rec_browser();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(top(), rec);
    EXPECT_EQ(rec->options().root_dir, (dir / "recordings").string());
    EXPECT_EQ(rec->status_text(), "NO RECORDINGS YET");

    show->on_back_requested();  // the top one first
    EXPECT_FALSE(rec->is_visible());
    EXPECT_TRUE(local->is_visible());
    lib_row("LOCAL FILES\u2026")->pressed.emit();  // a second press hides it
    EXPECT_FALSE(local->is_visible());
    lib_row("LOCAL FILES\u2026")->pressed.emit();
    EXPECT_EQ(show->screens().local_browser(), local);  // kept
    show->on_back_requested();
    EXPECT_FALSE(local->is_visible());

    // The more-clips page, through the system opener with the address as one argument.
    lib_row("GET MORE CLIPS\u2026")->pressed.emit();
    EXPECT_EQ(show->status().text(), "OPENING VXR.EXAMPLE.ORG/CLIPS\u2026");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (Texts{"xdg-open", ClipsFolder::MORE_CLIPS_URL}));
    // The empty grid's "more" does the same.
    show->deck_views().on_empty_action("more");
    EXPECT_EQ(spawned.size(), 2u);
}

TEST_F(LocalShow, AVideoCopiedInFromTheLocalFilesScreenIntoAnEmptyPoolPlaysOnDeckA) {
    fs::create_directories(dir / "movies");
    // 5u << 20 is 5,242,880 bytes. Right after the press deck A is still idle, and the three
    // frames below are enough to finish the copy; the size check shows that all of it arrived.
    std::ofstream(dir / "movies" / "first.mp4") << std::string(5u << 20, 'v');
    make();
    ASSERT_TRUE(lane.pool.empty());
    ASSERT_EQ(lane.current, -1);
    show->screens().toggle_local_browser();
    LocalBrowser* local = show->screens().local_browser();
    press_row(local, "  [DIR]  Movies");
    press_row(local, "  [VID]  first.mp4");
    EXPECT_EQ(lane.current, -1);  // nothing plays until the copy is whole
    frames(3);
    EXPECT_EQ(fs::file_size(fs::path(lane.clips_dir()) / "first.mp4"), 5u << 20);
    ASSERT_EQ(lane.pool.size(), 1u);
    EXPECT_EQ(lane.current, 0);
    EXPECT_EQ(show->status().text(), "IMPORTED \u2014 first.mp4");
    EXPECT_EQ(local->status_text(), "IMPORTED first.mp4");

    // A second clip: deck A keeps what it plays.
    std::ofstream(dir / "movies" / "second.mp4") << "v";
    // second.mp4 was written after the folder had been listed, so without a reload press_row would
    // find no row for it.
    local->reload();
    // The first import has already caused a play, so the count is taken before the second one and
    // compared after it. The prefix test catches a play of any index.
    const std::size_t plays = std::count_if(lane.calls.begin(), lane.calls.end(),
                                            [](const std::string& c) { return c.rfind("play_index", 0) == 0; });
    press_row(local, "  [VID]  second.mp4");
    frames(1);
    EXPECT_EQ(lane.pool.size(), 2u);
    EXPECT_EQ(std::count_if(lane.calls.begin(), lane.calls.end(),
                            [](const std::string& c) { return c.rfind("play_index", 0) == 0; }),
              static_cast<long>(plays));
    EXPECT_EQ(show->status().text(), "IMPORTED \u2014 second.mp4");
}

TEST_F(LocalShow, ARecordingsAnswerReachesTheStatusLineAndTheScreen) {
    // On success the answer is the given verb and the file name without its folder.
    EXPECT_EQ(recording_message("ok", "/r/take 1.mp4", "OPENING"), "OPENING take 1.mp4");
    const std::pair<const char*, const char*> words[] = {
        {"busy-recording", "STOP RECORDING FIRST \u2014 PLAYBACK WOULD INTERRUPT IT"},
        {"no-player", "NO APP ON THIS PHONE CAN PLAY IT"},
        {"missing-file", "FILE IS GONE \u2014 REFRESH"},
        {"not-shareable", "CANNOT SHARE FROM THAT FOLDER"},
        {"no-plugin", "RECORDING PLAYBACK NEEDS THE ANDROID BUILD"},
        {"disk on fire", "FAILED: DISK ON FIRE"},
    };
    // For these words the verb plays no part, so SHARING does not show up in the texts. A word
    // with no text of its own, like the last, comes back in capitals after FAILED.
    for (const auto& [word, text] : words) EXPECT_EQ(recording_message(word, "/r/a.mp4", "SHARING"), text);

    // The desktop: the system opener plays the file, or shows its folder for sharing.
    fs::create_directories(dir / "recordings");
    std::ofstream(dir / "recordings" / "take1.mp4") << "r";
    make();
    show->screens().toggle_rec_browser();
    LocalBrowser* rec = show->screens().rec_browser();
    press_row(rec, "  [VID]  take1.mp4");
    EXPECT_EQ(show->status().text(), "OPENING take1.mp4");
    EXPECT_EQ(rec->status_text(), "OPENING take1.mp4");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (Texts{"xdg-open", (dir / "recordings" / "take1.mp4").string()}));
    ASSERT_EQ(rec->share_buttons().size(), 1u);
    rec->share_buttons()[0]->pressed.emit();
    EXPECT_EQ(spawned.back(), (Texts{"xdg-open", (dir / "recordings").string()}));
    // The list is not reloaded, so its row still names the deleted file and the press has to find
    // out that it is gone.
    fs::remove(dir / "recordings" / "take1.mp4");
    press_row(rec, "  [VID]  take1.mp4");
    EXPECT_EQ(show->status().text(), "FILE IS GONE \u2014 REFRESH");
    EXPECT_EQ(rec->status_text(), "FILE IS GONE \u2014 REFRESH");
}

TEST_F(LocalShow, WithThePresentationComponentARecordingOpensThroughIt) {
    test::FakePresentation display;
    // The fake's answer is set before the show exists. The path opened below needs no file behind
    // it, since the component's word decides the message.
    display.file_answer = "missing-file";
    make(Optional<VextrelPresentation>(display));
    show->screens().on_recording_open("/r/a.mp4");
    EXPECT_EQ(show->status().text(), "FILE IS GONE \u2014 REFRESH");
    // With the component present, its refusal does not fall back to the system opener.
    EXPECT_TRUE(spawned.empty());
    show->screens().on_recording_open("");  // nothing
    EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "openRecording /r/a.mp4"), 1);
}

TEST_F(LocalShow, WhileThePoolIsEmptyTheDisplayShowsTheIdentClipAndClipsTakeItBack) {
    fs::create_directories(dir / "no_demo");
    std::ofstream(dir / "no_demo" / Storage::IDLE_CLIP) << "ident";
    // Written before make() so that the controller starts with it. Display mode 0 lets the idle
    // screen run; the next test sets 1 and it stays off.
    std::ofstream(dir / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\ndisplay_mode = 0\ndual_feed = 1\n";
    test::FakePresentation display;
    make(Optional<VextrelPresentation>(display));
    ASSERT_TRUE(lane.pool.empty());
    EXPECT_TRUE(show->idle_screen().active());
    EXPECT_EQ(worlds_made, 1);
    EXPECT_TRUE(world_active);
    const std::string ident = storage->idle_clip_path();
    ASSERT_FALSE(ident.empty());
    EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "playOnHdmi " + ident), 1);
    EXPECT_TRUE(show->idle_screen().presentation_in_use());

    // A clip arrives and plays: the display's player takes it, the idle world stops.
    std::ofstream(fs::path(lane.clips_dir()) / "a.mp4") << "a";
    // The rescan goes through the controller: a bare lane.scan() would change the pool without
    // telling the idle screen.
    show->clips_folder().rescan();
    EXPECT_FALSE(show->idle_screen().active());
    EXPECT_FALSE(world_active);
    EXPECT_EQ(display.calls.back(), "playOnHdmi " + (fs::path(lane.clips_dir()) / "a.mp4").string());

    // The LIB row turns the idle screen off and is saved; an empty pool then pushes nothing.
    fs::remove(fs::path(lane.clips_dir()) / "a.mp4");
    Toggle* row = find_toggle(show->side_panels().lib_panel(), "IDLE SCREEN");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->is_pressed());
    row->set_pressed(false);
    EXPECT_FALSE(show->idle_screen().enabled());
    // An unchanged total proves that no call of any kind reached the display, not just no ident.
    const std::size_t calls = display.calls.size();
    show->clips_folder().rescan();
    EXPECT_FALSE(show->idle_screen().active());
    EXPECT_EQ(display.calls.size(), calls);
    ASSERT_TRUE(show->settings().flush_now());
    EXPECT_FALSE(show->settings().record().deck.idle_screen);
}

TEST_F(LocalShow, TheIdleScreenNeedsThePresentationComponentAndDual) {
    fs::create_directories(dir / "no_demo");
    std::ofstream(dir / "no_demo" / Storage::IDLE_CLIP) << "ident";
    make();  // the desktop: no component
    EXPECT_FALSE(show->idle_screen().active());
    std::ofstream(dir / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\ndisplay_mode = 1\n";
    // The first controller leaves the tree before make() builds another on the same fixture, which
    // then starts from the settings just written.
    tree.root().remove_child(show);
    test::FakePresentation display;
    make(Optional<VextrelPresentation>(display));  // MIRROR
    EXPECT_FALSE(show->idle_screen().active());
    // The counter runs across both shows, so zero covers the desktop one as well.
    EXPECT_EQ(worlds_made, 0);
    // Counts by prefix because the display may receive other calls; what must be absent is a play
    // of any file.
    EXPECT_EQ(std::count_if(display.calls.begin(), display.calls.end(),
                            [](const std::string& c) { return c.rfind("playOnHdmi", 0) == 0; }),
              0);
}

}  // namespace
}  // namespace vxr

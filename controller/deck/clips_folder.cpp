/*
 * Turns what Storage reports (a folder picked, clips imported, demo clips copied, a pack unpacked)
 * into an up-to-date lane A and a word on the status line. The request methods only start the
 * work; its outcome comes back through the signals wired in connect_storage(). A handler with
 * something new to list rescans lane A and does the rest in the callback: order_due goes out
 * before a clip is chosen, because play_index() takes a position and the saved order decides which
 * clip stands there. The pack import also shares _pack_open between its dialog, its progress and
 * its end.
 */
#include "controller/deck/clips_folder.h"

#include <cstdio>

#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "core/storage.h"
#include "platform/os/log.h"
#include "platform/os/opener.h"
#include "platform/os/text_format.h"

namespace vxr {
namespace {

// Only 1 is singular, so a count of 0 reads "0 CLIPS".
const char* plural(int n) { return n == 1 ? "" : "S"; }

}  // namespace

// Connect before starting an import, a demo copy or a folder pick: their outcomes are handled only
// through these signals.
void ClipsFolder::connect_storage() {
    Storage* s = &_storage;
    s->folder_changed.connect([this](const std::string& dir) { on_storage_folder_changed(dir); });
    s->folder_pick_cancelled.connect([this] {
        _status.flash("NO FOLDER CHOSEN");
    });
    s->import_progress.connect([this](const std::string& name, int i, int n) {
        _status.flash(format_text("IMPORTING %d/%d \u2014 %s", i, n, upper_utf8(name).c_str()));
    });
    s->import_done.connect([this](const std::vector<std::string>& names) { on_storage_import_done(names); });
    s->import_failed.connect([this](const std::string& reason) {
        _status.flash("IMPORT FAILED \u2014 " + upper_utf8(reason));
    });
    s->demo_clips_done.connect([this](int copied, int skipped) { on_demo_clips_done(copied, skipped); });
    s->pack_progress.connect([this](const std::string& f, int i, int n) { on_pack_progress(f, i, n); });
    s->pack_done.connect([this](int imported, int skipped, const std::string& st) { on_pack_done(imported, skipped, st); });
}

// True when the index points outside the list as it is now. With 3 clips, -1 and 3 both count as
// nothing current; with an empty list every index does. Call it after a rescan is applied, or it
// judges the old list.
bool ClipsFolder::_nothing_current() const {
    DeckEngine* e = &_lane_a;
    int cur = e->current_index();
    return cur < 0 || cur >= static_cast<int>(e->clips().size());
}

// An empty list plays nothing, whatever `cond` says, so callers need not check for clips.
void ClipsFolder::_play_first_if(bool cond) {
    DeckEngine* e = &_lane_a;
    if (!e->clips().empty() && cond) e->play_index(0);
}

// App storage that already holds clips changes only the wording; both versions lead to the same
// two actions. Choosing ends in folder_changed or folder_pick_cancelled, and declining settles on
// app storage.
void ClipsFolder::prompt_clips_folder() {
    Storage* s = &_storage;
    bool starter = s->app_storage_has_clips();
    std::string title, body, cancel;
    if (starter) {
        title = "PLAY YOUR OWN CLIPS?";
        body = "VXR comes with eight demo clips to start with. To play your own, pick the folder that holds your "
               "video clips \u2014 for example Movies/VXR. VXR reads that folder and the folders directly inside "
               "it; if it is empty, VXR offers to put the demo clips in it.\n\nNOT NOW keeps the demo clips; you "
               "can import clips or pick a folder later in LIB \u25B8 SOURCES.";
        cancel = "NOT NOW";
    } else {
        title = "CHOOSE YOUR CLIPS FOLDER";
        body = "Pick the folder that holds your video clips \u2014 for example Movies/VXR. VXR reads that folder "
               "and the folders directly inside it.\n\nCANCEL keeps clips in app storage; you can import from "
               "Google Drive or pick a folder later in LIB \u25B8 SOURCES.";
        cancel = "CANCEL";
    }
    _dialogs.confirm(title, body, "CHOOSE FOLDER", [s] { s->pick_folder(); }, cancel,
                        [s] { s->use_app_storage(); });
}

void ClipsFolder::on_storage_folder_changed(const std::string& dir) {
    DeckEngine* e = &_lane_a;
    // Set before the rescan, so that the scan reads the new folder and not the old one.
    e->set_clips_dir(dir);
    e->rescan(while_alive(_alive.token(), [this, e, dir] {
        order_due.emit();
        list_changed.emit();
        int n = static_cast<int>(e->clips().size());
        // An empty folder is announced through no_clips and still gets the status word below, with
        // a count of 0.
        if (n == 0) {
            no_clips.emit(dir);
        } else if (_nothing_current()) {
            e->play_index(0);
        } else {
            // An index still in range is played again, because the same position may now hold a
            // clip from another folder.
            e->play_index(e->current_index());
        }
        std::string label = upper_utf8(_storage.folder_label());
        _status.flash(format_text("CLIPS: %s \u2014 %d CLIP(S)", label.c_str(), n));
    }));
}

void ClipsFolder::on_storage_import_done(const std::vector<std::string>& names) {
    if (names.empty()) {
        _status.flash("NOTHING IMPORTED");
        return;
    }
    // A single clip is named; several are counted, as in "3 CLIPS".
    _imported(names.size() == 1 ? names[0] : format_text("%d CLIPS", static_cast<int>(names.size())));
}

void ClipsFolder::on_local_clip_imported(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    // Keeps what follows the last slash: "a/b/x.mp4" becomes "x.mp4", and a bare name stays whole.
    _imported(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Lane A rescans, then lane B (list_changed) with the saved order applied; a pool that had nothing on air
// plays its first clip. All of it, and the word, once the new list is in place.
void ClipsFolder::_imported(const std::string& what) {
    _lane_a.rescan(while_alive(_alive.token(), [this, what] {
        order_due.emit();
        list_changed.emit();
        _play_first_if(_nothing_current());
        _status.flash("IMPORTED \u2014 " + what);
    }));
}

// False means no import was started, so the panels stay open under the refusal; they close only
// once one is under way.
void ClipsFolder::import_clips() {
    if (!_storage.import_clips()) {
        _status.flash("IMPORT NEEDS THE ANDROID BUILD");
        return;
    }
    panels_close_requested.emit();
}

// The opening word is flashed before the attempt, so that a failure word comes after it and is the
// one left standing. Testing that an opener is present comes first, since the call goes through
// it.
void ClipsFolder::open_more_clips() {
    panels_close_requested.emit();
    const std::string shown = upper_utf8(MORE_CLIPS_SHORT);
    _status.flash("OPENING " + shown + "\u2026");
    // A page that could not be handed to a browser is said so, not left as "OPENING".
    if (!_opener.present() || !_opener->open_url(MORE_CLIPS_URL)) {
        _status.flash("CANNOT OPEN " + shown + " \u2014 NO BROWSER");
    }
}

void ClipsFolder::load_demo_clips() {
    panels_close_requested.emit();
    _status.flash("LOADING DEMO CLIPS INTO " + upper_utf8(_storage.folder_label()) + "\u2026");
    _storage.load_demo_clips();
}

void ClipsFolder::on_demo_clips_done(int copied, int skipped) {
    DeckEngine* e = &_lane_a;
    // Taken before the rescan, because afterwards the list already holds the copied clips. It lets
    // the first clip start even if the rescan itself leaves a valid index.
    const bool was_empty = e->clips().empty();
    e->rescan(while_alive(_alive.token(), [this, was_empty, copied, skipped] {
        order_due.emit();
        list_changed.emit();
        _play_first_if(was_empty || _nothing_current());
        std::string label = upper_utf8(_storage.folder_label());
        // Nothing copied and nothing skipped means there were no demo clips to copy. With 0 copied
        // and 8 skipped the word says they are already there; with 3 copied and 5 skipped it gives
        // only the 3.
        if (copied == 0 && skipped == 0) {
            _status.flash("NO DEMO CLIPS IN THIS BUILD");
        } else if (copied == 0) {
            _status.flash(format_text("DEMO CLIPS ALREADY IN %s (%d)", label.c_str(), skipped));
        } else {
            _status.flash(format_text("DEMO CLIPS \u2014 %d ADDED TO %s", copied, label.c_str()));
        }
    }));
}

void ClipsFolder::import_pack() {
    panels_close_requested.emit();
    Storage* s = &_storage;
    if (!s->available()) {
        _status.flash("IMPORT PACK NEEDS THE ANDROID BUILD");
        return;
    }
    if (!s->has_folder()) {
        _status.flash("PICK A CLIPS FOLDER FIRST (LIB \u25B8 CLIPS FOLDER)");
        return;
    }
    // One pack import at a time: while the dialog is up, a further request starts nothing.
    if (_pack_open) return;
    if (!s->import_pack()) {
        _status.flash("IMPORT PACK FAILED TO START");
        return;
    }
    // Set before the dialog opens, as its cancel handler does nothing while this is false.
    _pack_open = true;
    {
        _dialogs.confirm("IMPORT PACK", "Choose the pack's .zip in the picker\u2026", "", nullptr, "CANCEL",
                            [this, s] {
                                if (!_pack_open) return;  // closed by the import's end, not by the user
                                // Cleared at once, so that later progress and the final report no
                                // longer touch a dialog the user has closed.
                                _pack_open = false;
                                s->cancel_import();
                                _status.flash("CANCELLING THE IMPORT\u2026");
                            });
    }
}

void ClipsFolder::on_pack_progress(const std::string& file_name, int i, int n) {
    // A total of 0 or less is taken as unknown and left out: "File 3 of 12" becomes "File 3".
    std::string line = n > 0 ? format_text("File %d of %d \u2014 %s", i, n, file_name.c_str())
                             : format_text("File %d \u2014 %s", i, file_name.c_str());
    // The dialog is written to only while it is this import's own. After a cancel, or when the
    // text is not taken, the line goes to the status line instead.
    if (_pack_open && _dialogs.set_topmost_body(line)) return;
    _status.flash(upper_utf8(line));
}

void ClipsFolder::on_pack_done(int imported, int skipped, const std::string& status) {
    bool open = _pack_open;
    // Cleared before the dialog is dismissed: should the dismissal run the cancel handler, it
    // finds false and does not cancel a finished import. The earlier value is kept in `open`, so
    // that after a user's cancel no other dialog is dismissed by mistake.
    _pack_open = false;
    if (open) _dialogs.dismiss_topmost();
    std::string text;
    if (status == "cancelled") {
        text = format_text("IMPORT CANCELLED \u2014 %d CLIP%s KEPT", imported, plural(imported));
    } else if (status.rfind("error", 0) == 0) {
        // Drops the first 7 characters, the word and its separator: "error: disk full" gives "disk
        // full", and a bare "error" gives an empty reason.
        std::string why = status.size() > 7 ? status.substr(7) : "";
        text = format_text("IMPORT FAILED \u2014 %s (%d IMPORTED)", upper_utf8(why).c_str(), imported);
    } else {
        text = format_text("IMPORTED %d CLIP%s, SKIPPED %d", imported, plural(imported), skipped);
    }
    // With no clip kept there is nothing new to list, so the rescan is skipped and the word is
    // shown at once.
    if (imported == 0) {
        _status.flash(text);
        return;
    }
    // The clips kept are counted once they are in the list.
    DeckEngine* e = &_lane_a;
    e->rescan(while_alive(_alive.token(), [this, e, imported, text] {
        order_due.emit();
        list_changed.emit();
        // A list as long as the import is taken to hold only the pack's clips, so its first one
        // starts. With 4 imported and 10 listed, a valid current clip plays on.
        _play_first_if(_nothing_current() || static_cast<int>(e->clips().size()) == imported);
        _status.flash(text);
    }));
}

void ClipsFolder::on_lane_a_unplayable() {
    // Lets a later rescan() start the first clip even when the index is still in range, since
    // files may have been replaced under the same names.
    _lane_a_stuck = true;
    _status.hold("NO PLAYABLE CLIP \u2014 HOLDING THE PICTURE\n\nFIX OR REPLACE THE FILES, THEN RESCAN.");
}

void ClipsFolder::rescan() {
    // Listed off the main thread, so a large folder does not stall the frame; the rest once it is applied.
    _lane_a.rescan(while_alive(_alive.token(), [this] {
        // A scan lists the folder in name order: the pool's own order comes back with it.
        order_due.emit();
        // Comes after order_due, so that index 0 means the first clip of the saved order and not
        // of the name order.
        _play_first_if(_nothing_current() || _lane_a_stuck);
        list_changed.emit();
        _status.flash(format_text("RESCANNED \u2014 %d CLIP(S)", static_cast<int>(_lane_a.clips().size())));
    }));
}

}  // namespace vxr

/*
 * Turns lane A's clip events into status text and a pending settings write, and the system's
 * lifecycle calls into a folder check or an immediate flush. Back walks a fixed chain, from
 * performance mode through dialogs, editors and overlays to the nav panels, and stops at the first
 * that takes it. When none does, a message is flashed and the app stays open.
 */
#include "controller/shell.h"

#include <algorithm>
#include <cstdio>

#include "controller/deck/clips_folder.h"
#include "controller/chrome/nav_bar.h"
#include "controller/settings/show_settings.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "core/storage.h"

namespace vxr {

void Shell::set_editors(CalibrationPort* wizard, WarpEditorPort* warp, MaskEditorPort* mask) {
    ShowModule* editors[3] = {wizard, warp, mask};
    // The slot order is the order Back tries the editors in; a null pointer leaves its slot empty.
    for (int i = 0; i < 3; ++i) {
        if (editors[i]) _editors[i].fill(*editors[i]);
    }
}

void Shell::on_clips_ready(int count) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d CLIP(S) LOADED", count);
    _status.flash(buf);
}

void Shell::on_clip_changed(const std::string& clip_name, int index, int count) {
    char buf[64];
    // The index counts from zero: index 0 of 12 reads "CLIP 1/12".
    std::snprintf(buf, sizeof buf, "CLIP %d/%d \u00B7 ", index + 1, count);
    _bar.set_clip(buf + clip_name);
    _settings.mark_dirty();  // the clip index is saved
}

void Shell::on_clip_missing(const std::string& searched_dir) {
    _bar.set_clip("NO CLIPS");
    // Untimed: the message stays until another one replaces it.
    if (_storage.available()) {
        _status.hold("NO CLIPS IN " + upper_utf8(_storage.folder_label()) +
                        "\n\nLIB \u25B8 SOURCES & LIBRARY \u25B8 LOAD DEMO CLIPS,\nIMPORT PACK (.ZIP), IMPORT CLIPS "
                        "(GOOGLE DRIVE, DOWNLOADS\u2026),\nOR CLIPS FOLDER TO PICK ANOTHER.");
    } else {
        _status.hold("NO CLIPS FOUND IN:\n" + searched_dir + "\n\nCOPY .MP4 FILES THERE, THEN RESCAN.");
    }
}

void Shell::on_resume() {
    // An ordinary return to the app, with the folder unchanged, leaves the pool as it is.
    if (_storage.folder_changed_since_scan()) _clips.rescan();
}

void Shell::on_pause() { _settings.flush_now(); }

void Shell::on_close() { _settings.flush_now(); }

void Shell::on_back_requested() {
    if (_perf.active()) {
        _perf.exit();
        _status.flash("UI RESTORED");
        return;
    }
    if (_dialogs.dismiss_topmost()) return;
    for (const Optional<ShowModule>& editor : _editors) {
        if (editor.present() && editor->back()) return;
    }
    if (_overlays.back()) return;
    // This press is used up by closing the panels; only the next one can reach the message below.
    if (_nav.open_panel()) {
        _nav.close_panels();
        return;
    }
    _status.flash("BACK IS DISABLED \u2014 CLOSE THE WINDOW TO LEAVE");
}

}  // namespace vxr

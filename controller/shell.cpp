#include "controller/shell.h"

#include <algorithm>
#include <cstdio>

#include "controller/nav_bar.h"
#include "controller/status_bar.h"
#include "controller/status_line.h"
#include "controller/text_case.h"
#include "controller/vocab.h"
#include "core/storage.h"

namespace vxr {

ScreenTransform output_to_screen(Vec2 screen, Vec2 output, bool cover) {
    ScreenTransform t;
    if (output.x <= 0 || output.y <= 0) return t;
    float sx = screen.x / output.x, sy = screen.y / output.y;
    t.scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    t.offset = {(screen.x - output.x * t.scale) / 2.0f, (screen.y - output.y * t.scale) / 2.0f};
    return t;
}

bool preview_covers(int display_mode, int mirror_fill) {
    return display_mode == static_cast<int>(DisplayMode::MIRROR) && mirror_fill == 1;
}

void Shell::on_clips_ready(int count) {
    if (_p.apply_playlist_order) _p.apply_playlist_order();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d CLIP(S) LOADED", count);
    if (_p.status) _p.status->flash(buf);
}

void Shell::on_clip_changed(const std::string& clip_name, int index, int count) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "CLIP %d/%d \u00B7 ", index + 1, count);
    if (_p.bar) _p.bar->set_clip(buf + clip_name);
    if (_p.set_osc_clip) _p.set_osc_clip(clip_name);
    if (_p.mark_dirty) _p.mark_dirty();  // the clip index is saved
    if (_p.update_idle_output) _p.update_idle_output();
    if (_p.push_clip_to_hdmi) _p.push_clip_to_hdmi(index);
}

void Shell::on_clip_missing(const std::string& searched_dir) {
    if (_p.bar) _p.bar->set_clip("NO CLIPS");
    if (_p.update_idle_output) _p.update_idle_output();
    if (!_p.status) return;
    // Untimed: the message stays until another one replaces it.
    if (_p.storage && _p.storage->available()) {
        _p.status->hold("NO CLIPS IN " + upper_utf8(_p.storage->folder_label()) +
                        "\n\nLIB \u25B8 SOURCES & LIBRARY \u25B8 LOAD DEMO CLIPS,\nIMPORT PACK (.ZIP), IMPORT CLIPS "
                        "(GOOGLE DRIVE, DOWNLOADS\u2026),\nOR CLIPS FOLDER TO PICK ANOTHER.");
    } else {
        _p.status->hold("NO CLIPS FOUND IN:\n" + searched_dir + "\n\nCOPY .MP4 FILES THERE, THEN RESCAN.");
    }
}

void Shell::on_resume() {
    if (_p.storage && _p.storage->folder_changed_since_scan() && _p.rescan) _p.rescan();
    if (_p.update_idle_output) _p.update_idle_output();
    if (_p.push_clip_to_hdmi && _p.lane_a) _p.push_clip_to_hdmi(_p.lane_a->current_index());
    if (_p.resend_output_texture) _p.resend_output_texture();
}

void Shell::on_pause() {
    if (_p.flush_settings_now) _p.flush_settings_now();
}

void Shell::on_close() {
    if (_p.flush_settings_now) _p.flush_settings_now();
}

void Shell::on_back_requested() {
    if (_p.perf_mode && _p.perf_mode()) {
        if (_p.exit_perf) _p.exit_perf();
        if (_p.status) _p.status->flash("UI RESTORED");
        return;
    }
    if (_p.dialogs && _p.dialogs->dismiss_topmost()) return;
    for (const auto& editor : _p.editors_back) {
        if (editor && editor()) return;
    }
    if (_p.overlay_back && _p.overlay_back()) return;
    if (_p.nav && _p.nav->open_panel()) {
        _p.nav->close_panels();
        return;
    }
    if (_p.status) _p.status->flash("BACK IS DISABLED \u2014 HOME OR RECENTS TO LEAVE");
}

}  // namespace vxr

/*
 * Builds the clip screen and keeps it in step with the server object through signals. A refresh
 * sends two requests whose replies arrive separately: the list reply rebuilds the rows, the
 * storage reply rewrites one label, and a failure of either fills the error strip. The selection
 * is held as a name rather than a row; tapping a row enables LOAD and DELETE, and a new list
 * clears the name and disables them again. Loading is handed on as a signal, while a confirmed
 * delete goes to the server and its reply fetches both again.
 */
#include "net/clips/clip_browser.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/os/log.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text.h"
#include "ui/j6_dialog.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr {

ClipBrowser::ClipBrowser(ClipServer& server) : _server(server) {
    set_name("ClipBrowser");
    set_anchors_preset(Preset::FULL_RECT);
    StyleBox bg;
    bg.fill = J6Palette::BLACK;
    bg.margin = {24, 18, 24, 18};
    set_style(bg);
    auto* col = make<VBox>(12);
    auto* bar = col->make<HBox>(16);
    auto* title = bar->make<Label>("CLIP SERVER");
    title->set_font_size(24);
    title->set_color(J6Palette::GREEN);
    _storage = bar->make<Label>();
    _storage->set_font_size(20);
    _storage->set_color(J6Palette::DIMTEXT);
    _storage->set_h_expand(true);
    _refresh = j6_tool_button(bar, "REFRESH");
    _close = j6_tool_button(bar, "CLOSE");
    _error = col->make<J6ErrorBar>();
    auto* scroll = col->make<ScrollArea>();
    scroll->set_v_expand(true);
    _list = scroll->make<VBox>(0);
    _list->set_h_expand(true);
    auto* bottom = col->make<HBox>(16);
    _status = bottom->make<Label>();
    _status->set_font_size(20);
    _status->set_color(J6Palette::TEXT);
    _status->set_h_expand(true);
    _load = j6_tool_button(bottom, "LOAD");
    _delete = j6_tool_button(bottom, "DELETE");
    _delete->set_look(j6_button_look(J6Palette::RED, 0.8f, 0.15f, 10));

    // Nothing here disconnects the server handlers, and they capture a bare this, so each one
    // tests the token before touching a member. The button handlers further down go without, as
    // their buttons are children of this screen.
    std::weak_ptr<void> alive = lifetime_token();
    auto live = [alive] { return !alive.expired(); };
    _server.clips_loaded.connect([this, live](const Json& c) {
        if (live()) _on_clips(c);
    });
    _server.clip_deleted.connect([this, live](const std::string& name, double freed) {
        if (!live()) return;
        char buf[64];
        std::snprintf(buf, sizeof buf, " (FREED %.1f MB)", freed);
        _status->set_text("DELETED " + name + buf);
        // Dropped now rather than when the new list arrives, so that LOAD and DELETE cannot act on
        // the deleted name in between.
        _selected.clear();
        _set_buttons(false);
        // Not refresh(), which would at once put LOADING over the DELETED line.
        _server.fetch_clips();
        _server.fetch_storage();
    });
    _server.storage_updated.connect([this, live](const Json& info) {
        if (!live()) return;
        // The storage object arrives with its keys unchecked; a figure that is absent or not a
        // number shows as 0.0.
        auto num = [&](const char* k) {
            auto it = info.find(k);
            return it != info.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f MB USED \u00B7 %.1f GB FREE", num("used_mb"), num("disk_free_gb"));
        _storage->set_text(buf);
    });
    _server.request_failed.connect([this, live](const std::string& endpoint, const std::string& error) {
        if (!live()) return;
        _status->set_text("");
        // RETRY repeats the refresh, not the failed request: after a failed delete it fetches the
        // list and storage but deletes nothing.
        _error->show_error(utf8_upper(endpoint) + " FAILED - " + error, [this] { refresh(); });
        log_line("ClipServer", "ClipServer error on %s: %s", endpoint.c_str(), error.c_str());
    });
    _refresh->pressed.connect([this] { refresh(); });
    _load->pressed.connect([this] { load(); });
    _delete->pressed.connect([this] { confirm_delete(); });
    _set_buttons(false);
    refresh();
}

void ClipBrowser::_set_buttons(bool on) {
    _load->set_disabled(!on);
    _delete->set_disabled(!on);
}

void ClipBrowser::refresh() {
    // The strip and the status are set before the requests, because a request that cannot start
    // emits request_failed inside the fetch call. Setting them afterwards would wipe out that
    // error.
    _error->clear();
    _status->set_text("LOADING\u2026");
    _server.fetch_clips();
    _server.fetch_storage();
}

void ClipBrowser::_on_clips(const Json& clips) {
    // Kept whole because announced_bytes() later looks up "size_mb" in it.
    _clips = clips;
    _selected.clear();
    for (Button* b : _rows) _list->remove_child(b);
    // Both vectors are emptied and refilled together: index i must mean the same clip in each,
    // which select() relies on.
    _rows.clear();
    _row_names.clear();
    for (const Json& c : clips) {
        const ClipRow r = clip_row(c);
        auto* row = _list->make<Button>(r.text);
        row->set_custom_minimum_size({0, ROW_HEIGHT});
        row->set_font_size(20);
        row->set_look(j6_button_look(J6Palette::TEXT, 0.0f, 0.08f, 10));
        if (r.busy) row->set_opacity(0.5f);
        // The name is captured by value, since r is gone after this pass of the loop.
        row->pressed.connect([this, name = r.name] { select(name); });
        _rows.push_back(row);
        _row_names.push_back(r.name);
    }
    const std::size_t n = _rows.size();
    _status->set_text(std::to_string(n) + " CLIP" + (n == 1 ? "" : "S"));
    _set_buttons(false);
}

// The first entry with this name decides. A "size_mb" of 12.0 gives 12582912 + 1048576 = 13631488
// bytes.
std::int64_t ClipBrowser::announced_bytes(const std::string& name) const {
    for (const Json& c : _clips) {
        auto n = c.find("name");
        auto mb = c.find("size_mb");
        if (n == c.end() || !n->is_string() || n->get<std::string>() != name) continue;
        if (mb == c.end() || !mb->is_number()) return -1;
        const double v = mb->get<double>();
        // The bound keeps the cast below defined: 1e9 MB is about 1.05e15 bytes, well inside 64
        // bits, whereas a NaN or a huge value would not convert.
        if (!std::isfinite(v) || v < 0 || v > 1e9) return -1;
        return static_cast<std::int64_t>(std::ceil(v * 1048576.0)) + 1048576;
    }
    return -1;
}

// Rows are matched by name, so entries that share a name turn green together.
void ClipBrowser::select(const std::string& name) {
    _selected = name;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        _rows[i]->set_opacity(1.0f);
        const bool on = _row_names[i] == name;
        _rows[i]->set_state_text(ButtonState::NORMAL, on ? J6Palette::GREEN : J6Palette::TEXT);
    }
    _set_buttons(true);
}

void ClipBrowser::load() {
    if (_selected.empty()) return;
    // First, so that a refusal the handler reports at once stays on the screen.
    _status->set_text("LOADING \u2014 " + _selected);
    load_clip_requested.emit(_server.clip_url(_selected), _selected);
}

void ClipBrowser::show_failure(const std::string& text) { _status->set_text(text); }

void ClipBrowser::confirm_delete() {
    if (_selected.empty()) return;
    // A copy, because a list reply may clear _selected while the dialog is open; the name deleted
    // is the one the question showed.
    const std::string name = _selected;
    J6Dialog::confirm(this, "DELETE CLIP", "DELETE " + name + " FROM SERVER STORAGE?", "DELETE", [this, name] {
        _status->set_text("DELETING " + name + "\u2026");
        _server.delete_clip(name);
    }, J6Dialog::J6_RED);
}

}  // namespace vxr

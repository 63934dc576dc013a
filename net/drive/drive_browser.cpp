/*
 * Builds the cloud-drive screen in its constructor and then runs on signals: presses call
 * DriveAuth and DriveClient, whose signals come back to change the labels, rows and panels. The
 * last crumb names the folder on show; opening a folder or a crumb edits that trail, _load() asks
 * for the listing, and _on_listed() swaps the rows once the answer arrives. _selected is kept
 * apart from the rows, so a file stays marked while the performer moves between folders.
 */
#include "net/drive/drive_browser.h"

#include <cstdio>

#include "platform/gfx/canvas.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr {

void ThumbIcon::set_picture(std::shared_ptr<Texture> tex, Vec2 size) {
    _tex = std::move(tex);
    set_custom_minimum_size(size);
    queue_redraw();
}

void ThumbIcon::_draw(Canvas& c) {
    if (_tex) draw_picture(c, _tex, local_rect(), FitMode::CONTAIN);
}

namespace {

Label* make_line(Control* parent, Color c) {
    auto* l = parent->make<Label>();
    l->set_font_size(20);
    l->set_color(c);
    return l;
}

}  // namespace

DriveBrowser::DriveBrowser(DriveAuth& auth, DriveClient& drive, TextureMaker make_texture)
    : _auth(auth), _drive(drive), _make_texture(std::move(make_texture)) {
    set_name("DriveBrowser");
    set_anchors_preset(Preset::FULL_RECT);
    StyleBox bg;
    bg.fill = J6Palette::BLACK;
    bg.margin = {24, 18, 24, 18};
    set_style(bg);
    auto* col = make<VBox>(12);
    auto* bar = col->make<HBox>(16);
    auto* title = make_line(bar, J6Palette::GREEN);
    title->set_text("GOOGLE DRIVE");
    title->set_h_expand(true);
    _refresh = j6_tool_button(bar, "REFRESH");
    _close = j6_tool_button(bar, "CLOSE");
    _error = col->make<J6ErrorBar>();
    _crumb_row = col->make<HBox>(8);
    _link_panel = col->make<VBox>(10);
    _code_line = make_line(_link_panel, J6Palette::GREEN);
    _url_line = make_line(_link_panel, J6Palette::TEXT);
    _wait_line = make_line(_link_panel, J6Palette::DIMTEXT);
    _link_btn = j6_tool_button(_link_panel, "LINK ACCOUNT");
    auto* scroll = col->make<ScrollArea>();
    scroll->set_v_expand(true);
    _scroll = scroll;
    _list = scroll->make<VBox>(0);
    _list->set_h_expand(true);
    _status = make_line(col, J6Palette::TEXT);

    // The auth and drive objects are passed in by reference and may outlive this screen, and their
    // connections hold a bare `this`. Each of those slots therefore tests the lifetime token
    // before it touches a member.
    std::weak_ptr<void> alive = lifetime_token();
    auto live = [alive] { return !alive.expired(); };
    _auth.auth_started.connect([this, live] {
        if (!live()) return;
        _link_panel->show();
        _link_btn->hide();
        _code_line->set_text(">>");
        _url_line->set_text("A BROWSER OPENED \u2014 APPROVE ACCESS THERE,");
        _wait_line->set_text("THEN RETURN HERE. WAITING\u2026");
    });
    _auth.authorized.connect([this, live] {
        if (!live()) return;
        _error->clear();
        _link_panel->hide();
        _scroll->show();
        _status->set_text("LINKED OK");
        open_root();
    });
    _auth.auth_failed.connect([this, live](const std::string& m) {
        if (!live()) return;
        _wait_line->set_text("");
        _link_btn->set_text("TRY AGAIN");
        _link_btn->show();
        _error->show_error("AUTH FAILED - " + m, [this] { _auth.begin_auth(); });
    });
    _auth.auth_required.connect([this, live] {
        if (live()) _link_prompt("SESSION EXPIRED \u2014 RE-LINK YOUR GOOGLE ACCOUNT.");
    });
    _drive.folder_listed.connect([this, live](const std::string& f, const std::vector<DriveItem>& items) {
        if (live()) _on_listed(f, items);
    });
    _drive.list_failed.connect([this, live](const std::string&, const std::string& m) {
        if (!live()) return;
        _status->set_text("");
        _error->show_error("LIST FAILED - " + m, [this] { _load(); });
    });
    _drive.download_progress.connect([this, live](const std::string& id, double pct) {
        if (!live()) return;
        Button* r = row(id);
        auto sel = _selected.find(id);
        // Progress goes on arriving for a file that was deselected or whose folder is no longer
        // listed; both cases are dropped here, so a deselected row keeps its plain text.
        if (!r || sel == _selected.end()) return;
        char buf[16];
        // The cast cuts the fraction off: 0.427 shows as "42%", and "100%" appears only at a full
        // 1.0.
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(pct * 100));
        r->set_text("  [VID]  " + sel->second + "   " + buf);
    });
    _drive.download_done.connect([this, live](const std::string& id, const std::string&) {
        if (!live()) return;
        if (Button* r = row(id)) {
            auto sel = _selected.find(id);
            r->set_text("  [OK]  " + (sel != _selected.end() ? sel->second : std::string("clip")));
            r->set_state_text(ButtonState::NORMAL, J6Palette::GREEN);
        }
        _status->set_text("ADDED TO PLAYLIST");
    });
    _drive.download_failed.connect([this, live](const std::string& id, const std::string& m) {
        if (!live()) return;
        // The name has to be read before the erase, because the retry below passes it to
        // toggle_file() again.
        std::string name = _selected.count(id) ? _selected[id] : std::string();
        _selected.erase(id);
        if (Button* r = row(id)) r->set_state_text(ButtonState::NORMAL, J6Palette::RED);
        _status->set_text("");
        _error->show_error("DOWNLOAD FAILED - " + m, [this, id, name] {
            // toggle_file() on a selected id would deselect it, so the retry does nothing if the
            // performer has already picked the file again.
            if (!_selected.count(id)) toggle_file(id, name);
        });
    });
    _refresh->pressed.connect([this] { refresh(); });
    _link_btn->pressed.connect([this] { _auth.begin_auth(); });
    _link_panel->hide();
    // This comes last because open_root() writes to the labels and starts a listing, so the
    // controls must exist and the signals must be connected by then.
    if (_auth.is_authorized()) {
        open_root();
    } else {
        _link_prompt("LINK YOUR GOOGLE ACCOUNT TO BROWSE DRIVE.");
    }
}

// Serves both the first link and an expired session. The list is hidden, not emptied; _load()
// shows it again.
void DriveBrowser::_link_prompt(const std::string& message) {
    _link_panel->show();
    _scroll->hide();
    _code_line->set_text("");
    _url_line->set_text("");
    _wait_line->set_text(message);
    _link_btn->set_text("LINK ACCOUNT");
    _link_btn->show();
}

Button* DriveBrowser::row(const std::string& file_id) const {
    auto it = _video_rows.find(file_id);
    return it == _video_rows.end() ? nullptr : it->second;
}

void DriveBrowser::open_root() {
    _crumbs = {{DriveClient::ROOT_ID, "DRIVE"}};
    _load();
}

void DriveBrowser::open_folder(const std::string& id, const std::string& name) {
    _crumbs.emplace_back(id, name);
    _load();
}

// Cuts the trail back to the pressed crumb. With DRIVE > A > B, index 1 keeps two entries, DRIVE >
// A; the last crumb's own index keeps all of them and simply reloads the folder.
void DriveBrowser::open_crumb(int index) {
    if (index < 0 || index >= static_cast<int>(_crumbs.size())) return;
    _crumbs.resize(static_cast<std::size_t>(index) + 1);
    _load();
}

// Without a refresh token there is nothing to list with, so this starts the sign-in; the listing
// then follows from the `authorized` slot, which opens the root.
void DriveBrowser::refresh() {
    if (_auth.is_authorized()) return _load();
    _auth.begin_auth();
}

void DriveBrowser::_rebuild_crumbs() {
    // A crumb's own press rebuilds the row: the old buttons go at the end of the frame, not under it.
    for (Control* c : _crumb_row->child_controls()) {
        // Hidden at once, since a queued button stays in the row until the frame ends and would
        // show beside its replacement.
        c->hide();
        if (c->tree()) c->queue_free();
        else _crumb_row->remove_child(c);
    }
    for (std::size_t i = 0; i < _crumbs.size(); ++i) {
        const std::string name = utf8_upper(_crumbs[i].second);
        auto* b = _crumb_row->make<Button>(i == 0 ? name : "> " + name);
        b->set_font_size(20);
        b->set_focus_mode(FocusMode::NONE);
        b->set_look(j6_button_look(J6Palette::TEXT, 0.0f, 0.08f, 6));
        const int index = static_cast<int>(i);
        b->pressed.connect([this, index] { open_crumb(index); });
    }
}

// Needs at least one crumb, because back() on an empty trail is undefined. The status is set
// before list_folder(), which can emit list_failed before it returns; set afterwards, "LOADING"
// would overwrite what that slot wrote.
void DriveBrowser::_load() {
    _error->clear();
    _status->set_text("LOADING\u2026");
    _scroll->show();
    _rebuild_crumbs();
    _drive.list_folder(_crumbs.back().first);
}

void DriveBrowser::_on_listed(const std::string& folder, const std::vector<DriveItem>& items) {
    // An answer for a folder the performer has since left must not replace the rows of the current
    // one.
    if (_crumbs.empty() || folder != _crumbs.back().first) return;
    // The boxes own the place in the list, while _row_list and _video_rows hold plain pointers to
    // buttons inside them. All are cleared together, or row() would hand out buttons that have
    // left the list.
    for (Control* c : _row_boxes) _list->remove_child(c);
    _row_boxes.clear();
    _row_list.clear();
    _video_rows.clear();
    int folders = 0, videos = 0;
    std::weak_ptr<void> alive = lifetime_token();
    for (const DriveItem& it : items) {
        auto* box = _list->make<HBox>(8);
        _row_boxes.push_back(box);
        ThumbIcon* icon = nullptr;
        if (!it.is_folder) icon = box->make<ThumbIcon>();
        auto* b = box->make<Button>();
        b->set_h_expand(true);
        b->set_font_size(20);
        b->set_focus_mode(FocusMode::NONE);
        b->set_look(j6_button_look(J6Palette::TEXT, 0.0f, 0.08f, 10));
        _row_list.push_back(b);
        const std::string id = it.id, name = it.name;
        if (it.is_folder) {
            ++folders;
            b->set_text("  [DIR]  " + name);
            b->set_custom_minimum_size({0, ROW_HEIGHT});
            b->pressed.connect([this, id, name] { open_folder(id, name); });
            continue;
        }
        ++videos;
        char mb[32];
        // Sizes are in units of 1024 * 1024 bytes: 157286400 bytes reads "150.0 MB".
        std::snprintf(mb, sizeof mb, "   %.1f MB", static_cast<double>(it.size) / 1048576.0);
        b->set_text("  [VID]  " + name + mb);
        b->set_custom_minimum_size({0, ROW_HEIGHT + 28});
        // The rows are new but the selection is not, so a file picked on an earlier visit gets its
        // colour back here.
        if (_selected.count(id)) b->set_state_text(ButtonState::NORMAL, J6Palette::GREEN);
        b->pressed.connect([this, id, name] { toggle_file(id, name); });
        _video_rows[id] = b;
        if (_make_texture) {
            // The callback may run inside fetch_thumbnail() when the picture is on disk, or long
            // after this row is replaced. The Ref covers the icon and `alive` covers the screen,
            // as either can go first.
            Ref<ThumbIcon> icon_ref(icon);
            _drive.fetch_thumbnail(id, it.thumbnail_link, [this, alive, icon_ref](const Image& im) {
                ThumbIcon* ic = icon_ref.get();
                if (alive.expired() || !ic || im.empty()) return;  // the row may have gone meanwhile
                if (auto tex = _make_texture(im)) {
                    ic->set_picture(tex, {static_cast<float>(im.width), static_cast<float>(im.height)});
                }
            });
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d FOLDER(S) \u00B7 %d VIDEO(S)", folders, videos);
    _status->set_text(buf);
}

// Deselecting does not cancel a running download, nor does it delete the file. Selecting the file
// again calls download_file() again, which answers from the stored copy or leaves the running
// download alone.
void DriveBrowser::toggle_file(const std::string& id, const std::string& name) {
    Button* r = row(id);
    if (_selected.count(id)) {
        _selected.erase(id);
        if (r) {
            r->set_state_text(ButtonState::NORMAL, J6Palette::TEXT);
            r->set_text("  [VID]  " + name);
        }
        _status->set_text("DESELECTED " + name + " (CACHED FILE KEPT)");
        return;
    }
    _selected[id] = name;
    if (r) {
        r->set_state_text(ButtonState::NORMAL, J6Palette::GREEN);
        r->set_text("  [VID]  " + name + "   \u2026");
    }
    // The selection, row and status are all written before download_file(), because a stored copy
    // or a refused name is reported from inside that call. Written later, "DOWNLOADING" would
    // replace the final message.
    _status->set_text("DOWNLOADING " + name + "\u2026");
    _drive.download_file(id, name);
}

}  // namespace vxr

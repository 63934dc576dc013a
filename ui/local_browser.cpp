/*
 * Builds the screen's controls once, then refills the crumb row and the list from a stack of
 * visited folders whose top entry is the one on show. Refills go through _load(), which shows the
 * shortcut list for an empty path and a folder's rows otherwise. Taps on folder rows and crumbs
 * change the stack in a deferred call and load again, while a file tap either reports the path or
 * starts an import. An import is opened in _import(), advanced by process() one slice per call and
 * ended by _finish_import() or the failure branch. The imported row is held through a Ref because
 * a reload can drop it while the copy goes on.
 */
#include "ui/local_browser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/os/text_format.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/text.h"
#include "ui/j6_error_bar.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr {

namespace fs = std::filesystem;

// Besides being the default filter, this list decides between the VID and IMG tags and the VIDEO
// or IMAGE wording, so an extension added here changes those too.
const std::vector<std::string> LocalBrowser::VIDEO_EXTS = {"mp4", "mov", "mkv", "webm", "m4v", "avi"};

namespace {

// Only the part after the last dot counts and only ASCII letters are folded: "Trip.final.MP4"
// gives "mp4". ".mp4", "clip." and "clip" all give an empty string.
std::string ext_lower(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size()) return "";
    std::string e = name.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return e;
}

// The match is exact, so entries in exts must be lower-case and carry no dot. A name without an
// extension is refused even if exts holds an empty entry.
bool listed(const std::vector<std::string>& exts, const std::string& name) {
    const std::string e = ext_lower(name);
    return !e.empty() && std::find(exts.begin(), exts.end(), e) != exts.end();
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// A regular file's size from its status (never by opening it); 0 when it cannot be read.
std::uint64_t regular_size(const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<std::uint64_t>(n);
}

// When err is not 0 both lists are empty; err 0 with empty lists means the folder was read and
// held nothing to show.
struct Listing {
    int err = 0;
    std::vector<std::string> folders, files;
};

// The folder's entries not beginning with ".", folders and listed regular files apart, each in byte order.
Listing list_folder(const std::string& path, const std::vector<std::string>& exts) {
    Listing l;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        l.err = ec.value();
        return l;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code sec;
        fs::file_status st = it->status(sec);  // follows links
        // An entry whose status cannot be read is left out without failing the whole folder.
        if (sec) continue;
        if (fs::is_directory(st)) {
            l.folders.push_back(name);
        } else if (fs::is_regular_file(st) && listed(exts, name)) {
            l.files.push_back(name);
        }
    }
    // A failed increment() reports through ec rather than by throwing. The names gathered so far
    // are dropped, so a half-read folder is shown as an error and not as a shorter listing.
    if (ec) {
        l.err = ec.value();
        l.folders.clear();
        l.files.clear();
        return l;
    }
    std::sort(l.folders.begin(), l.folders.end());
    std::sort(l.files.begin(), l.files.end());
    return l;
}

bool folder_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

LocalBrowser::LocalBrowser(LocalBrowserOptions options) : _o(std::move(options)) {
    set_name("LocalBrowser");
    if (_o.exts.empty()) _o.exts = VIDEO_EXTS;
    set_anchors_preset(Preset::FULL_RECT);
    StyleBox bg;
    bg.fill = J6Palette::BLACK;
    set_style(bg);

    auto* col = make<VBox>(0);
    auto* bar = col->make<MarginContainer>(Sides{18, 12, 18, 12});
    auto* toolbar = bar->make<HBox>(12);
    _title = toolbar->make<Label>("  LOCAL FILES  ");
    _title->set_font_size(22);
    _title->set_color(J6Palette::GREEN);
    _title->set_h_expand(true);
    _title->set_v_fill(Fill::CENTER);
    _refresh = toolbar->make<Button>("REFRESH");
    _refresh->set_custom_minimum_size({160, ROW_HEIGHT});
    _refresh->set_focus_mode(FocusMode::NONE);
    // Direct rather than deferred: a reload removes list rows and crumbs, and this button is
    // neither.
    _refresh->pressed.connect([this] { reload(); });
    _close = toolbar->make<Button>("CLOSE");
    _close->set_custom_minimum_size({160, ROW_HEIGHT});
    _close->set_focus_mode(FocusMode::NONE);
    _close->pressed.connect([this] {
        // Hidden before the signal goes out, so a handler of closed finds the screen already
        // hidden.
        hide();
        closed.emit();
    });

    _error = col->make<J6ErrorBar>();
    auto* crumbs = col->make<MarginContainer>(Sides{18, 6, 18, 6});
    _crumb_row = crumbs->make<HBox>(6);

    _scroll = col->make<ScrollArea>();
    _scroll->set_horizontal(false);
    _scroll->set_v_expand(true);
    _list = _scroll->make<VBox>(0);
    _list->set_h_expand(true);

    auto* bottom = col->make<MarginContainer>(Sides{18, 10, 18, 10});
    _status = bottom->make<Label>("");
    _status->set_font_size(18);
    _status->set_color(J6Palette::DIMTEXT);

    // The first entry is the bottom of the crumb stack and is never popped, which lets _load()
    // call back() unchecked. An empty path there is the marker for the shortcut list.
    if (!_o.root_dir.empty()) {
        _stack.push_back({_o.root_dir, _o.root_label});
    } else {
        _stack.push_back({"", "FILES"});
    }
    // Must come last: loading uses the error bar, the crumb row, the list and the status label
    // made above, and needs a non-empty stack.
    _load();
}

LocalBrowser::~LocalBrowser() = default;

void LocalBrowser::set_title(const std::string& text) { _title->set_text(text); }
void LocalBrowser::set_status(const std::string& text) { _status->set_text(text); }
const std::string& LocalBrowser::status_text() const { return _status->text(); }
void LocalBrowser::reload() { _load(); }

// _rows and _share hold plain pointers to the removed buttons, so they have to be emptied together
// with the list.
void LocalBrowser::_clear_rows() {
    while (_list->child_count() > 0) _list->remove_child(_list->child(0));
    _rows.clear();
    _share.clear();
}

// With FILES and Movies on the stack the buttons read "FILES" and "> MOVIES". Each button captures
// its stack index, so the row must be rebuilt whenever the stack changes.
void LocalBrowser::_rebuild_crumbs() {
    while (_crumb_row->child_count() > 0) _crumb_row->remove_child(_crumb_row->child(0));
    _crumb_buttons.clear();
    for (std::size_t i = 0; i < _stack.size(); ++i) {
        const std::string up = utf8_upper(_stack[i].name);
        auto* b = _crumb_row->make<Button>(i == 0 ? up : "> " + up);
        b->set_focus_mode(FocusMode::NONE);
        b->set_font_size(18);
        b->set_look(j6_button_look(J6Palette::GREEN, 0.0f, 0.0f, 8));
        b->pressed.connect([this, i] { _crumb_tap(i); });
        _crumb_buttons.push_back(b);
    }
}

// The old error and rows go first, because the branch chosen below may put up a new error or leave
// the list empty.
void LocalBrowser::_load() {
    _error->clear();
    _rebuild_crumbs();
    _clear_rows();
    const std::string path = _stack.back().path;
    if (path.empty()) {
        // Tested before the root comparison, since root_dir is also empty when the screen starts
        // from the shortcuts.
        _show_places();
    } else if (path == _o.root_dir && !folder_exists(path)) {
        // A missing root folder is treated as having no content yet, so it gets a status text and
        // no error strip. Any other folder that has vanished goes through _show_folder() and its
        // error.
        set_status(format_text("NO %s YET", _o.root_label.c_str()));
    } else {
        _show_folder(path);
    }
}

// With line given, the button sits in a horizontal box that is handed back so the caller can add a
// second button beside it; otherwise it goes straight into the list. Only the main button is
// recorded in _rows.
Button* LocalBrowser::_row(const std::string& text, HBox** line) {
    Control* parent = _list;
    HBox* box = nullptr;
    if (line) {
        box = _list->make<HBox>(0);
        box->set_h_expand(true);
        parent = box;
        *line = box;
    }
    auto* b = parent->make<Button>(text);
    b->set_text_align(HAlign::LEFT);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size({0, ROW_HEIGHT});
    b->set_h_expand(true);
    _rows.push_back(b);
    return b;
}

// Null is accepted because a retry may run after its row has gone. The three states are set
// together so the colour does not change back under the pointer.
void LocalBrowser::_tint(Button* row) {
    if (!row) return;
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED}) {
        row->set_state_text(s, J6Palette::GREEN);
    }
}

void LocalBrowser::_show_places() {
    if (_o.select_only && !_o.clear_label.empty()) {
        Button* clear = _row(format_text("  [OFF]  %s", _o.clear_label.c_str()));
        // The empty path is the agreed value for "nothing selected". This row is not counted in
        // the number of locations.
        clear->pressed.connect([this] { file_selected.emit(""); });
    }
    int n = 0;
    for (const LocalPlace& p : _o.places) {
        if (!folder_exists(p.path)) continue;
        Button* b = _row(format_text("  [DIR]  %s", p.name.c_str()));
        b->pressed.connect([this, path = p.path, name = p.name] { _open(path, name); });
        ++n;
    }
    // Unlike the places above, this folder is listed without checking that it exists. With two
    // places, one of them missing, the status reads "2 LOCATION(S)".
    if (!_o.dest_dir.empty()) {
        Button* b = _row("  [DIR]  VEXTREL CLIPS");
        b->pressed.connect([this, path = _o.dest_dir] { _open(path, "VEXTREL CLIPS"); });
        ++n;
    }
    set_status(format_text("%d LOCATION(S)", n));
}

// One extension outside the video list is enough: {"mp4", "png"} makes the status line say IMAGE.
bool LocalBrowser::_lists_images() const {
    for (const std::string& e : _o.exts) {
        if (std::find(VIDEO_EXTS.begin(), VIDEO_EXTS.end(), e) == VIDEO_EXTS.end()) return true;
    }
    return false;
}

void LocalBrowser::_show_folder(const std::string& path) {
    Listing l = list_folder(path, _o.exts);
    if (l.err != 0) {
        set_status("");
        // The retry loads whatever is on top of the stack when it is pressed, not necessarily the
        // path that failed.
        _error->show_error(format_text("CANNOT OPEN %s (ERR %d)", path.c_str(), l.err), [this] { _load(); });
        return;
    }
    for (const std::string& name : l.folders) {
        const std::string full = (fs::path(path) / name).string();
        std::string text = format_text("  [DIR]  %s", name.c_str());
        if (_o.summarize_folders) {
            // Looks one level down only and repeats on each load. An inner folder that cannot be
            // read shows as 0 PART(S), since its error is not reported here.
            Listing inner = list_folder(full, _o.exts);
            std::uint64_t bytes = 0;
            for (const std::string& f : inner.files) bytes += regular_size(fs::path(full) / f);
            text += format_text("   %d PART(S) \u00B7 %.1f MB", static_cast<int>(inner.files.size()), mib(bytes));
        }
        Button* b = _row(text);
        b->pressed.connect([this, full, name] { _open(full, name); });
    }
    for (const std::string& name : l.files) {
        const std::string full = (fs::path(path) / name).string();
        const bool video = listed(VIDEO_EXTS, name);
        const std::string text =
            format_text("  [%s]  %s   %.1f MB", video ? "VID" : "IMG", name.c_str(), mib(regular_size(full)));
        HBox* line = nullptr;
        // line stays null unless SHARE buttons are wanted, and that null is what skips the block
        // below.
        Button* b = _row(text, _o.show_share ? &line : nullptr);
        b->pressed.connect([this, full, name, b] { _file_tap(full, name, b); });
        if (line) {
            auto* share = line->make<Button>("SHARE");
            share->set_custom_minimum_size({160, ROW_HEIGHT});
            share->set_focus_mode(FocusMode::NONE);
            share->pressed.connect([this, full] { file_share_requested.emit(full); });
            _share.push_back(share);
        }
    }
    set_status(format_text("%d FOLDER(S) \u00B7 %d %s(S)", static_cast<int>(l.folders.size()), static_cast<int>(l.files.size()),
                   _lists_images() ? "IMAGE" : "VIDEO"));
}

void LocalBrowser::_open(const std::string& path, const std::string& name) {
    // Deferred: the tapped row is freed by the reload, which must wait until its press has been handled.
    call_deferred([this, path, name] {
        // The path and name were captured by value, as the strings belonging to the tapped row's
        // handler may be gone by now.
        _stack.push_back({path, name});
        _load();
    });
}

void LocalBrowser::_crumb_tap(std::size_t index) {
    if (index >= _stack.size()) return;
    // Deferred as a row's tap is.
    call_deferred([this, index] {
        // Checked again because another deferred tap may have shortened the stack since. Tapping
        // index 0 of three crumbs leaves one entry; tapping the last one simply reloads.
        if (index >= _stack.size()) return;
        _stack.resize(index + 1);
        _load();
    });
}

void LocalBrowser::_file_tap(const std::string& path, const std::string& name, Button* row) {
    if (_o.select_only) {
        _tint(row);
        // Set before the signal, so a handler can still replace the status line.
        set_status("SELECTED " + name);
        file_selected.emit(path);
        return;
    }
    _import(path, name, row);
}

// Also the target of the retry buttons, so the checks run afresh each time and row may be null.
// Their order matters: a running copy is left untouched, and nothing is opened until the
// destination and the name have passed.
void LocalBrowser::_import(const std::string& path, const std::string& name, Button* row) {
    if (_copy.active()) {
        set_status("BUSY \u2014 WAIT FOR THE CURRENT IMPORT TO FINISH");
        return;
    }
    if (_o.dest_dir.empty()) {
        set_status("NO DESTINATION FOLDER SET");
        return;
    }
    // The listing's names are the folder's own, but a name goes into the clips folder only as a bare name.
    if (!is_bare_file_name(name)) {
        set_status("");
        _error->show_error(format_text("CANNOT READ %s (ERR %d)", name.c_str(), EINVAL));
        return;
    }
    const std::string dest = (fs::path(_o.dest_dir) / name).string();
    Ref<Button> row_ref(row);
    auto again = [this, path, name, row_ref] { _import(path, name, row_ref.get()); };
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link under that name counts as
    // taken. An existing name is reported as imported without comparing contents.
    if (fs::exists(fs::symlink_status(dest, ec))) {
        if (row) {
            row->set_text(format_text("  [OK]  %s", name.c_str()));
            _tint(row);
        }
        set_status("ALREADY IMPORTED \u2014 ADDED");
        clip_imported.emit(dest);
        return;
    }
    int err = 0;
    if (!_copy.open_source(path, &err)) {
        set_status("");
        _error->show_error(format_text("CANNOT READ %s (ERR %d)", name.c_str(), err), again);
        return;
    }
    if (!_copy.open_target(dest, &err)) {
        // The source is already open here, so the attempt is given up before the error appears; a
        // retry starts over from open_source().
        _copy.abandon();
        set_status("");
        _error->show_error(format_text("CANNOT WRITE TO CLIPS FOLDER (ERR %d)", err), again);
        return;
    }
    // Recorded only once both ends are open. process() and _finish_import() work from these fields
    // alone.
    _copy_src = path;
    _copy_dest = dest;
    _copy_name = name;
    _copy_row = row;
    if (row) {
        row->set_text(format_text("  [VID]  %s   0%%", name.c_str()));
        _tint(row);
    }
    set_status("IMPORTING " + name + "\u2026");
}

void LocalBrowser::process(double) {
    if (!_copy.active()) return;
    ChunkedCopy::Step s = _copy.step(COPY_CHUNK);
    if (s == ChunkedCopy::Step::FAILED) {
        // A write that fails half-way (a full disk, say), or a source cut short under the copy, leaves no
        // part behind; the row, the status line and the error strip say so.
        if (Button* row = _copy_row.get()) {
            row->set_text(format_text("  [VID]  %s   FAILED", _copy_name.c_str()));
            for (ButtonState st : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED})
                row->set_state_text(st, J6Palette::RED);
        }
        const std::string why =
            _copy.failed_reading() ? format_text("CANNOT READ %s (ERR %d)", _copy_name.c_str(), _copy.error())
                                   : format_text("CANNOT WRITE TO CLIPS FOLDER (ERR %d)", _copy.error());
        set_status(why);
        // Copied before _copy_row is cleared below. The retry captures its own source, name and
        // row, as a later import overwrites the fields.
        Ref<Button> row_ref = _copy_row;
        _error->show_error(why,
                           [this, src = _copy_src, name = _copy_name, row_ref] { _import(src, name, row_ref.get()); });
        _copy_row = nullptr;
        return;
    }
    if (Button* row = _copy_row.get()) {
        // An empty file has a total of 0 and would otherwise divide by it. With 4 MiB of 10 MiB
        // copied this gives 40.
        int pct = _copy.total() == 0 ? 0 : static_cast<int>(_copy.copied() * 100 / _copy.total());
        row->set_text(format_text("  [VID]  %s   %d%%", _copy_name.c_str(), pct));
    }
    if (s == ChunkedCopy::Step::DONE) _finish_import();
}

void LocalBrowser::_finish_import() {
    if (Button* row = _copy_row.get()) {
        row->set_text(format_text("  [OK]  %s", _copy_name.c_str()));
        _tint(row);
    }
    // The row is let go and the status set before the signal, so a handler sees the import
    // finished and may write its own status.
    _copy_row = nullptr;
    set_status("IMPORTED " + _copy_name);
    clip_imported.emit(_copy_dest);
}

}  // namespace vxr

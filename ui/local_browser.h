#pragma once
// LocalBrowser: the full-screen file screen over the machine's own folders. One class, three uses, chosen
// by the options its creator gives before the screen is first shown:
// - clip import: the usual media folders are browsed and a tapped video is copied into `dest_dir`, one
//   4 MiB slice a frame so the show keeps running; the copy lands under its name only when whole;
// - a picker (select_only): a tapped file (or the clear row) is reported, nothing is copied;
// - the recordings browser: opens in `root_dir`, rows with SHARE buttons and folder summaries.
// The screen lists regular files only, so a pipe named like a video never blocks the frame. The copy
// goes on while the screen is hidden. Main thread.
//
//   LocalBrowserOptions o;  o.dest_dir = clips_dir;  o.places = {{"Movies", "/home/me/Videos"}};
//   auto* screen = layer->make<LocalBrowser>(o);
//   screen->clip_imported.connect([](const std::string& path) { ... });
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/chunked_copy.h"
#include "platform/scene/signal.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"

namespace vxr {

class J6ErrorBar;
class ScrollArea;

// One row of the shortcut list: its caption and the folder it opens.
struct LocalPlace {
    std::string name;
    std::string path;
};

struct LocalBrowserOptions {
    std::string dest_dir;           // import destination; empty: imports answer "NO DESTINATION FOLDER SET"
    bool select_only = false;       // a tapped file is reported through file_selected, not imported
    std::vector<std::string> exts;  // lower-case extensions listed; empty: VIDEO_EXTS
    std::string clear_label;        // with select_only: a first row reporting an empty path
    std::string root_dir;           // set: opens in this folder instead of the shortcut list
    std::string root_label = "FILES";
    bool show_share = false;        // every file row gets a SHARE button
    bool summarize_folders = false; // folder rows add the count and size of the listed files inside
    // The shortcut folders, each shown only when it exists; "VEXTREL CLIPS" (dest_dir) follows them.
    std::vector<LocalPlace> places;
};

class LocalBrowser : public PanelContainer {
public:
    static const std::vector<std::string> VIDEO_EXTS;
    static constexpr float ROW_HEIGHT = 56;
    static constexpr std::size_t COPY_CHUNK = 4u * 1024u * 1024u;  // bytes a frame

    explicit LocalBrowser(LocalBrowserOptions options);
    ~LocalBrowser() override;

    void set_title(const std::string& text);
    // Replaces the status line.
    void set_status(const std::string& text);
    // Reloads the folder on top of the crumb stack.
    void reload();
    // The copy step, once a frame while an import runs.
    void process(double delta_sec) override;

    const LocalBrowserOptions& options() const { return _o; }
    const std::string& status_text() const;
    J6ErrorBar* error_bar() const { return _error; }
    // The list's rows in order: each row's main button (a file row's SHARE button is share_buttons()).
    const std::vector<Button*>& rows() const { return _rows; }
    const std::vector<Button*>& share_buttons() const { return _share; }
    const std::vector<Button*>& crumbs() const { return _crumb_buttons; }
    Button* close_button() const { return _close; }
    Button* refresh_button() const { return _refresh; }
    bool importing() const { return _copy.active(); }

    Signal<std::string> clip_imported;         // the destination path
    Signal<std::string> file_selected;         // a file's full path; empty from the clear row
    Signal<std::string> file_share_requested;  // a file's full path
    Signal<> closed;                           // the close button hid the screen

private:
    struct Crumb {
        std::string path;
        std::string name;
    };
    void _load();
    void _clear_rows();
    void _rebuild_crumbs();
    void _show_places();
    void _show_folder(const std::string& path);
    Button* _row(const std::string& text, HBox** line = nullptr);
    void _tint(Button* row);
    void _open(const std::string& path, const std::string& name);
    void _crumb_tap(std::size_t index);
    void _file_tap(const std::string& path, const std::string& name, Button* row);
    void _import(const std::string& path, const std::string& name, Button* row);
    void _finish_import();
    bool _lists_images() const;

    LocalBrowserOptions _o;
    std::vector<Crumb> _stack;
    Label* _title = nullptr;
    Button* _refresh = nullptr;
    Button* _close = nullptr;
    J6ErrorBar* _error = nullptr;
    HBox* _crumb_row = nullptr;
    ScrollArea* _scroll = nullptr;
    VBox* _list = nullptr;
    Label* _status = nullptr;
    std::vector<Button*> _rows;
    std::vector<Button*> _share;
    std::vector<Button*> _crumb_buttons;

    // The import in progress.
    ChunkedCopy _copy;
    std::string _copy_src;
    std::string _copy_dest;
    std::string _copy_name;
    Ref<Button> _copy_row;
};

}  // namespace vxr

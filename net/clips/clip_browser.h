#pragma once
// ClipBrowser: the full-screen clip-server screen: the storage line, the clip list of the last reply
// (tap to select), LOAD (asks the owner to download and play the clip: load_clip_requested) and DELETE
// (after a red confirmation). Refreshes once when made, then on REFRESH, RETRY and after a delete.
// Failures show in the error strip with RETRY. Main thread.
//
//   auto* b = layer->make<ClipBrowser>(server);
//   b->load_clip_requested.connect([](const std::string& url, const std::string& name) { ... });
//   b->close_button()->pressed.connect([b] { b->hide(); });
#include <cstdint>
#include <string>
#include <vector>

#include "net/clips/clip_server.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "ui/j6_error_bar.h"

namespace vxr {

class ClipBrowser : public PanelContainer {
public:
    static constexpr float ROW_HEIGHT = 48;

    explicit ClipBrowser(ClipServer& server);

    void refresh();
    void select(const std::string& name);
    void load();
    void confirm_delete();
    // A load that failed or was refused: said on the screen, in place of its "LOADING" line.
    void show_failure(const std::string& text);

    Button* close_button() const { return _close; }
    Button* load_button() const { return _load; }
    Button* delete_button() const { return _delete; }
    Label* status_label() const { return _status; }
    Label* storage_label() const { return _storage; }
    J6ErrorBar* error_bar() const { return _error; }
    const std::vector<Button*>& rows() const { return _rows; }
    const std::string& selected() const { return _selected; }
    // The most bytes a download of `name` may bring: its "size_mb" in the last list, with a MiB over for the
    // rounding of that figure; -1 when the list gave no size.
    std::int64_t announced_bytes(const std::string& name) const;

    Signal<std::string, std::string> load_clip_requested;  // url, file name

private:
    void _on_clips(const Json& clips);
    void _set_buttons(bool on);

    ClipServer& _server;
    Json _clips = Json::array();
    std::string _selected;
    Label* _storage = nullptr;
    Button* _refresh = nullptr;
    Button* _close = nullptr;
    J6ErrorBar* _error = nullptr;
    VBox* _list = nullptr;
    Label* _status = nullptr;
    Button* _load = nullptr;
    Button* _delete = nullptr;
    std::vector<Button*> _rows;
    std::vector<std::string> _row_names;
};

}  // namespace vxr

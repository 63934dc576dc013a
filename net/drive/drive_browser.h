#pragma once
// DriveBrowser: the full-screen cloud-drive screen: the link-account panel while not signed in, then the
// drive's folders with a breadcrumb, video rows with their size and thumbnail, and tap-to-download with
// per-row progress. Downloads land in the client's download folder; the owner hears of them through
// DriveClient::download_done. Main thread.
//
//   auto* b = layer->make<DriveBrowser>(auth, drive, texture_maker);
//   b->close_button()->pressed.connect([b] { b->hide(); });
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/drive/drive_auth.h"
#include "net/drive/drive_client.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "ui/j6_error_bar.h"

namespace vxr {

class Texture;

// A thumbnail drawn at its own size.
class ThumbIcon : public Control {
public:
    void set_picture(std::shared_ptr<Texture> tex, Vec2 size);
    const std::shared_ptr<Texture>& picture() const { return _tex; }

protected:
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<Texture> _tex;
};

class DriveBrowser : public PanelContainer {
public:
    static constexpr float ROW_HEIGHT = 56;
    // Makes a texture of a decoded thumbnail; empty: rows show no thumbnails (and none are fetched).
    using TextureMaker = std::function<std::shared_ptr<Texture>(const Image&)>;

    DriveBrowser(DriveAuth& auth, DriveClient& drive, TextureMaker make_texture = {});

    void open_root();
    void open_folder(const std::string& id, const std::string& name);
    void open_crumb(int index);
    void refresh();
    void toggle_file(const std::string& id, const std::string& name);

    Button* close_button() const { return _close; }
    Label* status_label() const { return _status; }
    J6ErrorBar* error_bar() const { return _error; }
    Control* link_panel() const { return _link_panel; }
    Label* wait_line() const { return _wait_line; }
    Button* link_button() const { return _link_btn; }
    Button* row(const std::string& file_id) const;
    const std::vector<Button*>& rows() const { return _row_list; }
    const std::vector<std::pair<std::string, std::string>>& crumbs() const { return _crumbs; }

private:
    void _load();
    void _link_prompt(const std::string& message);
    void _on_listed(const std::string& folder, const std::vector<DriveItem>& items);
    void _rebuild_crumbs();

    DriveAuth& _auth;
    DriveClient& _drive;
    TextureMaker _make_texture;
    std::vector<std::pair<std::string, std::string>> _crumbs;  // id, name
    std::map<std::string, std::string> _selected;              // file id -> name
    std::map<std::string, Button*> _video_rows;
    std::vector<Button*> _row_list;
    std::vector<Control*> _row_boxes;

    Button* _refresh = nullptr;
    Button* _close = nullptr;
    J6ErrorBar* _error = nullptr;
    HBox* _crumb_row = nullptr;
    VBox* _link_panel = nullptr;
    Label* _code_line = nullptr;
    Label* _url_line = nullptr;
    Label* _wait_line = nullptr;
    Button* _link_btn = nullptr;
    Control* _scroll = nullptr;
    VBox* _list = nullptr;
    Label* _status = nullptr;
};

}  // namespace vxr

#pragma once
// ClipsFolder: the controller's side of the clips folder: the first-run prompt to pick a folder, the
// reaction to a new folder, imports, clip packs, the demo clips and rescans, each answered on the status
// line. The storage work itself is Storage's; after any change of the clip list lane A rescans and
// something plays. Neighbours that are not built yet (lane B, the saved pool order, the idle screen) are
// optional functions. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "controller/dialog_port.h"
#include "controller/show_ports.h"

namespace vxr {

class StatusLine;
class Storage;

struct ClipsFolderParts {
    Storage* storage = nullptr;
    DeckEngine* lane_a = nullptr;
    StatusLine* status = nullptr;
    DialogPort* dialogs = nullptr;
    std::function<void()> close_panels;
    std::function<void(const std::string&)> show_no_clips;  // the no-clips message (the shell's)
    std::function<void()> after_list_change;                 // lane B rescan, pool order, idle screen
};

class ClipsFolder {
public:
    static constexpr double PROMPT_DELAY_SEC = 2.5;

    explicit ClipsFolder(ClipsFolderParts parts) : _p(std::move(parts)) {}
    void set_dialogs(DialogPort* dialogs) { _p.dialogs = dialogs; }

    // Start-up step 14: Storage's signals to the handlers and flashes below.
    void connect_storage();

    void prompt_clips_folder();
    void on_storage_folder_changed(const std::string& dir);
    void on_storage_import_done(const std::vector<std::string>& names);
    void load_demo_clips();
    void on_demo_clips_done(int copied, int skipped);
    void import_pack();
    void on_pack_progress(const std::string& file_name, int i, int n);
    void on_pack_done(int imported, int skipped, const std::string& status);
    void rescan();

private:
    bool _nothing_current() const;
    void _play_first_if(bool cond);

    ClipsFolderParts _p;
    bool _pack_open = false;
};

}  // namespace vxr

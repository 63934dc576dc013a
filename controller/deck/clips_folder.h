#pragma once
// ClipsFolder: the controller's side of the clips folder: the first-run prompt to pick a folder, the
// reaction to a new folder, imports, clip packs, the demo clips and rescans, each answered on the status
// line. The storage work itself is Storage's; after any change of the clip list lane A rescans (the folder
// listed off the frame) and, once the new list is in place, something plays, list_changed tells the
// neighbours that follow the list and the status line answers. Main thread.
#include <string>
#include <vector>

#include "controller/kit/dialog_port.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Opener;
class StatusLine;
class Storage;

class ClipsFolder {
public:
    static constexpr double PROMPT_DELAY_SEC = 2.5;
    // The page of more free clips, and the short form the status line names.
    static constexpr const char* MORE_CLIPS_URL = "https://vxr.example.org/clips";
    static constexpr const char* MORE_CLIPS_SHORT = "vxr.example.org/clips";

    ClipsFolder(Storage& storage, DeckEngine& lane_a, StatusLine& status, DialogPort& dialogs)
        : _storage(storage), _lane_a(lane_a), _status(status), _dialogs(dialogs) {}

    // Start-up step 14: Storage's signals to the handlers and flashes below.
    void connect_storage();

    void prompt_clips_folder();
    void on_storage_folder_changed(const std::string& dir);
    void on_storage_import_done(const std::vector<std::string>& names);
    // The system's document picker; refused without the storage component.
    void import_clips();
    // A file copied into the clips folder (or found there) from the local files
    // screen: both lanes rescan, the saved order applies, the first clip plays when nothing was on air.
    void on_local_clip_imported(const std::string& path);
    // The more-clips page in the system browser.
    void open_more_clips();
    // What opens web pages; absent: the page is not opened and the status line says so.
    void set_opener(Opener& opener) { _opener.fill(opener); }
    void load_demo_clips();
    void on_demo_clips_done(int copied, int skipped);
    void import_pack();
    void on_pack_progress(const std::string& file_name, int i, int n);
    void on_pack_done(int imported, int skipped, const std::string& status);
    // A rescan after lane A ran out of playable clips plays again, whatever the clip on air was.
    void rescan();
    void on_lane_a_unplayable();
    void on_lane_a_playing() { _lane_a_stuck = false; }

    Signal<> list_changed;               // after lane A rescanned the folder
    // Lane A has just rescanned (a new folder, new clips, a rescan), before anything plays: the saved pool
    // order and live set are due again.
    Signal<> order_due;
    Signal<std::string> no_clips;        // the searched folder held none
    Signal<> panels_close_requested;     // before a storage action that opens its own screen

private:
    bool _nothing_current() const;
    void _play_first_if(bool cond);
    void _imported(const std::string& what);

    Storage& _storage;
    DeckEngine& _lane_a;
    StatusLine& _status;
    DialogPort& _dialogs;
    Optional<Opener> _opener;  // absent: "Get more clips…" says it cannot open the page
    bool _pack_open = false;
    bool _lane_a_stuck = false;  // lane A holds its picture: no playable clip left
    Lifetime _alive;             // for the rescan's answer, which may come after this is gone
};

}  // namespace vxr

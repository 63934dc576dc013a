#pragma once
// Shell: the controller's life with lane A and with the operating system: what follows lane A's first
// scan, every clip change and an empty pool (the status bar's clip label, the status line, the settings);
// the app's pause, close and resume (pause and close write pending settings at once); the Back key's
// chain, first match wins; and the mapping from output pixels to the screen where the preview shows them.
// Back first leaves performance mode ("UI RESTORED"). The editors come later than the shell; until then
// Back skips them. The outputs that follow the clip on air listen to lane A themselves. Main thread.
#include <string>
#include <vector>

#include "controller/chrome/chrome_desk.h"
#include "controller/kit/dialog_port.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/gfx/geometry.h"

namespace vxr {

class ClipsFolder;
class NavBar;
class ShowSettings;
class StatusBar;
class StatusLine;
class Storage;


class Shell {
public:
    // `overlays`: the full-screen screens over the interface (the clip grid), offered the Back key after
    // the editors. `perf`: performance mode, offered the Back key first.
    Shell(StatusLine& status, StatusBar& bar, DialogPort& dialogs, NavBar& nav, Storage& storage,
          DeckEngine& lane_a, ShowSettings& settings, ClipsFolder& clips, ShowModule& overlays, PerfStripPort& perf)
        : _status(status), _bar(bar), _dialogs(dialogs), _nav(nav), _storage(storage), _lane_a(lane_a),
          _settings(settings), _clips(clips), _overlays(overlays), _perf(perf) {}

    // Neighbours made later, each offered the Back key while open after performance mode: the calibration
    // wizard, the warp editor and the region editor, in this order.
    void set_editors(CalibrationPort* wizard, WarpEditorPort* warp, MaskEditorPort* mask);

    void on_clips_ready(int count);
    void on_clip_changed(const std::string& clip_name, int index, int count);
    void on_clip_missing(const std::string& searched_dir);

    void on_resume();
    void on_pause();
    void on_close();
    void on_back_requested();

private:
    StatusLine& _status;
    StatusBar& _bar;
    DialogPort& _dialogs;
    NavBar& _nav;
    Storage& _storage;
    DeckEngine& _lane_a;
    ShowSettings& _settings;
    ClipsFolder& _clips;
    ShowModule& _overlays;
    PerfStripPort& _perf;
    Optional<ShowModule> _editors[3];  // absent: that editor never takes Back
};

}  // namespace vxr

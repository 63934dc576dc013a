#pragma once
// ShellDesk: the show's own desk, above every wing. It owns the shell (lane A's clip events, the lifecycle,
// Back), the overlay chain the Back key walks and the region editor the app's mask world allows; it joins
// the editors (warp, masks, calibration) to the interface, turns the shortcut keys into the concerns'
// actions, and joins the wings that stand beside each other (the sound to the lanes, the tracking and the
// link). Steps: lane_a, the editors among the builders, deferred, the joins after the outputs, soak. Frame
// slots: the projector guides. Settings: lane A's clip.
#include <memory>
#include <string>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/kit/show_later.h"
#include "controller/lanes/lanes_desk.h"
#include "controller/link/link_desk.h"
#include "controller/mask_editor.h"
#include "controller/outputs/outputs_desk.h"
#include "controller/panels/panels_desk.h"
#include "controller/shell.h"
#include "controller/sound/sound_desk.h"
#include "controller/tracking/tracking_desk.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class ShowController;
class ShowSettings;

// The shell's later parts, each absent until the app makes it: the editors, and the mask world a region
// editor of the show's own draws on.
struct ShellDeskParts {
    Optional<WarpEditorPort> warp_editor;   // absent: WRP keeps "CORNERS"; the cell and key W refuse
    // Absent: the one made over `mask_world`, else MSK shows the region count and the cell refuses.
    Optional<MaskEditorPort> mask_editor;
    Optional<CalibrationPort> calibration;  // absent: a camera failure offers the camera again
    Optional<MaskWorldPort> mask_world;     // absent: no region editor of the show's own
};

class ShellDesk : public Desk {
public:
    ShellDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, DialogRelay& dialogs,
              PanelDesks desks, ShowController& show, ShellDeskParts parts);
    ~ShellDesk() override;

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;
    bool back() override {
        _shell.on_back_requested();
        return true;
    }
    void pause() override { _shell.on_pause(); }
    void resume() override { _shell.on_resume(); }
    void close() override { _shell.on_close(); }

    Shell& shell() { return _shell; }
    MaskEditor* mask_editor() const { return _mask_editor.get(); }  // null without the mask world
    // `_output_size`: the output basis in pixels; `output_to_screen`.
    Vec2 output_size() { return _d.outputs.display().output_px(); }
    ScreenTransform output_to_screen();
    // WRP and MSK from the warp editor and the regions.
    void refresh_nav_values();
    // Before the regions go: the route stops feeding them.
    void release_regions();

private:
    void _on_key(ShowKey key);
    void _enter_warp();
    void _enter_masks();
    MaskEditorHost _mask_editor_host();
    // The region editor's opening and closing: routing, preview, deck chrome, panels.
    void _on_mask_editor_open(bool open);
    void _set_deck_chrome_visible(bool show);
    void _connect_lane_a();
    SoakContext _soak_context() const;

    const ShowServices& _s;
    ShowSettings& _settings;
    PanelDesks _d;
    ShowController& _show;
    ShellDeskParts _p;
    OverlayChain _overlays;  // the Back key's overlay step: the browser screens and the clip grid
    Shell _shell;
    // The region editor, made here when the app hands over the mask world and no other one was given.
    std::unique_ptr<MaskEditor> _mask_editor;
    int _saved_clip_index = 0;  // lane A's start index
    int _loaded_clip = -1;      // [deck] clip as read, written back until lane A has played a clip
    Lifetime _alive;  // last: deferred calls for a freed desk are dropped
};

}  // namespace vxr

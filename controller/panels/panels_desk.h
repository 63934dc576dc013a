#pragma once
// PanelsDesk: the MODE, FX and LIB panels. It owns the side panels, the modulation's rows and the tracking's
// rows, and lays every desk's rows into the panels: each row calls the concern that owns it.
// Steps: the clips folder's label on storage, the panels. Frame slots: the MODE panel's read-outs.
#include <cstdint>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/kit/show_later.h"
#include "controller/lanes/lanes_desk.h"
#include "controller/link/link_desk.h"
#include "controller/outputs/outputs_desk.h"
#include "controller/panels/about_rows.h"
#include "controller/panels/mod_matrix_rows.h"
#include "controller/panels/side_panels.h"
#include "controller/panels/tracking_rows.h"
#include "controller/sound/sound_desk.h"
#include "controller/tracking/tracking_desk.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class ShowSettings;

// The desks whose rows the panels hold.
struct PanelDesks {
    ChromeDesk& chrome;
    DeckDesk& deck;
    SoundDesk& sound;
    LanesDesk& lanes;
    TrackingDesk& tracking;
    OutputsDesk& outputs;
    LinkDesk& link;
};

class PanelsDesk : public Desk {
public:
    static constexpr int READOUT_FRAMES = 6;  // frames

    // `warp_editor` absent: no image-mask rows on the LIB panel. `opener` absent: the ABOUT pages say they
    // cannot be opened.
    PanelsDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, PanelDesks desks,
               Optional<WarpEditorPort> warp_editor, Optional<Opener> opener);

    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;

    SidePanels& side_panels() { return _panels; }
    ModMatrixRows& modulation_rows() { return _mod_rows; }
    TrackingRows& tracking_rows() { return _track_rows; }

private:
    void _build_panels();
    void _refresh_readouts();

    const ShowServices& _s;
    StatusLine& _status;
    ShowSettings& _settings;
    PanelDesks _d;
    Optional<WarpEditorPort> _warp_editor;
    SidePanels _panels;
    ModMatrixRows _mod_rows;
    TrackingRows _track_rows;
    AboutRows _about;
    std::uint64_t _frames = 0;
    Lifetime _alive;  // last: handlers on the services for a freed desk are dropped
};

}  // namespace vxr

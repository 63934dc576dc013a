#pragma once
// OutputsDesk: where the picture goes besides the screen. It owns the display output, the recording, the
// soak run, the OSC surface and, when the later parts give its makers, the LED panel.
// Steps: the warp over the output's size, the recorder's sound, presentation, outputs (the LED panel), the
// OSC surface. Frame slots: the outputs, the LED output, the soak sampler. Settings: the display's, the
// recording's, the OSC surface's, the soak run's, the LED panel's.
#include <memory>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/lanes/lanes_desk.h"
#include "controller/outputs/display_output.h"
#include "controller/outputs/led_panel.h"
#include "controller/outputs/osc_surface.h"
#include "controller/outputs/recording.h"
#include "controller/outputs/soak_run.h"
#include "controller/tracking/tracking_desk.h"
#include "platform/scene/main_queue.h"

namespace vxr {

// The outputs' later parts, each absent until the app makes it.
struct OutputsDeskParts {
    Optional<OutputBasisPort> output_basis;  // absent: the warp is refilled and the regions keep their size
    Optional<OscEnv> osc;                    // absent: no OSC port is opened
    // The LED panel's makers; absent: the LED rows show the settings and refuse ("LED PANEL: NOT BUILT YET").
    Optional<LedPanelEnv> led_panel;
};

class OutputsDesk : public Desk {
public:
    OutputsDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck, LanesDesk& lanes,
                TrackingDesk& tracking, OutputsDeskParts parts);

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;
    void resume() override;

    DisplayOutput& display() { return _display; }
    Recording& recording() { return _rec; }
    SoakRun& soak() { return _soak; }
    OscSurface& osc() { return _osc; }
    LedPanel* led_panel() const { return _led.get(); }  // null without the LED panel's makers
    // Before the app's parts go: the LED output stops and lets go of the output world.
    void release() {
        if (_led) _led->release();
    }

private:
    const ShowServices& _s;
    ChromeDesk& _chrome;
    DeckDesk& _deck;
    DisplayOutput _display;
    Recording _rec;
    SoakRun _soak;
    OscSurface _osc;
    std::unique_ptr<LedPanel> _led;  // made when the later parts give the LED panel's makers
    Lifetime _alive;  // last: handlers on the services for a freed desk are dropped
};

}  // namespace vxr

#pragma once
// HeatWatch: the thermal guard. A phone driving a projector for a whole show gets hot, and at a high
// enough thermal status the system cuts the HDMI output. Every HEAT_POLL_SEC the device probe's status
// is read: from HEAT_WARN on the frame rate is held at HEAT_FPS (a lower limit stays), at HEAT_CLEAR or
// below the hold is lifted (status 2 changes nothing: two steps of hysteresis), and crossing upward into
// HEAT_WARN or HEAT_CUT warns the performer once per crossing. Without a working probe nothing runs.
// Main thread.
//
//   HeatWatch heat(probe, timers, status, dialogs, host);
//   heat.build();          // once, at start-up
//   fps label: heat.capped() gives its "HOT ·" form
#include <memory>
#include <string>

#include "controller/kit/dialog_port.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "platform/scene/timers.h"

namespace vxr {

class AndroidProbe;
class DialogPort;
class StatusLine;

class HeatWatch : public ShowModule {
public:
    static constexpr double HEAT_POLL_SEC = 5.0;
    static constexpr int HEAT_WARN = 3;   // thermal status, 0..6
    static constexpr int HEAT_CUT = 4;    // thermal status
    static constexpr int HEAT_CLEAR = 1;  // thermal status
    static constexpr int HEAT_FPS = 30;   // frames per second

    // `probe` absent or unavailable: no watch. `host`: the frame loop's rate limit, and the deferral of the
    // first poll to the end of the start-up frame.
    HeatWatch(Optional<AndroidProbe> probe, Timers& timers, StatusLine& status, DialogPort& dialogs, ShowHost& host);
    ~HeatWatch();
    HeatWatch(const HeatWatch&) = delete;
    HeatWatch& operator=(const HeatWatch&) = delete;

    // The repeating poll, with the first poll and the lens question after the current step. Once.
    void build() override;
    void poll();
    void on_heat(int heat);

    int heat() const { return _heat; }  // -1 until a status was handled
    bool capped() const { return _capped; }
    bool running() const { return _timer != nullptr; }

    // After every change of status, with the new one: the calibration wizard re-renders its hint so its
    // hot-phone prefix follows the status.
    Signal<int> heat_changed;

private:
    Optional<AndroidProbe> _probe;
    Timers& _timers;
    StatusLine& _status;
    DialogPort& _dialogs;
    ShowHost& _host;
    int _heat = -1;
    bool _capped = false;
    int _prev_fps = 0;
    std::unique_ptr<Timer> _timer;
    Lifetime _alive;
};

}  // namespace vxr

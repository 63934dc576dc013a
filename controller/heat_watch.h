#pragma once
// HeatWatch: the thermal guard. A phone driving a projector for a whole show gets hot, and at a high
// enough thermal status the system cuts the HDMI output. Every HEAT_POLL_SEC the device probe's status
// is read: from HEAT_WARN on the frame rate is held at HEAT_FPS (a lower limit stays), at HEAT_CLEAR or
// below the hold is lifted (status 2 changes nothing: two steps of hysteresis), and crossing upward into
// HEAT_WARN or HEAT_CUT warns the performer once per crossing. Without a working probe nothing runs.
// Main thread.
//
//   HeatWatch heat(parts);
//   heat.build();          // once, at start-up
//   fps label: heat.capped() gives its "HOT ·" form
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/timers.h"

namespace vxr {

class AndroidProbe;
class DialogPort;
class StatusLine;

struct HeatWatchParts {
    AndroidProbe* probe = nullptr;  // null or unavailable: no watch
    Timers* timers = nullptr;
    StatusLine* status = nullptr;
    std::function<DialogPort*()> dialogs;          // the chrome layer's, once it exists
    std::function<int()> max_fps;                  // the frame loop's limit, 0 = unlimited
    std::function<void(int)> set_max_fps;
    std::function<void(std::function<void()>)> defer;  // to the end of the current frame
};

class HeatWatch {
public:
    static constexpr double HEAT_POLL_SEC = 5.0;
    static constexpr int HEAT_WARN = 3;
    static constexpr int HEAT_CUT = 4;
    static constexpr int HEAT_CLEAR = 1;
    static constexpr int HEAT_FPS = 30;

    explicit HeatWatch(HeatWatchParts parts);
    ~HeatWatch();
    HeatWatch(const HeatWatch&) = delete;
    HeatWatch& operator=(const HeatWatch&) = delete;

    // The repeating poll, with the first poll and the lens question after the current step. Once.
    void build();
    void poll();
    void on_heat(int heat);

    int heat() const { return _heat; }  // -1 until a status was handled
    bool capped() const { return _capped; }
    bool running() const { return _timer != nullptr; }

private:
    HeatWatchParts _p;
    int _heat = -1;
    bool _capped = false;
    int _prev_fps = 0;
    std::unique_ptr<Timer> _timer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vxr

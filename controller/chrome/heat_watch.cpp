/*
 * Polls the phone's thermal status and turns each change into a frame-rate limit, a message to the
 * performer and a signal. Every decision is in on_heat(), which compares the new status with the
 * last one and ignores repeats.
 */
#include "controller/chrome/heat_watch.h"

#include <cstdio>

#include "controller/kit/dialog_port.h"
#include "controller/kit/status_line.h"
#include "engine/device_probe.h"
#include "platform/os/log.h"

namespace vxr {

HeatWatch::HeatWatch(Optional<AndroidProbe> probe, Timers& timers, StatusLine& status, DialogPort& dialogs,
                     ShowHost& host)
    : _probe(probe), _timers(timers), _status(status), _dialogs(dialogs), _host(host) {}

HeatWatch::~HeatWatch() = default;

void HeatWatch::build() {
    // An existing timer also ends the call here, so a second build() adds no second poll.
    if (_timer || !_probe.present() || !_probe->available()) return;
    _timer = std::make_unique<Timer>(_timers, HEAT_POLL_SEC, Timer::REPEAT);
    _timer->timeout.connect([this] { poll(); });
    _timer->start();
    // The timer first fires after HEAT_POLL_SEC, so this deferred poll reads the status without
    // that wait.
    auto first = while_alive(_alive.token(), [this] {
        poll();
        _probe->ask_camera();
        log_line("calib", "lens: %s", _probe->camera_note().c_str());
    });
    _host.defer(first);
}

void HeatWatch::poll() {
    if (!_probe.present()) return;
    _probe->poll_thermal();
    on_heat(_probe->thermal_status());
}

void HeatWatch::on_heat(int heat) {
    if (heat == _heat) return;
    int was = _heat;
    _heat = heat;
    log_line("heat", "thermal status %d -> %d (headroom %.2f)", was, heat,
             _probe.present() ? _probe->thermal_headroom() : 0.0);
    if (heat >= HEAT_WARN && !_capped) {
        _capped = true;
        _prev_fps = _host.max_fps();
        // A limit of 0 or above 30 becomes 30, while 24 stays. The earlier value is kept either
        // way for the restore below.
        if (_prev_fps == 0 || _prev_fps > HEAT_FPS) _host.set_max_fps(HEAT_FPS);
    } else if (heat >= 0 && heat <= HEAT_CLEAR && _capped) {
        _capped = false;
        _host.set_max_fps(_prev_fps);
        _status.flash("PHONE COOLER \u2014 FULL FRAME RATE AGAIN");
    }
    // Only the stronger warning is given on a jump: 1 to 4 opens the dialog without the flash, and
    // falling from 4 to 3 gives neither.
    if (heat >= HEAT_CUT && was < HEAT_CUT) {
        _dialogs.error("PHONE TOO HOT",
                       "AT THIS HEAT ANDROID SWITCHES THE PROJECTOR OFF. LET THE PHONE COOL, THEN RECONNECT THE "
                       "DISPLAY.",
                       nullptr);
    } else if (heat >= HEAT_WARN && was < HEAT_WARN) {
        char buf[128];
        std::snprintf(buf, sizeof buf,
                      "PHONE HOT \u2014 HOLDING %d FPS. ONE STEP MORE AND ANDROID CUTS THE PROJECTOR", HEAT_FPS);
        _status.flash(buf);
    }
    heat_changed.emit(heat);
}

}  // namespace vxr

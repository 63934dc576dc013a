/*
 * Turns thermal readings into a frame-rate hold and warnings to the performer. The repeating timer
 * made in build() calls poll(), which refreshes the probe and passes its status to on_heat().
 * There the new status is compared with the last one handled, so actions follow changes rather
 * than readings.
 */
#include "controller/heat_watch.h"

#include <cstdio>

#include "controller/dialog_port.h"
#include "controller/status_line.h"
#include "engine/device_probe.h"
#include "platform/os/log.h"

namespace vxr {

HeatWatch::HeatWatch(HeatWatchParts parts) : _p(std::move(parts)) {}

HeatWatch::~HeatWatch() = default;

void HeatWatch::build() {
    if (_timer || !_p.probe || !_p.probe->available() || !_p.timers) return;
    _timer = std::make_unique<Timer>(*_p.timers, HEAT_POLL_SEC, Timer::REPEAT);
    _timer->timeout.connect([this] { poll(); });
    _timer->start();
    // A deferred call can outlive this object; the token expires with it, so the closure checks it
    // before touching members.
    std::weak_ptr<int> alive = _alive;
    auto first = [this, alive] {
        if (alive.expired()) return;
        poll();
        _p.probe->ask_camera();
        log_line("calib", "lens: %s", _p.probe->camera_note().c_str());
    };
    if (_p.defer) {
        _p.defer(first);
    } else {
        first();
    }
}

void HeatWatch::poll() {
    if (!_p.probe) return;
    _p.probe->poll_thermal();
    on_heat(_p.probe->thermal_status());
}

void HeatWatch::on_heat(int heat) {
    if (heat == _heat) return;
    int was = _heat;
    _heat = heat;
    log_line("heat", "thermal status %d -> %d (headroom %.2f)", was, heat,
             _p.probe ? _p.probe->thermal_headroom() : 0.0);
    // With a limit of 60, a change 1 -> 3 stores 60 and sets 30, 3 -> 2 leaves that, and 2 -> 1
    // restores 60. A limit of 24 is stored but not raised.
    if (heat >= HEAT_WARN && !_capped) {
        _capped = true;
        _prev_fps = _p.max_fps ? _p.max_fps() : 0;
        if ((_prev_fps == 0 || _prev_fps > HEAT_FPS) && _p.set_max_fps) _p.set_max_fps(HEAT_FPS);
    } else if (heat >= 0 && heat <= HEAT_CLEAR && _capped) {
        _capped = false;
        if (_p.set_max_fps) _p.set_max_fps(_prev_fps);
        if (_p.status) _p.status->flash("PHONE COOLER \u2014 FULL FRAME RATE AGAIN");
    }
    // A jump from 2 to 4 caps the rate above but shows just this dialog, not the hot flash.
    if (heat >= HEAT_CUT && was < HEAT_CUT) {
        if (DialogPort* d = _p.dialogs ? _p.dialogs() : nullptr) {
            d->error("PHONE TOO HOT",
                     "AT THIS HEAT ANDROID SWITCHES THE PROJECTOR OFF. LET THE PHONE COOL, THEN REPLUG THE HDMI "
                     "CABLE.",
                     nullptr);
        }
    } else if (heat >= HEAT_WARN && was < HEAT_WARN && _p.status) {
        char buf[128];
        std::snprintf(buf, sizeof buf,
                      "PHONE HOT \u2014 HOLDING %d FPS. ONE STEP MORE AND ANDROID CUTS THE PROJECTOR", HEAT_FPS);
        _p.status->flash(buf);
    }
}

}  // namespace vxr

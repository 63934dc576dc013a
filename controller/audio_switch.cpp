/*
 * Both onset handlers only compare the band and then call fire(), which holds all the other
 * conditions. Its tests run in order and return false at the first refusal, and an empty callback
 * skips its test.
 */
#include "controller/audio_switch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "analysis/sound/global_bus.h"
#include "controller/settings_file.h"
#include "controller/show_ports.h"
#include "platform/os/log.h"

namespace vxr {

void AudioSwitch::read_settings(const SettingsRecord& r) {
    _enabled = r.deck.audio_switch;
    // A saved number outside the enum is pulled to the nearest choice: 7 becomes HATS.
    _band = static_cast<TrigBand>(std::clamp(r.deck.audio_band, 0, 2));
}

void AudioSwitch::on_audio_onset() {
    if (_band == TrigBand::ONSET) fire();
}

void AudioSwitch::on_band_onset(int band) {
    if ((band == GlobalBus::BAND_LOW && _band == TrigBand::KICK) ||
        (band == GlobalBus::BAND_HIGH && _band == TrigBand::HATS)) {
        fire();
    }
}

double AudioSwitch::_now() const {
    if (_p.now_sec) return _p.now_sec();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool AudioSwitch::fire() {
    if (!_p.lane || !_enabled) return false;
    if (_p.mode && _p.mode() == SwitchMode::MANUAL) return false;
    if (_p.seq_drives && _p.seq_drives()) return false;
    if (_p.source_is_camera && _p.source_is_camera()) return false;
    double now = _now();
    // After a cut at 10.00 s, an onset at 10.15 is refused and one at 10.25 passes. Refused onsets
    // don't restart the wait, because the time is stored only below.
    if (_last_cut && now - *_last_cut < REFRACTORY_SEC) return false;
    char gap[32] = "--";
    if (_last_cut) std::snprintf(gap, sizeof gap, "%.3fs", now - *_last_cut);
    _last_cut = now;
    _p.lane->swap();
    log_line("AudioSwitch", "cut gap=%s lvl=%.3f", gap, _p.bus ? _p.bus->level : 0.0);
    return true;
}

}  // namespace vxr

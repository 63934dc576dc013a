/*
 * Sound onsets become clip swaps on lane A. Both onset handlers filter by the chosen band and end
 * in fire(), which applies the remaining gates before asking the lane to swap. The panel rows take
 * their first state from the fields, so settings have to be applied before build_rows.
 */
#include "controller/lanes/audio_switch.h"

#include <algorithm>
#include <cstdio>

#include "analysis/sound/global_bus.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_ports.h"
#include "platform/os/log.h"

namespace vxr {

void AudioSwitch::apply_settings(const SettingsRecord& r) {
    _enabled = r.deck.audio_switch;
    _mode = static_cast<SwitchMode>(std::clamp(r.deck.mode, 0, 3));
    // Clamped before the cast because band_label indexes three captions with it: a stored 7
    // becomes 2, HATS.
    _band = static_cast<TrigBand>(std::clamp(r.deck.audio_band, 0, 2));
}

void AudioSwitch::collect_settings(SettingsRecord& r) const {
    r.deck.audio_switch = _enabled;
    r.deck.audio_band = static_cast<int>(_band);
}

void AudioSwitch::set_enabled(bool on) {
    _enabled = on;
    if (_toggle) _toggle->set_pressed_no_signal(on);
    if (on) mic_wanted.emit();
    settings_changed.emit();
}

std::string AudioSwitch::band_label() const {
    static constexpr const char* NAMES[3] = {"ONSET", "KICK", "HATS"};
    return std::string("ADVANCE ON   ") + NAMES[static_cast<int>(_band)];
}

void AudioSwitch::cycle_band() {
    _band = static_cast<TrigBand>((static_cast<int>(_band) + 1) % 3);
    if (_band_btn) _band_btn->set_text(band_label());
    settings_changed.emit();
}

void AudioSwitch::build_rows(PanelKit& kit) {
    _toggle = kit.add_toggle_row("Audio-switch on", _enabled, [this](bool on) { set_enabled(on); }).toggle;
    _band_btn = kit.add_button_row(band_label(), [this] { cycle_band(); });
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

bool AudioSwitch::fire() {
    if (!_enabled || _mode == SwitchMode::MANUAL) return false;
    if (_sequencer.present() && _sequencer->seq_drives()) return false;
    if (_picture.source_is_camera()) return false;
    double now = static_cast<double>(_clock.now_usec()) / 1e6;
    // After a cut at 10.00 s, an onset at 10.15 s is refused and one at 10.25 s passes. A refused
    // onset leaves _last_cut alone, so rapid onsets cannot postpone the next cut indefinitely.
    if (_last_cut && now - *_last_cut < REFRACTORY_SEC) return false;
    char gap[32] = "--";
    if (_last_cut) std::snprintf(gap, sizeof gap, "%.3fs", now - *_last_cut);
    // Updated only after the gap is formatted, or the log would show zero.
    _last_cut = now;
    _lane.swap();
    log_line("AudioSwitch", "cut gap=%s lvl=%.3f", gap, _bus.level);
    return true;
}

}  // namespace vxr

#pragma once
// AudioInput: the sound analyser's three settings (input gain, noise floor, onset sensitivity), each
// clamped and pushed into GlobalBus at once, and the tempo: tap tempo on the beat clock and the tempo
// cell's value on every tempo change (which also marks the settings for saving). The learn-floor
// measurement, the microphone row and the tempo prompt come with the mode panel. Main thread.
#include <string>

#include "controller/show_later.h"
#include "controller/show_module.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class GlobalBus;
class StatusLine;
struct SettingsRecord;

class AudioInput : public ShowModule {
public:
    static constexpr double GAIN_MIN = 1.0, GAIN_MAX = 24.0;   // times
    static constexpr double FLOOR_MIN = 0.02, FLOOR_MAX = 0.6;  // level, relative to full scale
    static constexpr double SENS_MIN = 1.05, SENS_MAX = 3.0;   // times the running mean

    AudioInput(GlobalBus& bus, BeatClock& clock, StatusLine& status) : _bus(bus), _clock(clock), _status(status) {}
    // The video link, once it runs: a tap reaches its followers at once.
    void set_link(LinkPort& link) { _link.fill(link); }

    // Start-up step 4: the defaults into the analyser.
    void push_defaults();
    // The saved values: the three through their setters, the tempo onto the clock.
    void apply_settings(const SettingsRecord& s) override;
    void collect_settings(SettingsRecord& s) const override;
    // Start-up step 9: the tempo's changes to the tempo cell and the settings.
    void connect_clock();

    void set_audio_gain(double v);
    void set_audio_floor(double v);
    void set_audio_sensitivity(double v);
    double gain() const { return _gain; }
    double floor() const { return _floor; }
    double sensitivity() const { return _sens; }

    // `_tap_tempo`: the clock's tap, the beat to linked followers at once, then "TAP… %.1f BPM".
    void tap_tempo();

    Signal<double> bpm_shown;  // the tempo cell's value
    Signal<> settings_changed;

private:
    GlobalBus& _bus;
    BeatClock& _clock;
    StatusLine& _status;
    Optional<LinkPort> _link;  // absent: no followers to tell
    double _gain = 8.0;
    double _floor = 0.15;
    double _sens = 1.45;
};

}  // namespace vxr

#pragma once
// AudioSwitch: deck A cut by the music. A level onset cuts when the band choice is ONSET, a low-band
// onset when it is KICK, a high-band onset when it is HATS (mid-band onsets never cut). Nothing cuts in
// MANUAL, while a sequence drives lane A, while audio switching is off or while the deck shows the camera,
// and at most one cut per REFRACTORY_SEC (counted from every attempt that got that far, also when the
// engine holds the cut until its cue is warm). Main thread.
//
//   AudioSwitch sw(lane, bus, clock, deck_source);
//   sw.apply_settings(record);
//   bus.beat.connect([&] { sw.on_audio_onset(); });
#include <optional>
#include <string>

#include "controller/deck/render_route.h"
#include "controller/kit/lanes.h"
#include "controller/kit/show_module.h"
#include "controller/kit/vocab.h"
#include "platform/scene/signal.h"
#include "platform/scene/clock.h"

namespace vxr {

class DeckEngine;
class Button;
class GlobalBus;
class PanelKit;
class Toggle;
struct SettingsRecord;

enum class TrigBand { ONSET = 0, KICK = 1, HATS = 2 };

class AudioSwitch : public ShowModule {
public:
    static constexpr double REFRACTORY_SEC = 0.2;

    // `bus`: its level goes into the log line; `picture`: no cuts while it shows the camera.
    AudioSwitch(DeckEngine& lane, const GlobalBus& bus, const Clock& clock, const PictureSource& picture)
        : _lane(lane), _bus(bus), _clock(clock), _picture(picture) {}
    // The lanes, made after this object: no cuts while lane A's sequence drives.
    void set_sequencer(const LaneSequencer& sequencer) { _sequencer.fill(sequencer); }

    // The switching choice and the mode, from the settings; the mode again on every change.
    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void set_mode(SwitchMode mode) { _mode = mode; }
    // The "Audio-switch on" toggle: marks the settings; turning it on asks for the microphone.
    void set_enabled(bool on);
    bool enabled() const { return _enabled; }
    TrigBand band() const { return _band; }

    // The triggers; `fire`: the cut, true when it was asked.
    void on_audio_onset();
    void on_band_onset(int band);
    bool fire();

    // The MODE SETTINGS rows: "Audio-switch on" and the band row.
    void build_rows(PanelKit& kit);
    // "ADVANCE ON   %s"; `cycle_band`: ONSET, KICK, HATS, ONSET.
    std::string band_label() const;
    void cycle_band();
    Button* band_button() const { return _band_btn; }
    Toggle* toggle() const { return _toggle; }

    Signal<> settings_changed;
    Signal<> mic_wanted;  // audio switching turned on: the microphone is needed

private:
    DeckEngine& _lane;
    const GlobalBus& _bus;
    const Clock& _clock;
    const PictureSource& _picture;
    Optional<const LaneSequencer> _sequencer;  // absent (a test of the switch alone): no sequence drives lane A
    SwitchMode _mode = SwitchMode::MANUAL;
    bool _enabled = false;
    TrigBand _band = TrigBand::ONSET;
    std::optional<double> _last_cut;
    Button* _band_btn = nullptr;      // absent before the MODE panel is built
    Toggle* _toggle = nullptr;  // likewise
};

}  // namespace vxr

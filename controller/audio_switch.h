#pragma once
// AudioSwitch: deck A cut by the music. A level onset cuts when the band choice is ONSET, a low-band
// onset when it is KICK, a high-band onset when it is HATS (mid-band onsets never cut). Nothing cuts in
// MANUAL, while a sequence drives lane A, while audio switching is off or while the deck shows the camera,
// and at most one cut per REFRACTORY_SEC (counted from every attempt that got that far, also when the
// engine holds the cut until its cue is warm). Main thread.
//
//   AudioSwitch sw(parts);
//   sw.read_settings(record);
//   bus.beat.connect([&] { sw.on_audio_onset(); });
#include <functional>
#include <optional>

#include "controller/vocab.h"

namespace vxr {

class DeckEngine;
class GlobalBus;
struct SettingsRecord;

enum class TrigBand { ONSET = 0, KICK = 1, HATS = 2 };

struct AudioSwitchParts {
    DeckEngine* lane = nullptr;
    GlobalBus* bus = nullptr;  // its level goes into the log line
    std::function<SwitchMode()> mode;
    std::function<bool()> source_is_camera;
    std::function<bool()> seq_drives;  // empty: no sequence drives lane A
    std::function<double()> now_sec;   // a monotonic clock; empty: the steady clock
};

class AudioSwitch {
public:
    static constexpr double REFRACTORY_SEC = 0.2;

    explicit AudioSwitch(AudioSwitchParts parts) : _p(std::move(parts)) {}

    void read_settings(const SettingsRecord& r);
    void set_enabled(bool on) { _enabled = on; }
    bool enabled() const { return _enabled; }
    TrigBand band() const { return _band; }

    // `_on_audio_onset`, `_on_band_onset`: the triggers; `_audio_fire`: the cut, true when it was asked.
    void on_audio_onset();
    void on_band_onset(int band);
    bool fire();

private:
    double _now() const;

    AudioSwitchParts _p;
    bool _enabled = false;
    TrigBand _band = TrigBand::ONSET;
    std::optional<double> _last_cut;
};

}  // namespace vxr

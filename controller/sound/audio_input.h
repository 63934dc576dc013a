#pragma once
// AudioInput: the sound analyser's three settings (input gain, noise floor, onset sensitivity), each
// clamped and pushed into GlobalBus at once, and the tempo: tap tempo on the beat clock and the tempo
// cell's value on every tempo change (which also marks the settings for saving); the microphone (asked
// for by every sound-driven feature, with the refusal explained on the status line and the MODE panel's
// microphone row kept current); and learn floor, which measures the room for 12 s and sets the noise
// floor above it. The tempo prompt is tempo_prompt.h. Main thread.
#include <string>
#include <vector>

#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "platform/ui/control.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class Button;
class GlobalBus;
class SliderRow;
class StatusLine;
struct SettingsRecord;

// A finished room measurement: the floor to set, or why none is.
struct LearnOutcome {
    enum Kind { FLOOR, TOO_FEW, TOO_LOUD } kind = TOO_FEW;
    double room = 0.0;   // the sampled level at the percentile
    double floor = 0.0;  // room x LEARN_MARGIN (not yet clamped), FLOOR only
};
// The room level is the sorted sample at round(LEARN_PERCENTILE x (n - 1)).
LearnOutcome learn_floor_outcome(std::vector<float> samples);

class AudioInput : public ShowModule {
public:
    static constexpr double GAIN_MIN = 1.0, GAIN_MAX = 24.0;   // times
    static constexpr double FLOOR_MIN = 0.02, FLOOR_MAX = 0.6;  // level, relative to full scale
    static constexpr double SENS_MIN = 1.05, SENS_MAX = 3.0;   // times the running mean
    static constexpr double LEARN_SEC = 12.0;
    static constexpr double LEARN_PERCENTILE = 0.9;
    static constexpr double LEARN_MARGIN = 2.2;     // times the room level
    static constexpr double LEARN_MAX_ROOM = 0.3;   // level: louder is music, not a room
    static constexpr int LEARN_MIN_SAMPLES = 30;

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

    // The clock's tap, the beat to linked followers at once, then "TAP… %.1f BPM".
    void tap_tempo();

    // `_want_mic`: true when the microphone captures (asking for it first); otherwise the refusal on the
    // status line and false. On the desktop a capture device that does not open is the refusal.
    bool want_mic();
    bool mic_refused() const;
    std::string mic_blocked_text() const;
    std::string mic_label() const;
    // Start-up: the microphone's state changes to the row and the status line.
    void connect_mic();
    void on_mic_state_changed(bool active);
    // The MODE panel's rows this concern rewrites; any may be null.
    void attach_rows(Button* mic, Button* learn, SliderRow* floor);

    // Learn floor: the row's caption, the row's press (start, or cancel a running measurement), the
    // frame step while it runs.
    std::string learn_label() const;
    void toggle_learn_floor();
    void frame(double delta_sec) override;
    bool learning() const { return _learn_left >= 0.0; }

    Signal<double> bpm_shown;  // the tempo cell's value
    Signal<> settings_changed;

private:
    void _end_learn_floor(const std::string& msg);
    void _finish_learn_floor();
    void _relabel_mic();

    GlobalBus& _bus;
    BeatClock& _clock;
    StatusLine& _status;
    Optional<LinkPort> _link;  // absent: no followers to tell
    Ref<Button> _btn_mic;
    Ref<Button> _learn_btn;
    Ref<SliderRow> _floor_slider;
    bool _open_failed = false;  // a request found no capture device (the desktop's refusal)
    double _learn_left = -1.0;  // seconds; below 0: no measurement runs
    std::vector<float> _learn_samples;
    int _learn_shown = -1;
    double _gain = 8.0;
    double _floor = 0.15;
    double _sens = 1.45;
};

}  // namespace vxr

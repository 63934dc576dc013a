#pragma once
// TempoPrompt: the tempo cell's prompt "SET BPM". A field with the present tempo; SET (or the field's
// submit) applies a typed number to the beat clock; IOI, COMB and PERC ask the tempo detectors for a value
// and at most fill the field with it (nothing is applied until SET). PERC runs on the detector's worker;
// its answer reaches only the prompt that started it, and only while that prompt is open. Main thread.
#include <optional>
#include <string>
#include <string_view>

#include "controller/kit/show_module.h"
#include "platform/ui/control.h"

namespace vxr {

class AudioInput;
class BeatClock;
class GlobalBus;
class J6Dialog;
class StatusLine;
class TempoDetect;
struct TempoResult;

// A typed tempo: optional sign, digits with at most one decimal point, at least one digit, nothing else
// (no exponent, no "inf" or "nan", no hex, no locale's comma). Spaces around are the caller's to trim.
std::optional<double> parse_decimal(std::string_view text);
// Spaces and tabs off both ends.
std::string trim_spaces(const std::string& text);

class TempoPrompt {
public:
    TempoPrompt(BeatClock& clock, GlobalBus& bus, StatusLine& status, AudioInput& audio)
        : _clock(clock), _bus(bus), _status(status), _audio(audio) {}
    void set_detector(TempoDetect& detect) { _detect.fill(detect); }
    // Where the prompt opens (the chrome layer).
    void set_layer(Control& layer) { _layer = &layer; }

    // `_prompt_bpm`: the BPM cell.
    void prompt_bpm();
    // The prompt's SET.
    void apply_bpm_text(const std::string& text);
    // A detector button ("IOI", "COMB" or "PERC") of `dialog`.
    void detect_bpm_into(J6Dialog* dialog, const std::string& which);
    // The prompt opened last, while it is open.
    J6Dialog* dialog() const;

private:
    void _on_percival_ready(const TempoResult& r);

    BeatClock& _clock;
    GlobalBus& _bus;
    StatusLine& _status;
    AudioInput& _audio;
    Optional<TempoDetect> _detect;  // absent: the detector buttons answer "<BUTTON>: NOT BUILT YET"
    Ref<Control> _layer;            // null: the cell refuses with a log line (no interface yet)
    Ref<J6Dialog> _dialog;
    Ref<J6Dialog> _perc_dialog;     // the prompt that started the running offline analysis
    bool _perc_connected = false;
};

}  // namespace vxr

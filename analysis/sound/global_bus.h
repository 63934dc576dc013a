#pragma once
// GlobalBus: the microphone as control values and events, once a frame. A smoothed level, a pulse and a
// hit that jump on each level onset, three band envelopes (low, mid, high) with onsets of their own, a
// brightness from the spectral centroid, the last 22 s of the input as mono samples, and the recorder
// stream of raw stereo blocks while a recording with sound runs.
// It owns no file and no setting: the controller pushes gain, sensitivity and noise floor into the fields.
// Main thread only; pcm_tail returns a copy, which is how the tempo worker gets its samples.
// Note: GlobalBus::beat is a sound onset; BeatClock::beat is a beat of the musical clock.
//
// Magnitudes come from FrequencyAnalyser's linear amplitude scale (a sine of amplitude A reads A in its
// bin; white noise of RMS s about 0.068 s per bin; see frequency_analyser.h). On that scale a band's mean
// magnitude is small for broadband sounds: a closed hi-hat peaking at -20 dBFS reads about 0.003 in the
// 2-10 kHz band, so band_floor is 0.0005 (band onsets need 2 x that): hats from about -20 dBFS and kicks
// from about -40 dBFS give onsets, while a quiet room (-60 dBFS noise, about 0.0002) stays silent.
//
//   CaptureBus mic(queue, {});  GlobalBus bus(&mic);   // nullptr: a build without audio input
//   bus.request_mic();
//   each frame: bus.process(delta_sec);  read bus.level, bus.low, ...
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/capture_bus.h"
#include "platform/scene/signal.h"

namespace vxr {

// One block of microphone frames for the screen recorder.
struct RecorderPcmBlock {
    std::vector<std::uint8_t> pcm;  // per frame L then R, 32-bit IEEE float little-endian, 8 bytes a frame
    int frames = 0;
    int pad_frames = 0;             // frames the capture discarded since the previous block (or the start)
};

class GlobalBus {
public:
    static constexpr const char* INPUT_BUS_NAME = "MicCapture";
    static constexpr double CAPTURE_BUFFER_SEC = 0.5;
    static constexpr int BAND_LOW = 0, BAND_MID = 1, BAND_HIGH = 2;
    static constexpr double BAND_HZ[3][2] = {{20.0, 150.0}, {150.0, 2000.0}, {2000.0, 10000.0}};
    static constexpr double CENTROID_HZ[9] = {40, 80, 160, 320, 640, 1280, 2560, 5120, 10240};
    static constexpr double PEAK_RELEASE_SEC = 6.0;
    static constexpr const char* MIC_PERMISSION = "android.permission.RECORD_AUDIO";
    static constexpr double PCM_RING_SEC = 22.0;

    // bus == nullptr: this build has no audio input; the instance publishes zeros for the whole run.
    explicit GlobalBus(CaptureBus* bus);
    GlobalBus(const GlobalBus&) = delete;
    GlobalBus& operator=(const GlobalBus&) = delete;

    // Tunables (the controller sets the first three).
    double gain = 8.0;                 // relative: multiplies the raw RMS before the clamp to 0..1
    double beat_threshold = 1.45;      // relative: a level onset needs the level above its average x this
    double beat_min_level = 0.15;      // level 0..1: a level onset needs the level above this
    double attack = 40.0;              // per second: rate at which the level rises toward its target
    double decay = 7.0;                // per second: rate at which the level falls toward its target
    double beat_cooldown = 0.12;       // seconds of refractory time after a level or a band onset
    double band_floor = 0.0005;        // on the analyser's scale; see the note at the top
    double band_attack = 30.0;         // per second: rise rate of the band values and their fast followers
    double band_decay = 8.0;           // per second: fall rate of the band values and their fast followers
    double band_beat_threshold = 1.8;  // relative: a band onset needs the fast follower above its average x this
    double band_beat_rise = 1.8;       // relative: ... and above its previous value x this
    double hit_release = 0.4;          // seconds: time constant of the hit's exponential fall

    // Published values, 0..1 unless stated; written by process() only.
    double level = 0.0;
    double pulse = 0.0;
    double hit = 0.0;
    double low = 0.0, mid = 0.0, high = 0.0;
    double bright = 0.0;
    bool mic_active = false;
    bool mic_denied = false;
    bool capture_pcm = false;

    bool request_mic();
    FrequencyAnalyser* spectrum() { return _bus ? _bus->spectrum() : nullptr; }
    double mix_rate() const { return _bus ? _bus->mix_rate() : 0.0; }
    std::vector<float> pcm_tail(double want_sec) const;
    double pcm_seconds() const;
    void begin_pcm_capture();
    void end_pcm_capture();

    void process(double delta_sec);

    Signal<> beat;                                  // a level onset
    Signal<int> band_beat;                          // an onset in band 0, 1 or 2
    Signal<float> level_changed;
    Signal<const RecorderPcmBlock&> pcm_captured;
    Signal<bool> mic_state_changed;

private:
    void _start_mic();
    void _on_permission(const std::string& permission, bool granted);
    void _append_pcm(const float* lr, int frames);
    double& _band_value(int b) { return b == 0 ? low : (b == 1 ? mid : high); }
    void _band_update(int b, double m, double dt);
    void _bright_update(const double* m, double dt);

    CaptureBus* _bus;
    double _band_peak[3] = {0, 0, 0};
    double _band_fast[3] = {0, 0, 0};
    double _band_prev[3] = {0, 0, 0};
    double _band_avg[3] = {0, 0, 0};
    double _band_timer[3] = {0, 0, 0};
    double _avg_level = 0.0;
    double _beat_timer = 0.0;
    double _last_emitted_level = -1.0;
    std::int64_t _discarded_base = 0;
    bool _chan_logged = false;
    std::vector<float> _pcm;       // ring of mono samples; capacity fixed on the first block
    std::size_t _pcm_cap = 0;
    std::size_t _pcm_head = 0;     // next write position
    std::size_t _pcm_count = 0;
    std::vector<float> _block;     // the drained block, reused
};

}  // namespace vxr

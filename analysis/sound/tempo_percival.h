#pragma once
// TempoPercival: the offline tempo of a stretch of mono audio in one pass, after the streamlined method
// of Percival and Tzanetakis: an onset-strength signal from spectral flux, a generalised autocorrelation
// per window with harmonic enhancement, pulse-train scoring of the peaks, a Gaussian lag accumulator under
// the tempo prior, parabolic refinement and an octave decision.
// One object per analysis, used by one thread (the tempo worker); analyse() reads only its arguments and
// its window cache. Units: lags are in onset-signal values (sample rate / 2 / 128 of them a second).
//
//   TempoPercival p;
//   TempoResult r = p.analyse(samples, 48000.0f);   // r.ok, r.bpm, r.conf, r.reason
#include <vector>

#include "analysis/sound/tempo_result.h"
#include "platform/scene/clock.h"

namespace vxr {

class TempoPercival {
public:
    static constexpr int DECIMATE = 2;                     // relative: divides the input's sample rate
    static constexpr int FRAME = 512, HOP = 128;           // decimated samples
    static constexpr int OSS_FRAME = 1024, OSS_HOP = 128;  // onset-signal values
    static constexpr double BPM_MIN = 50.0, BPM_MAX = 210.0;
    static constexpr double GEN_ACF_C = 0.5;   // relative: the generalised autocorrelation's exponent
    static constexpr float OSS_LP = 0.7f;      // relative: pole of the flux low-pass
    static constexpr int MAX_PEAKS = 10;       // count of autocorrelation peaks kept per window
    static constexpr int PULSES = 4;           // count of pulses per pulse train
    static constexpr double ACC_SIGMA = 10.0;  // lags

    TempoPercival();
    explicit TempoPercival(const Clock& clock);  // measures "ms" on this clock

    TempoResult analyse(const std::vector<float>& pcm_in, float sr_in);

    // Exposed for tests: the stages, on their own inputs.
    std::vector<float> onset_signal(const std::vector<float>& decimated);
    // The lag of one window of OSS_FRAME onset values (0 when none), given the lag range.
    int window_lag(const float* x, int lag_min, int lag_max, double onset_rate);
    static double octave_decision(double lag, const std::vector<float>& oss, int lag_min, int lag_max);

private:
    SystemClock _system_clock;
    const Clock& _clock;
    std::vector<float> _win;  // 512-point Hamming, built on first use
};

}  // namespace vxr

#pragma once
// The tempo records every estimator answers with, and the tempo prior they share.
#include <cmath>
#include <string>

namespace vxr {

// One estimator's answer. "samples" is engine-specific: the IOI candidate count, or the comb's envelope
// length; lag, oct, frames and ms are set by the offline analysis only.
struct TempoResult {
    bool ok = false;
    double bpm = 0.0;
    double conf = 0.0;      // 0..1
    std::string reason;     // "" when ok, else an upper-case message for the user
    int samples = 0;
    double lag = 0.0;       // beat period in onset-signal values
    double oct = 0.0;       // 0.5, 1.0 or 2.0: the octave decision
    int frames = 0;         // analysis windows that produced a lag
    int ms = 0;             // wall time of the analysis

    static TempoResult refusal(std::string why) {
        TempoResult r;
        r.reason = std::move(why);
        return r;
    }
};

struct TempoEstimateSet {
    TempoResult ioi;
    TempoResult comb;
    TempoResult perc;
};

inline constexpr double PRIOR_CENTRE = 120.0;  // BPM
inline constexpr double PRIOR_SIGMA = 0.9;     // octaves

// Log-normal preference for tempi near 120 BPM: 1 there, about 0.54 an octave away; 0 for bpm <= 0.
inline double tempo_prior(double bpm) {
    if (!(bpm > 0.0)) return 0.0;
    const double o = std::log2(bpm / PRIOR_CENTRE) / PRIOR_SIGMA;
    return std::exp(-0.5 * o * o);
}

}  // namespace vxr

#pragma once
// FrequencyAnalyser: the capture bus's 1024-point spectrum, answering the mean magnitude per channel over
// a frequency range.
// Does: keeps the newest 1024 stereo frames (fed by the producer thread, under a short lock), and on the
// first query after begin_frame() windows them and transforms both channels with one complex FFT; every
// further query in that frame reads the same spectrum.
// Does not: smooth over time, or hold more than one frame's spectrum. Queries on the main thread only.
//
// Window: periodic Hann, w_i = 0.5 - 0.5 cos(2 pi i / 1024).
// Magnitude scale (linear amplitude): bin k reads 2 |X_k| / sum(w) (DC and Nyquist |X_k| / sum(w)), so a
// sine of amplitude A centred on a bin reads A in that bin and about A/2 in each neighbour; white noise
// of RMS s reads about 0.068 s per bin (the mean of a Rayleigh-distributed |X_k|). A range [lo, hi) answers the mean over the bins whose centre
// frequency lies in it, or, for a range narrower than a bin, the one bin nearest its middle.
//
//   analyser.begin_frame();                                // once a frame, by the bus's owner
//   SpectrumMagnitude m = analyser.magnitude_for_range(20.0, 150.0);
#include <mutex>
#include <vector>

namespace vxr {

struct SpectrumMagnitude {
    float left = 0.0f;
    float right = 0.0f;
};

class FrequencyAnalyser {
public:
    static constexpr int FFT_SIZE = 1024;  // samples

    explicit FrequencyAnalyser(double mix_rate);

    // Producer thread: appends frames (interleaved L/R); only the newest FFT_SIZE are kept.
    void feed(const float* interleaved_lr, int frames);
    // Main thread: drops the history (silence).
    void reset();
    void set_mix_rate(double mix_rate);  // main thread, before the producer starts
    double mix_rate() const { return _mix_rate; }

    // Main thread: the next query recomputes the spectrum from the newest frames.
    void begin_frame() { _stale = true; }
    // Main thread. Zero for an empty, reversed or non-finite range, or one above the Nyquist frequency.
    SpectrumMagnitude magnitude_for_range(double lo_hz, double hi_hz);

private:
    void _compute();

    double _mix_rate;
    std::mutex _hist_m;             // guards _hist_l, _hist_r, _hist_pos against the producer
    std::vector<float> _hist_l, _hist_r;  // circular, FFT_SIZE each
    int _hist_pos = 0;                    // next write position

    bool _stale = true;                   // main thread only
    std::vector<float> _window;
    float _window_sum = 0.0f;
    std::vector<float> _re, _im;          // work arrays
    std::vector<double> _cum_l, _cum_r;   // prefix sums of bin magnitudes, FFT_SIZE / 2 + 2 each
};

}  // namespace vxr

/*
 * The producer writes samples into a circular history while the main thread turns that history
 * into averages per frequency range. magnitude_for_range() calls _compute() only when _stale is
 * set, so later queries reuse the prefix sums. The mutex covers the history alone; the spectrum
 * and _stale belong to the main thread.
 */
#include "platform/audio/frequency_analyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/fft.h"

namespace vxr {

FrequencyAnalyser::FrequencyAnalyser(double mix_rate)
    : _mix_rate(mix_rate),
      _hist_l(FFT_SIZE, 0.0f),
      _hist_r(FFT_SIZE, 0.0f),
      _window(FFT_SIZE),
      _re(FFT_SIZE),
      _im(FFT_SIZE),
      _cum_l(FFT_SIZE / 2 + 2, 0.0),
      _cum_r(FFT_SIZE / 2 + 2, 0.0) {
    double sum = 0.0;
    for (int i = 0; i < FFT_SIZE; ++i) {
        _window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FFT_SIZE));
        sum += _window[i];
    }
    // The periodic Hann window sums to about 512, half of FFT_SIZE; _compute() divides by it to
    // undo the window's attenuation.
    _window_sum = static_cast<float>(sum);
}

void FrequencyAnalyser::feed(const float* interleaved_lr, int frames) {
    if (interleaved_lr == nullptr || frames <= 0) return;
    // Of 1500 frames the first 476 are skipped, which also bounds the time spent under the lock.
    const int skip = std::max(0, frames - FFT_SIZE);  // older frames would be overwritten anyway
    std::lock_guard<std::mutex> lock(_hist_m);
    for (int i = skip; i < frames; ++i) {
        _hist_l[_hist_pos] = interleaved_lr[2 * i];
        _hist_r[_hist_pos] = interleaved_lr[2 * i + 1];
        _hist_pos = (_hist_pos + 1) % FFT_SIZE;
    }
}

void FrequencyAnalyser::reset() {
    std::lock_guard<std::mutex> lock(_hist_m);
    std::fill(_hist_l.begin(), _hist_l.end(), 0.0f);
    std::fill(_hist_r.begin(), _hist_r.end(), 0.0f);
    _hist_pos = 0;
    _stale = true;
}

void FrequencyAnalyser::set_mix_rate(double mix_rate) {
    _mix_rate = mix_rate;
    _stale = true;
}

void FrequencyAnalyser::_compute() {
    _stale = false;
    {
        // Left in the real part, right in the imaginary part: one transform serves both channels.
        std::lock_guard<std::mutex> lock(_hist_m);
        for (int i = 0; i < FFT_SIZE; ++i) {
            // _hist_pos is the next slot to be overwritten, hence the oldest sample.
            const int at = (_hist_pos + i) % FFT_SIZE;  // oldest first
            _re[i] = _hist_l[at] * _window[i];
            _im[i] = _hist_r[at] * _window[i];
        }
    }
    // Runs after the lock is released, so the producer waits only for the copy above.
    FFT::transform(_re.data(), _im.data(), FFT_SIZE, false);
    const int half = FFT_SIZE / 2;
    _cum_l[0] = 0.0;
    _cum_r[0] = 0.0;
    for (int k = 0; k <= half; ++k) {
        // The modulo pairs bin 0 with itself instead of reading index 1024, past the end.
        const int nk = (FFT_SIZE - k) % FFT_SIZE;
        // Z = L + iR, so L_k = (Z_k + conj Z_{N-k}) / 2 and R_k = (Z_k - conj Z_{N-k}) / 2i.
        const float lr = 0.5f * (_re[k] + _re[nk]);
        const float li = 0.5f * (_im[k] - _im[nk]);
        const float rr = 0.5f * (_im[k] + _im[nk]);
        const float ri = 0.5f * (_re[nk] - _re[k]);
        // Inner bins are doubled because a real signal splits its amplitude with the mirrored bin;
        // DC and Nyquist have no separate mirror.
        const float scale = (k == 0 || k == half ? 1.0f : 2.0f) / _window_sum;
        // Entry k + 1 holds the sum of bins 0 to k, so a range's sum takes one subtraction however
        // wide it is.
        _cum_l[k + 1] = _cum_l[k] + std::hypot(lr, li) * scale;
        _cum_r[k + 1] = _cum_r[k] + std::hypot(rr, ri) * scale;
    }
}

SpectrumMagnitude FrequencyAnalyser::magnitude_for_range(double lo_hz, double hi_hz) {
    if (!std::isfinite(lo_hz) || !std::isfinite(hi_hz) || hi_hz <= lo_hz || _mix_rate <= 0.0) return {};
    const double bin_hz = _mix_rate / FFT_SIZE;
    const int half = FFT_SIZE / 2;
    if (lo_hz > half * bin_hz) return {};
    if (_stale) _compute();
    // Bins k with lo <= k * bin_hz < hi.
    int first = std::max(0, static_cast<int>(std::ceil(lo_hz / bin_hz)));
    // At 48000 Hz a bin is 46.875 Hz wide, so 20 to 150 Hz gives first = 1 and last = 4 - 1 = 3.
    // The ceiling minus one leaves out a bin lying exactly on hi_hz.
    int last = std::min(half, static_cast<int>(std::ceil(hi_hz / bin_hz)) - 1);
    // No bin centre lies inside: 50 to 60 Hz gives first = 2 and last = 1, and the middle, 55 /
    // 46.875 = 1.17, rounds to bin 1.
    if (first > last) {
        first = last = std::clamp(static_cast<int>(std::lround(0.5 * (lo_hz + hi_hz) / bin_hz)), 0, half);
    }
    const double n = last - first + 1;
    return {static_cast<float>((_cum_l[last + 1] - _cum_l[first]) / n),
            static_cast<float>((_cum_r[last + 1] - _cum_r[first]) / n)};
}

}  // namespace vxr

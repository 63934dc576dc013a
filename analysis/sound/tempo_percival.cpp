/*
 * Estimates one tempo from a block of mono samples. analyse() halves the sample rate, has
 * onset_signal() reduce the audio to a spectral-flux curve, and asks window_lag() for the best
 * beat lag in one window of that curve after another. Each answer votes into an accumulator; the
 * strongest lag is refined, and octave_decision() may then halve or double the tempo. Lags count
 * onset samples throughout, so BPM is 60 * rate / lag and a longer lag means a slower tempo.
 */
#include "analysis/sound/tempo_percival.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/audio/fft.h"

namespace vxr {

TempoPercival::TempoPercival() : _clock(_system_clock) {}
TempoPercival::TempoPercival(const Clock& clock) : _clock(clock) {}

// Returns one value fewer than there are frames, since the first has no predecessor to compare
// with, and nothing when the input is shorter than one frame.
std::vector<float> TempoPercival::onset_signal(const std::vector<float>& dec) {
    if (_win.empty()) {
        _win.resize(FRAME);
        // Hamming window, built on the first call and kept for later ones.
        for (int i = 0; i < FRAME; ++i)
            _win[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (FRAME - 1)));
    }
    std::vector<float> oss;
    if (dec.size() < static_cast<std::size_t>(FRAME)) return oss;
    const std::size_t frames = (dec.size() - FRAME) / HOP + 1;
    oss.reserve(frames);
    // The input is real, so the upper half of the spectrum mirrors the lower and can be left out.
    const int bins = FRAME / 2 + 1;
    std::vector<float> re(FRAME), im(FRAME), prev(bins, 0.0f), cur(bins);
    float lp = 0.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        const float* x = &dec[f * HOP];
        for (int i = 0; i < FRAME; ++i) {
            re[i] = x[i] * _win[i];
            im[i] = 0.0f;
        }
        FFT::transform(re, im, false);
        for (int k = 0; k < bins; ++k) cur[k] = std::log(1.0f + 1000.0f * std::hypot(re[k], im[k]) / FRAME);
        if (f > 0) {
            float flux = 0.0f;
            // Only rising bins count, so the end of a note adds nothing.
            for (int k = 0; k < bins; ++k) flux += std::max(cur[k] - prev[k], 0.0f);
            // One-pole low-pass: the new value keeps OSS_LP of the old one and takes the rest from
            // the flux, which smooths out frame-to-frame jitter.
            lp += (flux - lp) * (1.0f - OSS_LP);
            oss.push_back(lp);
        }
        prev.swap(cur);
    }
    return oss;
}

// Returns the most beat-like lag of one window, or 0 when no peak exists. x must hold OSS_FRAME
// values, and lag_max must stay below OSS_FRAME - 1; analyse() ensures both.
int TempoPercival::window_lag(const float* x, int lag_min, int lag_max, double onset_rate) {
    // 1. Generalised autocorrelation (magnitude compressed by 2c = 1: plain magnitude).
    const int n2 = 2 * OSS_FRAME;
    // Zero padding to twice the length keeps the circular correlation of the FFT from wrapping the
    // window's end onto its start.
    std::vector<float> re(n2, 0.0f), im(n2, 0.0f);
    double mean = 0.0;
    for (int i = 0; i < OSS_FRAME; ++i) mean += x[i];
    mean /= OSS_FRAME;
    // Without removing the mean, the constant part would correlate at every lag and bury the
    // peaks.
    for (int i = 0; i < OSS_FRAME; ++i) re[i] = static_cast<float>(x[i] - mean);
    FFT::transform(re, im, false);
    const float power = static_cast<float>(2.0 * GEN_ACF_C);
    for (int k = 0; k < n2; ++k) {
        const float mag = std::hypot(re[k], im[k]);
        re[k] = power == 1.0f ? mag : std::pow(mag, power);
        im[k] = 0.0f;
    }
    FFT::transform(re, im, true);
    std::vector<float> a(re.begin(), re.begin() + OSS_FRAME);

    // 2. Harmonic enhancement from the values before enhancement.
    std::vector<float> e = a;
    for (int l = lag_min; l <= lag_max; ++l) {
        float v = a[l];
        // A true beat lag also repeats at its multiples: lag 50 gains a[100] / 2, a[150] / 3 and
        // a[200] / 4. Multiples beyond the window are skipped.
        for (int h = 2; h <= 4; ++h)
            if (h * l < OSS_FRAME) v += a[h * l] / h;
        e[l] = v;
    }

    // 3. Peaks.
    std::vector<int> peaks;
    // Strict on the left and not on the right, so two equal neighbours give one peak. The end lags
    // are left out because one of their neighbours was not enhanced.
    for (int l = lag_min + 1; l < lag_max; ++l)
        if (e[l] > e[l - 1] && e[l] >= e[l + 1] && e[l] > 0.0f) peaks.push_back(l);
    if (peaks.empty()) return 0;
    // The stable sort keeps the shorter lag first among equals, so the cut to MAX_PEAKS is
    // repeatable.
    std::stable_sort(peaks.begin(), peaks.end(), [&](int p, int q) { return e[p] > e[q]; });
    if (peaks.size() > static_cast<std::size_t>(MAX_PEAKS)) peaks.resize(MAX_PEAKS);

    // 4. Pulse trains on the window's own values.
    std::vector<double> mag(peaks.size()), var(peaks.size());
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        const int L = peaks[c];
        double best = -1e300, sum = 0.0, sum2 = 0.0;
        for (int phi = 0; phi < L; ++phi) {
            double s = 0.0;
            for (int b = 0; b < PULSES; ++b) {
                // Three trains share the start phi: one at the lag, and at half weight one at
                // twice and one at one and a half times it. For L 40, phi 5 and b 1 they read
                // x[45], x[85] and x[65].
                const int i1 = phi + b * L, i2 = phi + 2 * b * L, i3 = phi + (3 * b * L) / 2;
                if (i1 < OSS_FRAME) s += x[i1];
                if (i2 < OSS_FRAME) s += 0.5 * x[i2];
                if (i3 < OSS_FRAME) s += 0.5 * x[i3];
            }
            best = std::max(best, s);
            sum += s;
            sum2 += s * s;
        }
        mag[c] = best;
        const double m = sum / L;
        // Variance over the start phases is large when some phases fit the onsets much better than
        // others, and zero when all fit alike. Rounding can push it slightly negative, hence the
        // max.
        var[c] = std::max(0.0, sum2 / L - m * m);
    }
    const double smag = std::accumulate(mag.begin(), mag.end(), 0.0);
    const double svar = std::accumulate(var.begin(), var.end(), 0.0);

    // 5. Score.
    int best_lag = 0;
    double best_score = 0.0;
    bool any = false;
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        // Both measures are divided by their sums over the candidates, which makes them comparable
        // shares before they are added.
        const double score = (mag[c] / std::max(smag, 1e-9) + var[c] / std::max(svar, 1e-9)) *
                             tempo_prior(60.0 * onset_rate / peaks[c]);
        if (!any || score > best_score) {
            best_score = score;
            best_lag = peaks[c];
            any = true;
        }
    }
    return best_lag;
}

// Returns 0.5, 1 or 2 as a factor on the tempo; the caller divides the lag by it. It stays at 1
// when the onset curve is empty or no variant lies in the lag range.
double TempoPercival::octave_decision(double lag, const std::vector<float>& o, int lag_min, int lag_max) {
    const double total = std::accumulate(o.begin(), o.end(), 0.0);
    if (total <= 0.0) return 1.0;
    const long long n = static_cast<long long>(o.size());
    const double mults[3] = {0.5, 1.0, 2.0};
    double best_mult = 1.0, best_score = 0.0;
    bool any = false;
    for (double mult : mults) {
        const double l = lag / mult;
        if (l < lag_min || l > lag_max || l < 2.0) continue;
        double hit = 0.0;
        long long pulses = 0;
        for (double p = 0.0; p < static_cast<double>(n); p += l) {
            const long long c = static_cast<long long>(std::floor(p));
            // One sample of slack on either side lets a pulse catch an onset despite the rounded
            // position.
            for (long long i = c - 1; i <= c + 1; ++i)
                if (i >= 0 && i < n) hit += o[static_cast<std::size_t>(i)];
            ++pulses;
        }
        if (pulses == 0) continue;
        // Flux per pulse favours sparse trains and the share of all flux favours dense ones; the
        // product needs both. The cap is for lags under 3, where neighbouring pulses count the
        // same sample twice.
        const double score = (hit / pulses) * std::min(hit / total, 1.0);
        if (!any || score > best_score) {
            best_score = score;
            best_mult = mult;
            any = true;
        }
    }
    return best_mult;
}

TempoResult TempoPercival::analyse(const std::vector<float>& pcm_in, float sr_in) {
    const std::int64_t t0 = _clock.now_msec();
    auto elapsed = [&] { return static_cast<int>(_clock.now_msec() - t0); };
    // Written as a negated comparison so that NaN is refused too.
    if (!(sr_in > 0.0f) || !std::isfinite(sr_in)) return TempoResult::refusal("NOT ENOUGH AUDIO");

    // Decimation by 2: means of pairs; a trailing odd sample is dropped.
    std::vector<float> dec(pcm_in.size() / DECIMATE);
    for (std::size_t i = 0; i < dec.size(); ++i) dec[i] = 0.5f * (pcm_in[2 * i] + pcm_in[2 * i + 1]);
    const double sr = static_cast<double>(sr_in) / DECIMATE;
    if (dec.size() < static_cast<std::size_t>(FRAME) * 8) return TempoResult::refusal("NOT ENOUGH AUDIO");

    const std::vector<float> oss = onset_signal(dec);
    const int oss_len = static_cast<int>(std::min<std::size_t>(oss.size(), 1u << 30));
    if (oss_len < OSS_FRAME) {
        TempoResult r = TempoResult::refusal("NOT ENOUGH AUDIO");
        r.frames = oss_len;
        r.ms = elapsed();
        return r;
    }

    const double rate = sr / HOP;
    // The fastest tempo gives the shortest lag: at 100 onset samples a second, 200 BPM is lag 30
    // and 60 BPM is lag 100.
    const int lag_min = static_cast<int>(std::floor(rate * 60.0 / BPM_MAX));
    // The cap keeps twice the lag inside the window, so the first harmonic in window_lag() can be
    // read for the lags in range.
    const int lag_max = std::min(static_cast<int>(std::floor(rate * 60.0 / BPM_MIN)), OSS_FRAME / 2 - 1);
    if (lag_min < 1 || lag_min >= lag_max) {
        TempoResult r = TempoResult::refusal("BAD LAG RANGE");
        r.frames = oss_len;
        r.ms = elapsed();
        return r;
    }

    std::vector<double> acc(static_cast<std::size_t>(lag_max) + 1, 0.0);
    const int reach = static_cast<int>(3 * ACC_SIGMA);
    int frames = 0;
    for (int start = 0; start + OSS_FRAME <= oss_len; start += OSS_HOP) {
        const int L = window_lag(&oss[start], lag_min, lag_max, rate);
        if (L <= 0) continue;
        ++frames;
        // Each window votes with a Gaussian instead of a single count, so lags that differ by a
        // sample or so between windows reinforce each other. At 3 sigma the weight is down to
        // about 0.011 and the rest is cut.
        for (int i = std::max(0, L - reach); i <= std::min(lag_max, L + reach); ++i) {
            const double d = (i - L) / ACC_SIGMA;
            acc[i] += std::exp(-0.5 * d * d);
        }
    }
    if (frames == 0) {
        TempoResult r = TempoResult::refusal("NO PULSE FOUND");
        r.ms = elapsed();
        return r;
    }

    // Weighted by the prior; a running best that starts at 0 leaves an all-zero accumulator unanswered.
    int best = 0;
    double best_w = 0.0, sum_w = 0.0;
    for (int l = lag_min; l <= lag_max; ++l) {
        const double w = acc[l] * tempo_prior(60.0 * rate / l);
        sum_w += w;
        if (w > best_w) {
            best_w = w;
            best = l;
        }
    }
    if (best == 0) {
        TempoResult r = TempoResult::refusal("NO PULSE FOUND");
        r.frames = frames;
        r.ms = elapsed();
        return r;
    }

    double lag = best;
    if (best > lag_min && best < lag_max) {
        const double y0 = acc[best - 1], y1 = acc[best], y2 = acc[best + 1];
        const double den = y0 - 2.0 * y1 + y2;
        // Vertex of the parabola through three points: 1, 2 and 1.5 shift the lag by 0.17. The
        // peak was chosen with the prior but is refined without it, so it need not be a local
        // maximum here; the clamp bounds the shift to one sample.
        if (std::fabs(den) > 1e-9) lag = best + std::clamp(0.5 * (y0 - y2) / den, -1.0, 1.0);
    }
    const double mean_w = sum_w / (lag_max - lag_min + 1);
    // A best weight equal to the mean gives 0, five times the mean 0.5, and nine times or more 1.
    const double conf = std::clamp((best_w / std::max(mean_w, 1e-9) - 1.0) / 8.0, 0.0, 1.0);
    const double mult = octave_decision(lag, oss, lag_min, lag_max);
    // A factor of 2 turns lag 50 into 25 and so doubles the tempo. This must come before the BPM
    // is computed.
    lag /= mult;

    TempoResult r;
    r.ok = true;
    r.bpm = 60.0 * rate / lag;
    r.conf = conf;
    r.lag = lag;
    r.oct = mult;
    r.frames = frames;
    r.ms = elapsed();
    return r;
}

}  // namespace vxr

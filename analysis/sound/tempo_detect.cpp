/*
 * Gathers tempo evidence from the bus every frame and offers three independent estimates.
 * process() feeds a spectral-flux ring, and once a second turns recent onset times into one
 * interval candidate. Those two results are computed from the held data when estimate_all() is
 * called, while the third is only the stored outcome of the last start_percival(). That analysis
 * runs on a thread with its own samples and returns through the queue to _finish_percival(), so
 * the members are written on the calling side only.
 */
#include "analysis/sound/tempo_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/tempo_percival.h"

namespace vxr {

TempoDetect::TempoDetect(GlobalBus& bus, Clock& clock, MainQueue& queue)
    : _bus(bus), _clock(clock), _queue(queue), _env(ENV_BINS, 0.0f) {
    // Logarithmic spacing: 24 bands between 40 and 8000 Hz make each edge about 1.25 times the one
    // before.
    for (int i = 0; i <= BANDS; ++i)
        _band_edges[i] = BAND_LO_HZ * std::pow(BAND_HI_HZ / BAND_LO_HZ, static_cast<double>(i) / BANDS);
    _beat_conn = _bus.beat.connect([this] { record_onset(); });
}

TempoDetect::~TempoDetect() {
    // The connected lambda holds this, so it has to be gone before the members are destroyed.
    _bus.beat.disconnect(_beat_conn);
    if (_perc_thread.joinable()) _perc_thread.join();  // its queued completion is dropped with _alive
}

void TempoDetect::record_onset() { _onsets.push_back(static_cast<double>(_clock.now_msec()) / 1000.0); }

void TempoDetect::process(double delta_sec) {
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) delta_sec = 0.0;
    _pump_envelope();
    _accum += delta_sec;
    if (_accum < CAND_PERIOD_SEC) return;
    // Reset to zero, not reduced by the period, so a long stall yields one candidate step and not
    // a burst of them over the same onsets.
    _accum = 0.0;
    _candidate_step();
}

void TempoDetect::_pump_envelope() {
    FrequencyAnalyser* an = _bus.spectrum();
    if (an == nullptr) return;
    double flux = 0.0;
    for (int b = 0; b < BANDS; ++b) {
        const SpectrumMagnitude m = an->magnitude_for_range(_band_edges[b], _band_edges[b + 1]);
        const float mag = std::sqrt(m.left * m.left + m.right * m.right);
        // A difference of logs measures the ratio: a doubling adds about 0.69 in a loud or a quiet
        // band alike. The small offset keeps log away from zero.
        const double d = std::log(mag + 0.000001) - std::log(_bands_prev[b] + 0.000001);
        if (d > 0.0) flux += d;
        _bands_prev[b] = mag;
    }
    const long long idx = static_cast<long long>(std::floor(_clock.now_sec() * ENV_HZ));
    if (_bin_index < 0) _bin_index = idx;
    if (idx <= _bin_index) {  // the open bin (a clock never goes back; if it did, stay in the bin)
        _bin_accum += flux;
        return;
    }
    auto push = [&](float v) {
        _env[_env_head] = v;  // overwrites the oldest
        _env_head = (_env_head + 1) % ENV_BINS;
    };
    push(static_cast<float>(_bin_accum));
    // Bins that a slow frame skipped become zeros so the ring keeps its time scale. Going from bin
    // 100 to 103 pushes bin 100 and two zeros, then opens 103. The cap stops a long pause from
    // writing round the ring more than once.
    const long long gap = std::min<long long>(idx - _bin_index - 1, ENV_BINS);
    for (long long i = 0; i < gap; ++i) push(0.0f);
    _bin_index = idx;
    _bin_accum = flux;
}

std::vector<float> TempoDetect::_envelope() const {
    std::vector<float> out(ENV_BINS);
    for (int i = 0; i < ENV_BINS; ++i) out[i] = _env[(_env_head + i) % ENV_BINS];
    return out;
}

// Returns the BPM of the largest cluster of onset intervals, or 0 when there is too little to vote
// on. The times must be in ascending order.
double TempoDetect::ioi_candidate(const std::vector<double>& t) {
    if (static_cast<int>(t.size()) < MIN_ONSETS) return 0.0;
    std::vector<double> v;
    for (int k = 1; k <= MAX_LAG; ++k)
        for (std::size_t i = 0; i + k < t.size(); ++i) {
            const double d = t[i + k] - t[i];
            if (d >= IOI_MIN && d <= IOI_MAX) v.push_back(d);
        }
    // Lags 1 to 3 give at most 3n - 6 intervals for n onsets, so 20 of them take at least 9 onsets
    // even though 6 pass the first check.
    if (static_cast<int>(v.size()) < MIN_IOI) return 0.0;
    // The folding range is 0.333 to 0.667 s, exactly one octave. An interval of 0.25 s doubles to
    // 0.5, and 1.5 s halves twice to 0.375, which is 160 BPM.
    const double lo = 60.0 / FOLD_HI_BPM, hi = 60.0 / FOLD_LO_BPM;
    for (double& d : v) {
        int moves = 0;
        while (d < lo && moves < 8) {
            d *= 2.0;
            ++moves;
        }
        while (d > hi && moves < 8) {
            d *= 0.5;
            ++moves;
        }
    }
    std::size_t win = 0;
    int best = -1;
    // Each interval is tried as a cluster centre and counts those within 6 % of it, itself
    // included; a tie keeps the earlier one. The mean of the winning cluster then becomes the
    // period.
    for (std::size_t i = 0; i < v.size(); ++i) {
        int count = 0;
        for (double w : v)
            if (std::fabs(w - v[i]) <= v[i] * TOL) ++count;
        if (count > best) {
            best = count;
            win = i;
        }
    }
    double sum = 0.0;
    int n = 0;
    for (double w : v)
        if (std::fabs(w - v[win]) <= v[win] * TOL) {
            sum += w;
            ++n;
        }
    const double period = sum / n;
    return period > 0.0 ? 60.0 / period : 0.0;
}

void TempoDetect::_candidate_step() {
    const double now = static_cast<double>(_clock.now_msec()) / 1000.0;
    while (!_onsets.empty() && _onsets.front() < now - CAND_WINDOW_SEC) _onsets.pop_front();
    const double c = ioi_candidate(std::vector<double>(_onsets.begin(), _onsets.end()));
    if (c > 0.0) {
        _cands.push_back(c);
    } else if (!_cands.empty()) {
        // Without a new candidate the oldest is given up, so the estimate expires in silence: a
        // full history of 20 falls below the 8 needed after 13 such steps.
        _cands.pop_front();
    }
    while (static_cast<int>(_cands.size()) > CAND_HISTORY) _cands.pop_front();
}

double TempoDetect::ioi_median(std::vector<double> candidates_bpm) {
    std::vector<double>& s = candidates_bpm;
    const std::size_t n = s.size();
    if (n == 0) return 0.0;
    std::sort(s.begin(), s.end());
    return n % 2 ? s[n / 2] : 0.5 * (s[n / 2 - 1] + s[n / 2]);
}

TempoResult TempoDetect::_ioi_result() const {
    const int n = static_cast<int>(_cands.size());
    if (n < MIN_SAMPLES) {
        TempoResult r = TempoResult::refusal("NOT ENOUGH AUDIO \u2014 TAP OR TYPE");
        r.samples = n;
        return r;
    }
    TempoResult r;
    r.ok = true;
    r.bpm = ioi_median(std::vector<double>(_cands.begin(), _cands.end()));
    r.samples = n;
    return r;
}

TempoResult TempoDetect::comb_result(const std::vector<float>& env_in) {
    std::vector<float> env(env_in.size());
    int filled = 0;
    for (std::size_t i = 0; i < env_in.size(); ++i) {
        env[i] = std::max(env_in[i], 0.0f);
        if (env[i] > 0.0f) ++filled;
    }
    // At 60 frames a second at most 60 of the 100 bins per second can be non-zero, so reaching 400
    // takes at least 6.7 s.
    if (filled < MIN_ENV_FILL) return TempoResult::refusal("NOT ENOUGH AUDIO \u2014 TAP OR TYPE");
    double best_w = 0.0, sum_w = 0.0;
    int best_t = 0, scored = 0;
    for (int t = static_cast<int>(BPM_LO); t <= static_cast<int>(BPM_HI); ++t) {
        // Beat length in envelope bins: 120 BPM gives 50. Folding the envelope at this length
        // piles up the flux of a matching beat in a few of the 16 phase slots.
        const double p = 60.0 * ENV_HZ / t;
        double ph[16] = {};
        for (std::size_t i = 0; i < env.size(); ++i) {
            const double pos = std::fmod(static_cast<double>(i), p) / p;
            ph[static_cast<int>(std::floor(pos * 16.0)) % 16] += env[i];
        }
        double mx = 0.0, mean = 0.0;
        for (double v : ph) {
            mx = std::max(mx, v);
            mean += v / 16.0;
        }
        // Peak over mean is 1 for flux spread evenly over the slots and 16 when it all falls into
        // one; the prior then weights the tempo itself.
        const double w = mx / std::max(mean, 1e-9) * tempo_prior(t);
        sum_w += w;
        ++scored;
        if (w > best_w) {  // strictly larger: ties keep the lower tempo
            best_w = w;
            best_t = t;
        }
    }
    if (best_t == 0) return TempoResult::refusal("NO TEMPO FOUND");
    TempoResult r;
    r.ok = true;
    r.bpm = best_t;
    r.samples = static_cast<int>(env.size());
    // Lead over the average score: a best of 1.5 times the mean gives 0.5, and twice the mean or
    // more gives 1.
    r.conf = std::clamp(best_w / std::max(sum_w / scored, 1e-9) - 1.0, 0.0, 1.0);
    return r;
}

TempoEstimateSet TempoDetect::estimate_all() {
    TempoEstimateSet s;
    s.ioi = _ioi_result();
    s.comb = comb_result(_envelope());
    s.perc = estimate();
    return s;
}

TempoResult TempoDetect::estimate() {
    // Checked first, so an older result is hidden while a new analysis runs.
    if (_perc_running) return TempoResult::refusal("ANALYSING\u2026");
    if (!_have_perc_result) return TempoResult::refusal("NOT RUN YET");
    return _perc_result;
}

// Returns true only when a worker was started. With too few samples the refusal replaces the
// stored result, so estimate() then reports the reason; percival_ready is not emitted for it.
bool TempoDetect::start_percival() {
    if (_perc_running) return false;
    std::vector<float> pcm = _bus.pcm_tail(PERC_SEC);
    if (pcm.empty()) {
        char why[96];
        std::snprintf(why, sizeof why, "NEED %.0f s AUDIO (HAVE %.1f)", PERC_SEC, _bus.pcm_seconds());
        _perc_result = TempoResult::refusal(why);
        _have_perc_result = true;
        return false;
    }
    const float rate = static_cast<float>(_bus.mix_rate());
    _perc_running = true;
    if (_perc_thread.joinable()) _perc_thread.join();  // a finished worker whose completion was not drained
    std::weak_ptr<void> token = _alive.token();
    // The samples are moved in and the rate is copied, so the worker never reads the bus. Its use
    // of this stays valid because the destructor joins it.
    _perc_thread = std::thread([this, token, pcm = std::move(pcm), rate] {
        TempoPercival analysis;
        TempoResult r = analysis.analyse(pcm, rate);
        // Only the queue is touched here; the completion runs on the main thread if this object still lives.
        _queue.post(token, [this, r] { _finish_percival(r); });
    });
    return true;
}

void TempoDetect::_finish_percival(const TempoResult& r) {
    if (_perc_thread.joinable()) _perc_thread.join();
    _perc_thread = std::thread();
    // The state is complete before the signal goes out, so a handler can read estimate() or start
    // the next analysis.
    _perc_running = false;
    _perc_result = r;
    _have_perc_result = true;
    percival_ready.emit(r);
}

}  // namespace vxr

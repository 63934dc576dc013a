#pragma once
// TempoDetect: tempo suggestions from the microphone, never applied by itself. Three engines:
//   "ioi"  - intervals between GlobalBus level onsets, folded into 90..180 BPM and voted on, once a second;
//   "comb" - a 100 Hz spectral-flux envelope of the last 12 s, folded at 60..200 BPM, scored by peakiness;
//   "perc" - TempoPercival over the last 20 s of samples, on a worker thread, on request.
// Main thread only, except the one worker, which gets its own copy of the samples and hands its result
// back through MainQueue; the completion joins the worker. The destructor joins a running worker, and a
// completion still queued for a destroyed TempoDetect is dropped (Lifetime token).
//
//   TempoDetect tempo(global_bus, clock, main_queue);
//   each frame: tempo.process(delta_sec);   main_queue.drain() somewhere in the frame loop
//   tempo.start_percival();  tempo.percival_ready.connect(...);  tempo.estimate_all().comb.bpm
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_result.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class TempoDetect {
public:
    static constexpr const char* ENGINES[3] = {"ioi", "comb", "perc"};
    static constexpr const char* DEFAULT_ENGINE = "perc";
    static constexpr double BPM_LO = 60.0, BPM_HI = 200.0;
    static constexpr double ENV_HZ = 100.0, ENV_SEC = 12.0;
    static constexpr int ENV_BINS = 1200;  // ENV_HZ x ENV_SEC
    static constexpr int BANDS = 24;       // count of spectral-flux bands
    static constexpr double BAND_LO_HZ = 40.0, BAND_HI_HZ = 8000.0;
    static constexpr int MIN_ENV_FILL = 400;  // count of non-zero envelope bins the comb needs
    static constexpr double CAND_WINDOW_SEC = 12.0;
    static constexpr double CAND_PERIOD_SEC = 1.0;
    static constexpr int CAND_HISTORY = 20;                // count of IOI candidates kept
    static constexpr int MIN_ONSETS = 6, MIN_IOI = 20;     // counts a candidate needs
    static constexpr double TOL = 0.06;                    // relative: a cluster's width over its interval
    static constexpr int MAX_LAG = 3;                      // count: onsets ahead an interval may reach
    static constexpr double IOI_MIN = 0.2, IOI_MAX = 2.0;  // seconds: the interval range kept
    static constexpr double FOLD_LO_BPM = 90.0, FOLD_HI_BPM = 180.0;
    static constexpr int MIN_SAMPLES = 8;  // count of IOI candidates a result needs
    static constexpr double PERC_SEC = 20.0;

    TempoDetect(GlobalBus& bus, Clock& clock, MainQueue& queue);
    ~TempoDetect();
    TempoDetect(const TempoDetect&) = delete;
    TempoDetect& operator=(const TempoDetect&) = delete;

    void process(double delta_sec);

    TempoEstimateSet estimate_all();
    TempoResult estimate();  // the "perc" member
    int sample_count() const { return static_cast<int>(_cands.size()); }
    bool start_percival();
    bool percival_running() const { return _perc_running; }

    Signal<const TempoResult&> percival_ready;

    // The engines' pure parts, for tests and tools.
    static double ioi_candidate(const std::vector<double>& onsets_sec);
    static TempoResult comb_result(const std::vector<float>& env_oldest_first);
    // The onset-interval tempo from the held candidates: their median, the mean of the middle two for an
    // even count; 0 for none.
    static double ioi_median(std::vector<double> candidates_bpm);
    // Records a level onset at the clock's present time (connected to GlobalBus::beat).
    void record_onset();

private:
    void _pump_envelope();
    void _candidate_step();
    TempoResult _ioi_result() const;
    std::vector<float> _envelope() const;  // oldest first
    void _finish_percival(const TempoResult& r);

    GlobalBus& _bus;
    Clock& _clock;
    MainQueue& _queue;
    Lifetime _alive;
    ConnectionId _beat_conn = 0;

    std::deque<double> _onsets;
    std::deque<double> _cands;
    double _accum = 0.0;
    std::vector<float> _env;   // ring of ENV_BINS
    int _env_head = 0;         // oldest bin
    float _bands_prev[BANDS] = {};
    long long _bin_index = -1;
    double _bin_accum = 0.0;
    double _band_edges[BANDS + 1];

    std::thread _perc_thread;
    TempoResult _perc_result;
    bool _have_perc_result = false;
    bool _perc_running = false;
};

}  // namespace vxr

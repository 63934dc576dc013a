#include "analysis/sound/tempo_detect.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/pcm_generator.h"
#include "platform/audio/pcm_source.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr int RATE = 48000;

struct Rig {
    Rig() {
        CaptureBusOptions o;
        o.feed = CaptureFeed::EXTERNAL;
        capture = std::make_unique<CaptureBus>(queue, o);
        bus = std::make_unique<GlobalBus>(capture.get());
        tempo = std::make_unique<TempoDetect>(*bus, clock, queue);
    }
    // 60 Hz frames through the bus and the estimators, the clock moving with the audio.
    void play(const std::vector<float>& mono) {
        PcmSource src = PcmSource::from_mono(mono, RATE);
        while (!src.at_end()) {
            src.pump(*capture, RATE / 60);
            step(1.0 / 60);
        }
    }
    void step(double dt) {
        clock.advance_sec(dt);
        bus->process(dt);
        tempo->process(dt);
    }
    // Waits for the worker's completion to reach the queue, then runs it on this (the main) thread.
    void finish_worker() {
        while (queue.empty()) std::this_thread::yield();
        queue.drain();
    }
    MainQueue queue;
    FakeClock clock;
    std::unique_ptr<CaptureBus> capture;
    std::unique_ptr<GlobalBus> bus;
    std::unique_ptr<TempoDetect> tempo;
};

std::vector<double> regular(double gap, double seconds) {
    std::vector<double> t;
    for (double x = 0.0; x < seconds; x += gap) t.push_back(x);
    return t;
}

TEST(TempoDetect, IoiCandidatesFoldIntervalsIntoOneOctave) {
    struct Case {
        const char* name;
        std::vector<double> onsets;
        double want;
    };
    std::vector<double> sparse = regular(0.5, 12.0);
    sparse.resize(5);
    std::vector<double> jittered = regular(0.4, 12.0);  // 150 BPM with +-10 ms jitter
    for (std::size_t i = 0; i < jittered.size(); ++i) jittered[i] += (i % 3 == 0 ? 0.01 : (i % 3 == 1 ? -0.01 : 0.0));
    const std::vector<Case> cases = {
        {"0.5 s apart", regular(0.5, 12.0), 120.0},
        {"0.25 s apart", regular(0.25, 12.0), 120.0},
        {"0.75 s apart", regular(0.75, 12.0), 160.0},  // 80 BPM folds up an octave
        {"jittered 150", jittered, 150.0},
        {"five onsets", sparse, 0.0},
        {"too few intervals in range", regular(1.9, 12.0), 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(TempoDetect::ioi_candidate(c.onsets), c.want, 1.0) << c.name;
}

TEST(TempoDetect, IoiResultIsTheMedianOfItsCandidates) {
    std::vector<double> alternating;  // a full history swinging between two tempos
    for (int i = 0; i < TempoDetect::CAND_HISTORY; ++i) alternating.push_back(i % 2 ? 124.0 : 120.0);
    struct Case {
        const char* name;
        std::vector<double> cands;
        double want;
    };
    const std::vector<Case> cases = {
        {"even count: the mean of the middle two", alternating, 122.0},
        {"even count, unsorted", {131.0, 120.0, 119.0, 124.0}, 122.0},
        {"odd count, unsorted", {124.0, 120.0, 131.0, 119.0, 122.0}, 122.0},
        {"none", {}, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TempoDetect::ioi_median(c.cands), c.want) << c.name;
}

TEST(TempoDetect, IoiResultNeedsEightCandidatesAndLosesOneASecondWhenOnsetsStop) {
    Rig rig;
    std::vector<bool> ok;
    for (int s = 0; s < 45; ++s) {
        if (s < 20)
            for (int k = 0; k < 2; ++k) {
                rig.tempo->record_onset();  // an onset every 0.5 s
                rig.step(0.5);
            }
        else
            rig.step(1.0);
        ok.push_back(rig.tempo->estimate_all().ioi.ok);
    }
    const TempoResult r = rig.tempo->estimate_all().ioi;
    // A candidate needs 20 intervals (9 onsets): from the 5th second on; ok with the 8th candidate.
    // Onsets stop at 20 s; candidates come while 9 remain within 12 s (to 27 s), then the 20 held
    // drop one a second: not ok with 7 left at 40 s. Index s is the state at s + 1 seconds.
    int first_ok = -1, first_lost = -1;
    for (int s = 0; s < 45; ++s) {
        if (ok[s] && first_ok < 0) first_ok = s;
        if (first_ok >= 0 && !ok[s] && first_lost < 0) first_lost = s;
    }
    EXPECT_EQ(first_ok, 11);
    EXPECT_EQ(first_lost, 39);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "NOT ENOUGH AUDIO \u2014 TAP OR TYPE");
    EXPECT_LT(r.samples, 8);
}

TEST(TempoDetect, CombFindsThePeriodOfAnEnvelopeAndNeedsFourHundredBins) {
    std::vector<float> env(TempoDetect::ENV_BINS, 0.0f);
    EXPECT_EQ(TempoDetect::comb_result(env).reason, "NOT ENOUGH AUDIO \u2014 TAP OR TYPE");
    EXPECT_EQ(TempoDetect::comb_result(env).samples, 0);
    // Flux every 10 ms with a strong pulse every 50 bins: 120 BPM.
    for (std::size_t i = 0; i < env.size(); ++i) env[i] = (i % 50 == 0 ? 5.0f : 0.1f);
    TempoResult r = TempoDetect::comb_result(env);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bpm, 120.0);
    EXPECT_EQ(r.samples, TempoDetect::ENV_BINS);
    EXPECT_GT(r.conf, 0.0);
    // 399 live bins are not enough; negative bins count as silent.
    std::vector<float> few(TempoDetect::ENV_BINS, -1.0f);
    for (int i = 0; i < 399; ++i) few[i * 3] = 1.0f;
    EXPECT_FALSE(TempoDetect::comb_result(few).ok);
}

TEST(TempoDetect, LiveEnginesFollowADrumLoopThroughTheBus) {
    Rig rig;
    EXPECT_EQ(rig.tempo->estimate_all().comb.reason, "NOT ENOUGH AUDIO \u2014 TAP OR TYPE");
    TrackSpec spec;
    spec.kind = TrackKind::DRUM_LOOP;
    spec.bpm = 124.0;
    spec.seconds = 16.0;
    spec.noise_rms = 0.01;
    rig.play(generate_track(spec).mono);
    const TempoEstimateSet s = rig.tempo->estimate_all();
    ASSERT_TRUE(s.comb.ok) << s.comb.reason;
    EXPECT_NEAR(s.comb.bpm, 124.0, 124.0 * 0.04);
    ASSERT_TRUE(s.ioi.ok) << s.ioi.reason;
    EXPECT_NEAR(s.ioi.bpm, 124.0, 124.0 * 0.04);
    EXPECT_EQ(s.perc.reason, "NOT RUN YET");
}

TEST(TempoDetect, IdleMicrophoneLeavesTheEnvelopeEmpty) {
    Rig rig;
    for (int i = 0; i < 900; ++i) rig.step(1.0 / 60);  // 15 s with nothing captured
    const TempoEstimateSet s = rig.tempo->estimate_all();
    EXPECT_FALSE(s.comb.ok);
    EXPECT_FALSE(s.ioi.ok);
    EXPECT_EQ(s.ioi.samples, 0);
}

TEST(TempoDetect, OfflineAnalysisRunsOnAWorkerAndReportsOnTheMainThread) {
    Rig rig;
    TrackSpec spec;
    spec.seconds = 15.0;
    rig.play(generate_track(spec).mono);
    EXPECT_FALSE(rig.tempo->start_percival());
    EXPECT_EQ(rig.tempo->estimate_all().perc.reason, "NEED 20 s AUDIO (HAVE 15.0)");
    spec.seconds = 6.0;
    rig.play(generate_track(spec).mono);

    std::vector<TempoResult> ready;
    const std::thread::id main_id = std::this_thread::get_id();
    bool on_main = true;
    rig.tempo->percival_ready.connect([&](const TempoResult& r) {
        on_main = on_main && std::this_thread::get_id() == main_id;
        EXPECT_FALSE(rig.tempo->percival_running());  // cleared before the signal
        ready.push_back(r);
    });
    ASSERT_TRUE(rig.tempo->start_percival());
    EXPECT_TRUE(rig.tempo->percival_running());
    EXPECT_FALSE(rig.tempo->start_percival());  // one at a time
    EXPECT_EQ(rig.tempo->estimate_all().perc.reason, "ANALYSING\u2026");
    rig.finish_worker();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(ready[0].ok);
    EXPECT_NEAR(ready[0].bpm, 120.0, 1.0);
    EXPECT_EQ(rig.tempo->estimate().bpm, ready[0].bpm);
    // The next analysis may start again.
    ASSERT_TRUE(rig.tempo->start_percival());
    rig.finish_worker();
    EXPECT_EQ(ready.size(), 2u);
}

TEST(TempoDetect, LeavingWhileAnalysingJoinsTheWorkerAndDropsItsResult) {
    MainQueue queue;
    FakeClock clock;
    CaptureBusOptions o;
    o.feed = CaptureFeed::EXTERNAL;
    CaptureBus capture(queue, o);
    GlobalBus bus(&capture);
    int delivered = 0;
    {
        TempoDetect tempo(bus, clock, queue);
        tempo.percival_ready.connect([&](const TempoResult&) { ++delivered; });
        PcmSource src = PcmSource::from_mono(white_noise(0.1, 21.0, RATE, 4), RATE);
        while (!src.at_end()) {
            src.pump(capture, RATE / 2);
            bus.process(0.5);
        }
        ASSERT_TRUE(tempo.start_percival());
    }  // joined here
    queue.drain();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(bus.beat.connection_count(), 0u);  // its onset recorder is gone too
}

}  // namespace
}  // namespace vxr

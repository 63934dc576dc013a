#include "analysis/sound/tempo_percival.h"

#include <gtest/gtest.h>

#include "platform/audio/pcm_generator.h"

namespace vxr {
namespace {

constexpr int RATE = 48000;

std::vector<float> track(TrackKind kind, double bpm, double noise = 0.0) {
    TrackSpec s;
    s.kind = kind;
    s.bpm = bpm;
    s.seconds = 20.0;
    s.rate = RATE;
    s.noise_rms = noise;
    return generate_track(s).mono;
}

TEST(TempoPercival, ClickTrackAt120FindsItsTempoWithoutAnOctaveChange) {
    TempoPercival p;
    const TempoResult r = p.analyse(track(TrackKind::CLICKS, 120.0), RATE);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_NEAR(r.bpm, 120.0, 1.0);
    EXPECT_EQ(r.oct, 1.0);
    EXPECT_NEAR(r.lag, 94.0, 0.5);  // 93.75 onset values a beat; window lags are whole numbers
    EXPECT_EQ(r.frames, 22);        // 20 s at 48 kHz: 22 windows
    EXPECT_GT(r.conf, 0.5);
    EXPECT_EQ(r.reason, "");
}

TEST(TempoPercival, ClickTracksAndDrumLoopsAtSeveralTempi) {
    struct Case {
        TrackKind kind;
        double bpm;
        double noise;
    };
    for (Case c : {Case{TrackKind::CLICKS, 90.0, 0.0}, Case{TrackKind::CLICKS, 140.0, 0.0},
                   Case{TrackKind::CLICKS, 175.0, 0.0}, Case{TrackKind::DRUM_LOOP, 120.0, 0.0},
                   Case{TrackKind::DRUM_LOOP, 128.0, 0.02}, Case{TrackKind::DRUM_LOOP, 150.0, 0.0}}) {
        TempoPercival p;
        const TempoResult r = p.analyse(track(c.kind, c.bpm, c.noise), RATE);
        ASSERT_TRUE(r.ok) << c.bpm;
        EXPECT_NEAR(r.bpm, c.bpm, 0.02 * c.bpm) << (c.kind == TrackKind::CLICKS ? "clicks " : "loop ") << c.bpm;
        EXPECT_NEAR(60.0 * RATE / 2 / 128 / r.lag, r.bpm, 1e-9);
    }
}

TEST(TempoPercival, RefusesWhatHasNoTempoToFind) {
    struct Case {
        const char* name;
        std::vector<float> pcm;
        float rate;
        std::string reason;
        int frames;
    };
    const std::vector<Case> cases = {
        {"no rate", std::vector<float>(RATE * 20, 0.1f), 0.0f, "NOT ENOUGH AUDIO", 0},
        {"rate not a number", std::vector<float>(RATE * 20, 0.1f), NAN, "NOT ENOUGH AUDIO", 0},
        {"one short of 4096 decimated", std::vector<float>(8191, 0.1f), RATE, "NOT ENOUGH AUDIO", 0},
        // 4096 decimated samples make 29 frames and 28 onset values: too few for one window.
        {"too short for a window", white_noise(0.1, 8192.0 / RATE, RATE, 1), RATE, "NOT ENOUGH AUDIO", 28},
        {"silence", std::vector<float>(RATE * 20, 0.0f), RATE, "NO PULSE FOUND", 0},
        // At 800 Hz there are 3.1 onset values a second: 210 BPM is less than one value a beat.
        {"lag range starts below 1", white_noise(0.1, 330.0, 800, 2), 800.0f, "BAD LAG RANGE", 1027},
    };
    for (const Case& c : cases) {
        TempoPercival p;
        const TempoResult r = p.analyse(c.pcm, c.rate);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.frames, c.frames) << c.name;
        EXPECT_EQ(r.bpm, 0.0) << c.name;
        EXPECT_EQ(r.conf, 0.0) << c.name;
        if (c.frames == 0 && c.reason == "NOT ENOUGH AUDIO") {
            EXPECT_EQ(r.ms, 0) << c.name;
        }
    }
}

TEST(TempoPercival, NoiseGetsFarLessConfidenceThanABeat) {
    // The analysis has no refusal for noise: its answer is only as good as its confidence.
    TempoPercival p;
    const double beat = p.analyse(track(TrackKind::CLICKS, 120.0), RATE).conf;
    for (std::uint32_t seed : {1u, 2u}) {
        const TempoResult r = p.analyse(white_noise(0.1, 20.0, RATE, seed), RATE);
        EXPECT_LT(r.conf, 0.75 * beat) << seed;
    }
}

TEST(TempoPercival, OctaveDecisionPrefersTheLagThatHitsEveryPulse) {
    // An onset signal with a pulse every 40 values over a small floor.
    std::vector<float> oss(4000, 0.01f);
    for (std::size_t i = 0; i < oss.size(); i += 40) oss[i] = 1.0f;
    struct Case {
        double lag, mult;
    };
    for (Case c : {Case{80.0, 2.0}, Case{40.0, 1.0}, Case{20.0, 0.5}, Case{100.0, 1.0}}) {
        EXPECT_EQ(TempoPercival::octave_decision(c.lag, oss, 15, 120), c.mult) << c.lag;
    }
    EXPECT_EQ(TempoPercival::octave_decision(40.0, std::vector<float>(4000, 0.0f), 15, 120), 1.0);
    EXPECT_EQ(TempoPercival::octave_decision(20.0, oss, 15, 30), 1.0);  // 40 lies outside the lag range
}

}  // namespace
}  // namespace vxr

/*
 * Feeds sines, noise and silence to the spectrum analyser and reads levels back over frequency
 * ranges. Samples go in through feed, begin_frame opens a new frame, and the first range read
 * after it sees them; further reads in that frame keep the same spectrum.
 */
#include "platform/audio/frequency_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/pcm_generator.h"

namespace vxr {
namespace {

constexpr double RATE = 48000.0;
// Bins lie 48000 / 1024 = 46.875 Hz apart.
constexpr double BIN_HZ = RATE / 1024;

// The count given to feed is in stereo frames, half the floats in the buffer. r must be at least
// as long as l.
void feed_stereo(FrequencyAnalyser& a, const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<float> lr(l.size() * 2);
    for (std::size_t i = 0; i < l.size(); ++i) {
        lr[2 * i] = l[i];
        lr[2 * i + 1] = r[i];
    }
    a.feed(lr.data(), static_cast<int>(l.size()));
    a.begin_frame();
}

TEST(FrequencyAnalyser, ASineReadsItsAmplitudeInItsBinOnItsOwnChannel) {
    struct Case {
        int bin;
        double amp;
    };
    for (Case c : {Case{3, 1.0}, Case{21, 0.5}, Case{107, 0.01}, Case{300, 0.2}}) {
        SCOPED_TRACE(c.bin);
        FrequencyAnalyser a(RATE);
        const double hz = c.bin * BIN_HZ;
        // 0.05 s at 48 kHz is 2400 samples, matching the silent right channel and more than
        // filling a 1024-sample window.
        feed_stereo(a, sine_wave(hz, c.amp, 0.05, int(RATE)), std::vector<float>(2400, 0.0f));
        const SpectrumMagnitude one = a.magnitude_for_range(hz - 1.0, hz + 1.0);
        EXPECT_NEAR(one.left, c.amp, 0.01 * c.amp);
        EXPECT_LT(one.right, 1e-5);
        // Neighbours take half each, and a three-bin range is their mean.
        const SpectrumMagnitude three = a.magnitude_for_range(hz - BIN_HZ, hz + 1.5 * BIN_HZ);
        // The sine sits on a bin centre, so its neighbours read half: (0.5 + 1 + 0.5) / 3 = 2/3 of
        // the amplitude.
        EXPECT_NEAR(three.left, 2.0 * c.amp / 3.0, 0.02 * c.amp);
    }
}

TEST(FrequencyAnalyser, WhiteNoiseReadsTheDocumentedLevelPerBin) {
    FrequencyAnalyser a(RATE);
    double sum = 0.0;
    const int trials = 20;
    for (int t = 0; t < trials; ++t) {
        // Each trial has its own seed and about one window of noise; averaging twenty trials over
        // some 400 bins steadies the reading.
        const auto n = white_noise(0.1, 1024 / RATE, int(RATE), 100 + t);
        feed_stereo(a, n, n);
        sum += a.magnitude_for_range(1000.0, 20000.0).left;
    }
    EXPECT_NEAR(sum / trials, 0.068 * 0.1, 0.0007);
}

TEST(FrequencyAnalyser, RangesNarrowerThanABinEmptyOrOutsideTheSpectrum) {
    FrequencyAnalyser a(RATE);
    const double hz = 1 * BIN_HZ;  // bin 1, 46.9 Hz
    const auto s = sine_wave(hz, 0.8, 0.05, int(RATE));
    feed_stereo(a, s, s);
    // 40..49.9 Hz holds no bin centre: the bin nearest its middle answers.
    EXPECT_NEAR(a.magnitude_for_range(40.0, 49.9).left, 0.8, 0.01);
    using R = std::pair<double, double>;
    // Reversed, zero-width, NaN, above the 24 kHz Nyquist limit, and unbounded: each reads as
    // silence on both channels.
    for (R r : {R{200.0, 100.0}, R{100.0, 100.0}, R{NAN, 100.0},
                   R{30000.0, 40000.0}, R{0.0, INFINITY}}) {
        const SpectrumMagnitude m = a.magnitude_for_range(r.first, r.second);
        EXPECT_EQ(m.left, 0.0f) << r.first << ".." << r.second;
        EXPECT_EQ(m.right, 0.0f);
    }
}

TEST(FrequencyAnalyser, ComputesOncePerFrame) {
    FrequencyAnalyser a(RATE);
    const auto loud = sine_wave(1000.0, 0.5, 0.05, int(RATE));
    feed_stereo(a, loud, loud);
    const float before = a.magnitude_for_range(900.0, 1100.0).left;
    const std::vector<float> quiet(2 * 2400, 0.0f);
    a.feed(quiet.data(), 2400);
    EXPECT_EQ(a.magnitude_for_range(900.0, 1100.0).left, before);  // same frame, same spectrum
    a.begin_frame();
    // Exactly zero, because 2400 silent frames push every loud sample out of the window and
    // nothing is smoothed over from the frame before.
    EXPECT_EQ(a.magnitude_for_range(900.0, 1100.0).left, 0.0f);
}

}  // namespace
}  // namespace vxr

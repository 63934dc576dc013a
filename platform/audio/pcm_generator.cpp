/*
 * Synthesises drum hits, clicks, sines and noise as mono float samples and mixes them into whole
 * tracks with known onset times. The hit functions return their own buffers, starting at sample 0,
 * and mix_into adds such a buffer into a track at a sample offset. generate_track walks a grid of
 * eighth notes, picks the sounds for the position in the bar and records the sample position of
 * the step as its onset. No state survives a call: randomness comes from the seed passed in.
 */
#include "platform/audio/pcm_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace vxr {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// The envelope falls to 1/e after decay_sec, while sec sets where the buffer is cut. The filter
// history starts at zero.
std::vector<float> noise_burst(int rate, float amp, double sec, double decay_sec, bool high_pass,
                               std::uint32_t seed) {  // high_pass: a second difference
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int n = static_cast<int>(rate * sec);
    std::vector<float> out(n);
    float prev = 0.0f, prev2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float x = u(rng);
        // A second difference keeps mostly what lies above a few kHz.
        const float y = high_pass ? 0.5f * (x - 2.0f * prev + prev2) : x;
        prev2 = prev;
        prev = x;
        out[i] = amp * y * static_cast<float>(std::exp(-i / (decay_sec * rate)));
    }
    return out;
}

}  // namespace

std::vector<float> kick_hit(int rate, float amp) {
    const int n = static_cast<int>(rate * 0.3);
    std::vector<float> out(n);
    double ph = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = 50.0 + 70.0 * std::exp(-t / 0.03);
        ph += TWO_PI * f / rate;
        out[i] = static_cast<float>(amp * std::sin(ph) * std::exp(-t / 0.12));
    }
    return out;
}

std::vector<float> hat_hit(int rate, float amp, std::uint32_t seed) {
    // Noise through a band-pass around 8 kHz (Q 1), as a closed hi-hat sounds; normalised to peak amp.
    std::vector<float> n = noise_burst(rate, 1.0f, 0.08, 0.025, false, seed);
    // The centre is held at 0.4 * rate so that it stays below half the sample rate: at 16000 it
    // becomes 6400 Hz. For Q = 1, alpha is sin(w0) / 2. The x1 coefficient of this band-pass is
    // zero, which is why the sum below has no such term.
    const double w0 = TWO_PI * std::min(8000.0, 0.4 * rate) / rate, alpha = std::sin(w0) / 2.0;
    const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w0) / a0,
                 a2 = (1 - alpha) / a0;
    // The tiny starting peak keeps the scaling below from dividing by zero when the noise is empty
    // or silent.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 1e-9;
    for (float& v : n) {
        const double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = static_cast<float>(y);
        peak = std::max(peak, std::fabs(y));
    }
    for (float& v : n) v = static_cast<float>(v * amp / peak);
    return n;
}

// The noise burst sets the length, and a 190 Hz tone that dies away slightly more slowly is added
// on top as the drum's body.
std::vector<float> snare_hit(int rate, float amp, std::uint32_t seed) {
    std::vector<float> out = noise_burst(rate, 0.6f * amp, 0.2, 0.05, false, seed);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] += static_cast<float>(0.5 * amp * std::sin(TWO_PI * 190.0 * t) * std::exp(-t / 0.06));
    }
    return out;
}

std::vector<float> click_hit(int rate, float amp) {
    const int n = static_cast<int>(rate * 0.02);
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // At the 20 ms cut the envelope has passed five time constants and is below 1% of amp, so
        // the end makes no audible step.
        out[i] = static_cast<float>(amp * std::sin(TWO_PI * 1500.0 * t) * std::exp(-t / 0.004));
    }
    return out;
}

std::vector<float> sine_wave(double hz, double amp, double seconds, int rate) {
    // A negative duration gives an empty buffer instead of a huge size.
    const int n = std::max(0, static_cast<int>(rate * seconds));
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(amp * std::sin(TWO_PI * hz * i / rate));
    return out;
}

// With mean 0 the standard deviation equals the RMS level. The C++ standard fixes the output of
// mt19937 but not of the distributions, so exact samples may differ between standard libraries.
std::vector<float> white_noise(double rms, double seconds, int rate, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, static_cast<float>(rms));
    const int n = std::max(0, static_cast<int>(rate * seconds));
    std::vector<float> out(n);
    for (float& v : out) v = g(rng);
    return out;
}

// Sums without clipping. A negative position drops the whole of src rather than trimming its
// front. With 100 samples in dst, at = 98 and 5 in src, two samples are added.
void mix_into(std::vector<float>& dst, const std::vector<float>& src, long long at, float gain) {
    if (at < 0) return;
    for (std::size_t i = 0; i < src.size() && at + static_cast<long long>(i) < static_cast<long long>(dst.size()); ++i)
        dst[static_cast<std::size_t>(at) + i] += gain * src[i];
}

// bpm and rate must be above zero, because the loop ends only once the hit time reaches
// spec.seconds. Swing below 1 keeps the onsets ascending, as an off-beat then stays ahead of the
// next beat.
GeneratedTrack generate_track(const TrackSpec& spec) {
    GeneratedTrack t;
    const int rate = spec.rate;
    t.mono.assign(static_cast<std::size_t>(std::max(0.0, spec.seconds * rate)), 0.0f);
    const double beat = 60.0 / spec.bpm;
    const double eighth = beat / 2.0;
    // Chosen by the start of a hit, so one that begins inside the intro stays quiet through its
    // whole tail.
    auto gain_at = [&](double sec) { return static_cast<float>(spec.gain * (sec < spec.intro_sec ? spec.intro_gain : 1.0)); };
    const std::vector<float> click = click_hit(rate, 0.8f);
    const std::vector<float> kick = kick_hit(rate, 0.8f);
    // Advanced before each noise-based hit so that repeated hats and snares differ. With spec.seed
    // 1 the first two hats use 7920 and 7921, then the snare 7922.
    std::uint32_t seed = spec.seed * 7919u;
    for (int e = 0;; ++e) {
        double sec = e * eighth;
        // At 120 bpm an eighth lasts 0.25 s, so swing 0.5 moves the first off-beat from 0.25 to
        // 0.375 s. Clicks fall on even steps and are not swung.
        if (e % 2 == 1) sec += spec.swing * eighth;
        if (sec >= spec.seconds) break;
        const long long at = static_cast<long long>(std::llround(sec * rate));
        const float g = gain_at(sec);
        const int in_bar = e % 8;
        bool hit = false;
        if (spec.kind == TrackKind::CLICKS) {
            if (e % 2 == 0) {
                mix_into(t.mono, click, at, in_bar == 0 ? g : 0.7f * g);
                hit = true;
            }
        } else {
            if (in_bar == 0 || in_bar == 4 || in_bar == 5) mix_into(t.mono, kick, at, g);  // 1, 3, and of 3
            if (in_bar == 2 || in_bar == 6) mix_into(t.mono, snare_hit(rate, 0.6f, ++seed), at, g);
            mix_into(t.mono, hat_hit(rate, in_bar % 2 == 0 ? 0.35f : 0.25f, ++seed), at, g);
            hit = true;
        }
        // Derived from the rounded sample index, so the onset matches where the sound was placed.
        // Sounds sharing a step give one onset.
        if (hit) t.onsets_sec.push_back(static_cast<double>(at) / rate);
    }
    // Added after the hits at its own level, so neither gain nor the intro changes it.
    if (spec.noise_rms > 0.0) mix_into(t.mono, white_noise(spec.noise_rms, spec.seconds, rate, spec.seed), 0);
    return t;
}

}  // namespace vxr

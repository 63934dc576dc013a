#pragma once
// Generated test material for tests and benchmarks: single hits (kick, hat, click, snare), sines, noise,
// and whole click tracks or drum loops with the true onset times, optionally with swing, noise and a quiet
// intro. Mono float samples; deterministic for a given seed.
#include <cstdint>
#include <vector>

namespace vxr {

enum class TrackKind { CLICKS, DRUM_LOOP };

struct TrackSpec {
    TrackKind kind = TrackKind::CLICKS;
    double bpm = 120.0;
    double seconds = 20.0;
    int rate = 48000;          // frames per second
    double swing = 0.0;        // off-beat eighths come late by this fraction of an eighth (0..0.5)
    double noise_rms = 0.0;    // white noise under everything
    double intro_sec = 0.0;    // a quiet intro: hits at intro_gain for this long
    double intro_gain = 0.05;  // relative: times gain
    double gain = 1.0;         // level of the hits
    std::uint32_t seed = 1;
};

struct GeneratedTrack {
    std::vector<float> mono;
    std::vector<double> onsets_sec;  // distinct hit times, seconds, ascending
};

GeneratedTrack generate_track(const TrackSpec& spec);

// Single hits, starting at their first sample. amp is the peak amplitude.
std::vector<float> kick_hit(int rate, float amp);           // 120 -> 50 Hz sweep, 0.3 s
std::vector<float> hat_hit(int rate, float amp, std::uint32_t seed);  // noise around 8 kHz, 80 ms
std::vector<float> snare_hit(int rate, float amp, std::uint32_t seed);
std::vector<float> click_hit(int rate, float amp);          // 1.5 kHz blip, 20 ms
std::vector<float> sine_wave(double hz, double amp, double seconds, int rate);
std::vector<float> white_noise(double rms, double seconds, int rate, std::uint32_t seed);

// Adds src into dst from sample `at` (cut at dst's end).
void mix_into(std::vector<float>& dst, const std::vector<float>& src, long long at, float gain = 1.0f);

}  // namespace vxr

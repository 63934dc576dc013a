#pragma once
// A kick pattern as SDL's disk audio driver feeds it to the capture device: raw 32-bit float stereo
// frames at 48 kHz (the format CaptureBus opens the device with), a lead of silence, then one kick per
// beat at a known tempo. Point SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILEIN at the file before the
// microphone starts. For the app tests and the modulation benchmark.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/pcm_generator.h"

namespace vxr::test {

inline constexpr int KICK_INPUT_RATE = 48000;

// The kicks' first frames in the file; empty when it could not be written.
inline std::vector<long long> write_kick_input(const std::string& path, double bpm, int kicks, double lead_sec,
                                               double tail_sec = 1.0) {
    const double beat = 60.0 / bpm;
    const long long frames = static_cast<long long>((lead_sec + kicks * beat + tail_sec) * KICK_INPUT_RATE);
    std::vector<float> mono(static_cast<std::size_t>(frames), 0.0f);
    const std::vector<float> kick = kick_hit(KICK_INPUT_RATE, 0.8f);
    std::vector<long long> at;
    for (int k = 0; k < kicks; ++k) {
        at.push_back(static_cast<long long>((lead_sec + k * beat) * KICK_INPUT_RATE));
        mix_into(mono, kick, at.back());
    }
    std::vector<float> lr(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) lr[2 * i] = lr[2 * i + 1] = mono[i];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    const bool ok = std::fwrite(lr.data(), sizeof(float), lr.size(), f) == lr.size();
    return std::fclose(f) == 0 && ok ? at : std::vector<long long>{};
}

}  // namespace vxr::test

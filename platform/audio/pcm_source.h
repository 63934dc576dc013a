#pragma once
// PcmSource: a producer for a CaptureBus when no microphone is used: tests, benchmarks and tools pump
// frames from a WAV file, a sample array or a generator into the bus, as fast as they like.
// Does: mono becomes L = R; more than two channels keep the first two. Does not: resample or pace itself
// in real time (the caller decides how many frames make a frame of the frame loop).
//
//   PcmSource src;  std::string why;
//   if (!PcmSource::from_wav("loop.wav", src, why)) ...;
//   while (!src.at_end()) { src.pump(bus, src.rate() / 60); step the frame; }
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxr {

class CaptureBus;

class PcmSource {
public:
    // Fills `frames` interleaved stereo frames; the frame position since the start is given.
    using Generator = std::function<void(float* interleaved_lr, int frames, std::int64_t position)>;

    PcmSource() = default;
    static bool from_wav(const std::string& path, PcmSource& out, std::string& reason);
    static PcmSource from_stereo(std::vector<float> interleaved_lr, int rate);
    static PcmSource from_mono(const std::vector<float>& mono, int rate);
    static PcmSource from_generator(int rate, Generator generator);  // never ends

    int rate() const { return _rate; }
    std::int64_t position() const { return _position; }   // frames handed out so far
    std::int64_t frames_total() const;                      // -1 for a generator
    bool at_end() const;

    // Hands up to `frames` frames to the bus (fewer at the end); returns how many.
    int pump(CaptureBus& bus, int frames);
    // The same into an interleaved buffer instead of a bus.
    int read(int frames, std::vector<float>& out);

private:
    int _rate = 0;
    std::vector<float> _lr;  // interleaved stereo, unless a generator is used
    Generator _generator;
    std::int64_t _position = 0;
    std::vector<float> _scratch;
};

}  // namespace vxr

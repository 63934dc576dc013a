#pragma once
// WAV files for tests, benchmarks and tools: read RIFF/WAVE PCM (8, 16, 24, 32-bit integer) and IEEE
// float (32, 64-bit) with any channel count into floats; write 16-bit PCM or 32-bit float.
// Does not: compressed formats, RF64, resampling. Errors come back as a reason text, never thrown.
#include <string>
#include <vector>

namespace vxr {

struct WavData {
    int rate = 0;       // frames per second
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1
    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
};

// False with a reason ("not a WAV file", "unsupported format 85", ...) when the file cannot be used.
bool read_wav(const std::string& path, WavData& out, std::string& reason);
bool write_wav(const std::string& path, const WavData& wav, bool float32, std::string& reason);

}  // namespace vxr

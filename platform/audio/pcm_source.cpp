/*
 * Feeds interleaved stereo frames from memory or from a callback to a bus or a buffer. The
 * factories turn their input into one stereo layout, so read needs just two paths, a copy or a
 * generator call. read alone advances the position, and pump goes through it.
 */
#include "platform/audio/pcm_source.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/capture_bus.h"
#include "platform/audio/wav_file.h"

namespace vxr {

// On failure out is left untouched; on success it is replaced whole, position included.
bool PcmSource::from_wav(const std::string& path, PcmSource& out, std::string& reason) {
    WavData wav;
    if (!read_wav(path, wav, reason)) return false;
    const long long frames = wav.frames();
    std::vector<float> lr(static_cast<std::size_t>(frames) * 2);
    for (long long i = 0; i < frames; ++i) {
        const float* f = &wav.samples[static_cast<std::size_t>(i * wav.channels)];
        lr[2 * i] = f[0];
        lr[2 * i + 1] = wav.channels > 1 ? f[1] : f[0];
    }
    out = from_stereo(std::move(lr), wav.rate);
    return true;
}

PcmSource PcmSource::from_stereo(std::vector<float> interleaved_lr, int rate) {
    PcmSource s;
    s._rate = rate;
    s._lr = std::move(interleaved_lr);
    // Drops a dangling last sample, 7 becoming 6, so that the buffer holds whole frames.
    s._lr.resize(s._lr.size() / 2 * 2);
    return s;
}

PcmSource PcmSource::from_mono(const std::vector<float>& mono, int rate) {
    std::vector<float> lr(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) lr[2 * i] = lr[2 * i + 1] = mono[i];
    return from_stereo(std::move(lr), rate);
}

// An empty Generator leaves a source with no samples, which is at its end at once.
PcmSource PcmSource::from_generator(int rate, Generator generator) {
    PcmSource s;
    s._rate = rate;
    s._generator = std::move(generator);
    return s;
}

std::int64_t PcmSource::frames_total() const {
    return _generator ? -1 : static_cast<std::int64_t>(_lr.size() / 2);
}

bool PcmSource::at_end() const { return !_generator && _position >= frames_total(); }

int PcmSource::read(int frames, std::vector<float>& out) {
    if (frames <= 0) {
        out.clear();
        return 0;
    }
    int n = frames;
    if (!_generator) n = static_cast<int>(std::min<std::int64_t>(frames, frames_total() - _position));
    n = std::max(n, 0);
    out.resize(static_cast<std::size_t>(n) * 2);
    // Returning here keeps the copy below from indexing past the last frame.
    if (n == 0) return 0;
    if (_generator) {
        _generator(out.data(), n, _position);
    } else {
        std::memcpy(out.data(), &_lr[static_cast<std::size_t>(_position) * 2], sizeof(float) * 2 * n);
    }
    _position += n;
    return n;
}

// A frame count of zero or less moves nothing, so a loop waiting for at_end needs a positive one.
int PcmSource::pump(CaptureBus& bus, int frames) {
    const int n = read(frames, _scratch);
    if (n > 0) bus.feed(_scratch.data(), n);
    return n;
}

}  // namespace vxr

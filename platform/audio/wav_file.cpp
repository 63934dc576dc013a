/*
 * Decodes RIFF/WAVE files into float samples and writes floats back as 16-bit PCM or 32-bit float.
 * Reading loads the whole file, walks its chunks to find the format and the samples, checks them,
 * and then converts sample by sample. Writing builds the complete file in a string before opening
 * the target. The small helpers assemble and split little-endian numbers byte by byte, so the
 * host's byte order does not matter.
 */
#include "platform/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vxr {
namespace {

// The top byte is widened to unsigned before the shift, since as an int it could run into the sign
// bit.
std::uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

// out is changed only after all checks have passed, so a failed read leaves it as it was.
bool read_wav(const std::string& path, WavData& out, std::string& reason) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        reason = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        reason = "not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t data_len = 0;
    // Each chunk is a 4-byte tag, a 4-byte length and a body. Decoding waits until the walk is
    // over, so fmt and data may come in either order, and unknown chunks are skipped.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t len = u32(&b[at + 4]);
        const std::size_t body = at + 8;
        const std::size_t avail = std::min<std::size_t>(len, b.size() - body);
        // A fmt chunk with fewer than 16 bytes present is ignored, which leaves format at 0 and
        // ends in the error below.
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && avail >= 16) {
            format = u16(&b[body]);
            channels = u16(&b[body + 2]);
            rate = u32(&b[body + 4]);
            bits = u16(&b[body + 14]);
            if (format == 0xFFFE && avail >= 26) format = u16(&b[body + 24]);  // extensible: sub-format
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            data = &b[body];
            data_len = avail;  // a truncated file keeps what it holds
        }
        // Chunks are padded to even length: a body of 5 bytes is followed by one pad byte, so the
        // next header starts 6 bytes on.
        at = body + len + (len & 1);
        if (len > b.size()) break;
    }
    if (format == 0 || data == nullptr) {
        reason = "no fmt or data chunk";
        return false;
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && (bits == 32 || bits == 64);
    if (!pcm && !flt) {
        reason = "unsupported format " + std::to_string(format) + "/" + std::to_string(bits) + " bit";
        return false;
    }
    if (channels < 1 || channels > 64 || rate < 1 || rate > 1'000'000) {
        reason = "bad channel count or rate";
        return false;
    }
    const int bytes = bits / 8;
    // Rounds down to whole frames. For 16-bit stereo, 1003 bytes give 501 samples, of which 500
    // are kept as 250 frames.
    const std::size_t n = data_len / bytes / channels * channels;
    out.rate = static_cast<int>(rate);
    out.channels = channels;
    out.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* p = data + i * bytes;
        float v = 0.0f;
        if (flt && bits == 32) {
            std::uint32_t u = u32(p);
            std::memcpy(&v, &u, 4);
        } else if (flt) {
            std::uint64_t u = u32(p) | (std::uint64_t(u32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            v = static_cast<float>(d);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, unlike the wider signed ones.
            v = (p[0] - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<std::int16_t>(u16(p)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go into the top of the word so that the sign lands in bit 31;
            // dividing by 256 brings the value back down exactly. FF FF FF becomes -256, then -1.
            std::int32_t s = (p[0] << 8) | (p[1] << 16) | (std::int32_t(p[2]) << 24);
            v = static_cast<float>(s / 256) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<std::int32_t>(u32(p)) / 2147483648.0);
        }
        // NaN and infinity in a float file become silence, so they cannot spread through later
        // sums.
        out.samples[i] = std::isfinite(v) ? v : 0.0f;
    }
    return true;
}

bool write_wav(const std::string& path, const WavData& wav, bool float32, std::string& reason) {
    if (wav.channels < 1 || wav.rate < 1) {
        reason = "bad channel count or rate";
        return false;
    }
    const int bytes = float32 ? 4 : 2;
    const std::uint32_t data_len = static_cast<std::uint32_t>(wav.samples.size() * bytes);
    std::string s;
    s.reserve(44 + data_len);
    s += "RIFF";
    // The RIFF size leaves out its own tag and length field: the 44 header bytes less 8, plus the
    // samples.
    put32(s, 36 + data_len);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, float32 ? 3 : 1);
    put16(s, static_cast<std::uint16_t>(wav.channels));
    put32(s, static_cast<std::uint32_t>(wav.rate));
    // Bytes per second, then bytes per frame: 48000 Hz 16-bit stereo gives 192000 and 4.
    put32(s, static_cast<std::uint32_t>(wav.rate * wav.channels * bytes));
    put16(s, static_cast<std::uint16_t>(wav.channels * bytes));
    put16(s, static_cast<std::uint16_t>(bytes * 8));
    s += "data";
    put32(s, data_len);
    for (float v : wav.samples) {
        if (float32) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            put32(s, u);
        } else {
            // Non-finite values are replaced first because clamp lets NaN through and lround has
            // no defined result for it. Full scale maps to 32767 in both directions, so 1.0 reads
            // back as 32767 / 32768. The float branch stores values unchanged.
            const float c = std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f);
            put16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
        }
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!f) {
        reason = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace vxr

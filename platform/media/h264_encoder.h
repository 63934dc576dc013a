#pragma once
// H264Encoder: RGBA or RGB frames in, H.264 access units (Annex-B, with SPS/PPS before every IDR so a
// receiver can join at any key frame) out, through libavcodec's libx264 tuned for zero latency
// (no B-frames, no look-ahead). Does: colour conversion and scaling to the configured size, forced key
// frames, timing of conversion and encoding. Does not: sockets or containers. One thread at a time.
//
//   H264Encoder enc;  enc.open({1280, 720, 60.0, 4000000});
//   std::vector<H264Packet> out;  enc.encode(rgba, w, h, 4, out);
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vxr {

struct H264EncoderConfig {
    int width = 1280;  // px
    int height = 720;  // px
    double fps = 30.0;
    int bitrate_bps = 4000000;
    std::string preset = "ultrafast";
};

struct H264Packet {
    std::vector<std::uint8_t> bytes;  // one access unit, Annex-B
    std::int64_t pts = 0;             // in 1/90000 s
    bool key = false;
};

class H264Encoder {
public:
    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    bool open(const H264EncoderConfig& config);  // false (logged) when libx264 is missing or refuses
    void close();
    bool is_open() const { return _ctx != nullptr; }
    const H264EncoderConfig& config() const { return _config; }

    // Encodes one frame of `channels` (3 = RGB, 4 = RGBA) bytes per pixel, rows top first, no padding,
    // scaled to the configured size. Appends the packets that came out. False on a bad frame or an
    // encoder error.
    bool encode(const std::uint8_t* pixels, int width, int height, int channels, std::vector<H264Packet>& out);
    void force_key_frame() { _force_key = true; }

    double last_convert_ms() const { return _convert_ms; }
    double last_encode_ms() const { return _encode_ms; }

private:
    H264EncoderConfig _config;
    AVCodecContext* _ctx = nullptr;
    AVFrame* _frame = nullptr;
    AVFrame* _src = nullptr;  // the caller's pixels copied into padded rows: the scaler reads past a row's end
    AVPacket* _pkt = nullptr;
    SwsContext* _sws = nullptr;
    std::int64_t _next_pts = 0;
    bool _force_key = true;
    double _convert_ms = 0, _encode_ms = 0;
};

}  // namespace vxr

/*
 * Scales each caller frame to the configured size in YUV 4:2:0, hands it to libx264 and collects
 * the packets as byte copies the caller owns. encode() works only after a successful open(); it
 * builds the scaler and the padded source frame on first use, and again when the caller's size or
 * channel count changes. Time stamps are a running sum of frame periods, not clock readings, so
 * they follow the configured rate however irregularly frames arrive.
 */
#include "platform/media/h264_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>

#include "platform/os/log.h"

namespace vxr {
namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

H264Encoder::~H264Encoder() { close(); }

// Safe to repeat: the libav free calls null the pointers they are given, but sws_freeContext takes
// a plain pointer, so _sws is cleared by hand.
void H264Encoder::close() {
    if (_ctx) avcodec_free_context(&_ctx);
    if (_frame) av_frame_free(&_frame);
    if (_src) av_frame_free(&_src);
    if (_pkt) av_packet_free(&_pkt);
    if (_sws) sws_freeContext(_sws);
    _sws = nullptr;
    _next_pts = 0;
}

bool H264Encoder::open(const H264EncoderConfig& config) {
    // An encoder already open is closed first, so a refused config leaves none open.
    close();
    // Even sizes: 4:2:0 chroma needs them.
    if (config.width < 16 || config.height < 16 || config.width > 4096 || config.height > 4096 ||
        (config.width & 1) || (config.height & 1) || !std::isfinite(config.fps) || config.fps <= 0) {
        log_line("h264", "encoder refused size %dx%d at %.2f fps", config.width, config.height, config.fps);
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        log_line("h264", "libx264 encoder is not available");
        return false;
    }
    _config = config;
    _ctx = avcodec_alloc_context3(codec);
    // The rounded rate never falls to 0: 29.97 gives 30 and 0.4 gives 1.
    int fps = std::max(1, static_cast<int>(std::lround(config.fps)));
    _ctx->width = config.width;
    _ctx->height = config.height;
    _ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    _ctx->time_base = AVRational{1, 90000};
    _ctx->framerate = AVRational{fps, 1};
    _ctx->bit_rate = config.bitrate_bps;
    _ctx->rc_max_rate = config.bitrate_bps;
    _ctx->rc_buffer_size = config.bitrate_bps;  // about one second
    // A key frame comes at least every fps frames, about one second.
    _ctx->gop_size = fps;
    _ctx->max_b_frames = 0;
    _ctx->thread_count = 4;  // zero latency makes these slice threads: one picture split, no frame of delay
    // The private options are read when the codec opens, so they must be set before avcodec_open2.
    av_opt_set(_ctx->priv_data, "preset", config.preset.c_str(), 0);
    av_opt_set(_ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(_ctx->priv_data, "x264-params", "repeat-headers=1", 0);
    int rc = avcodec_open2(_ctx, codec, nullptr);
    if (rc < 0) {
        char err[128];
        av_strerror(rc, err, sizeof err);
        log_line("h264", "could not open libx264: %s", err);
        // Nulls _ctx, so is_open() answers false and encode() refuses frames.
        avcodec_free_context(&_ctx);
        return false;
    }
    _frame = av_frame_alloc();
    _frame->format = AV_PIX_FMT_YUV420P;
    _frame->width = config.width;
    _frame->height = config.height;
    av_frame_get_buffer(_frame, 0);
    _pkt = av_packet_alloc();
    _force_key = true;
    return true;
}

bool H264Encoder::encode(const std::uint8_t* pixels, int width, int height, int channels,
                         std::vector<H264Packet>& out) {
    if (!_ctx || !pixels || width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
        (channels != 3 && channels != 4))
        return false;
    auto t0 = std::chrono::steady_clock::now();
    AVPixelFormat src_fmt = channels == 4 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    _sws = sws_getCachedContext(_sws, width, height, src_fmt, _config.width, _config.height, AV_PIX_FMT_YUV420P,
                                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (!_sws || av_frame_make_writable(_frame) < 0) return false;
    // The scaler's vector code reads a little past the end of a row; a tightly packed caller buffer
    // could end at a page edge, so the rows go through a padded frame of our own first.
    if (!_src || _src->width != width || _src->height != height || _src->format != src_fmt) {
        if (_src) av_frame_free(&_src);
        _src = av_frame_alloc();
        _src->format = src_fmt;
        _src->width = width;
        _src->height = height;
        if (av_frame_get_buffer(_src, 64) < 0) {
            av_frame_free(&_src);
            return false;
        }
    }
    // The two row lengths differ: the caller's rows are exactly width * channels bytes apart,
    // those of _src are linesize[0] apart.
    av_image_copy_plane(_src->data[0], _src->linesize[0], pixels, width * channels, width * channels, height);
    sws_scale(_sws, _src->data, _src->linesize, 0, height, _frame->data, _frame->linesize);
    _convert_ms = ms_since(t0);

    auto t1 = std::chrono::steady_clock::now();
    _frame->pts = _next_pts;
    // The period is rounded to whole 1/90000 s ticks: 3000 at 30 fps, 3003 at 29.97.
    _next_pts += static_cast<std::int64_t>(std::llround(90000.0 / _config.fps));
    // NONE leaves the choice of picture type to the encoder; a forced key frame covers one frame,
    // then the flag drops.
    _frame->pict_type = _force_key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    _frame->key_frame = _force_key ? 1 : 0;
    _force_key = false;
    if (avcodec_send_frame(_ctx, _frame) < 0) return false;
    // Taking packets until EAGAIN leaves the encoder ready for the next frame.
    for (;;) {
        int rc = avcodec_receive_packet(_ctx, _pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) return false;
        H264Packet p;
        // The bytes are copied because the unref below lets go of the packet's buffer.
        p.bytes.assign(_pkt->data, _pkt->data + _pkt->size);
        p.pts = _pkt->pts;
        p.key = (_pkt->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(p));
        av_packet_unref(_pkt);
    }
    _encode_ms = ms_since(t1);
    return true;
}

}  // namespace vxr

/*
 * Wraps a libavformat input, a decoder and a swscale context behind a pull interface. open()
 * builds a new State, picks the video stream and opens its decoder; next() moves packets from the
 * demuxer into the decoder until a picture lies in State::frame; convert() turns that frame into a
 * CameraFrame with its own buffers. The order is therefore open, next, convert, and rewind() lets
 * next() start over on the same input. The caller's quit flag reaches libavformat through a
 * callback.
 */
#include "platform/camera/camera_reader.h"

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vxr {

namespace {

std::string av_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Pictures larger than this are refused rather than allocated.
constexpr int MAX_SIDE = 8192;

// libavformat polls this during blocking work, with the opaque pointer set in open(). A result of
// 1 aborts the work with AVERROR_EXIT; a null flag never interrupts.
int interrupt_cb(void* opaque) {
    auto* quit = static_cast<std::atomic<bool>*>(opaque);
    return quit && quit->load() ? 1 : 0;
}

}  // namespace

struct CameraReader::State {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    bool draining = false;

    // The free calls accept null pointers, so a State left half filled by a failed open() is
    // destroyed the same way as a complete one.
    ~State() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
    }
};

CameraReader::CameraReader() : _s(std::make_unique<State>()) {}
CameraReader::~CameraReader() = default;

std::string CameraReader::open(const std::string& url, const std::string& input_format,
                               const std::map<std::string, std::string>& options, std::atomic<bool>* quit) {
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
    // A new State drops the previous input, decoder and position, so open() can be called again on
    // a used reader.
    _s = std::make_unique<State>();

    const AVInputFormat* in = nullptr;
    if (!input_format.empty()) {
        in = av_find_input_format(input_format.c_str());
        if (!in) return "no " + input_format + " support in this build";
    }
    // Allocated by hand so that the interrupt callback is in place before avformat_open_input,
    // which can already block.
    _s->fmt = avformat_alloc_context();
    _s->fmt->interrupt_callback.callback = interrupt_cb;
    _s->fmt->interrupt_callback.opaque = quit;
    AVDictionary* opts = nullptr;
    for (const auto& [k, v] : options) av_dict_set(&opts, k.c_str(), v.c_str(), 0);
    if (input_format.empty()) av_dict_set(&opts, "protocol_whitelist", "file", 0);
    int err = avformat_open_input(&_s->fmt, url.c_str(), in, &opts);
    // Options that were not recognised stay in the dictionary, so it needs freeing on success and
    // failure alike.
    av_dict_free(&opts);
    if (err < 0) {
        _s->fmt = nullptr;  // freed by avformat_open_input on failure
        return "cannot open " + url + ": " + av_text(err);
    }
    if ((err = avformat_find_stream_info(_s->fmt, nullptr)) < 0) return "no stream info in " + url + ": " + av_text(err);
    const AVCodec* dec = nullptr;
    _s->stream = av_find_best_stream(_s->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    if (_s->stream < 0 || !dec) return "no video in " + url;
    const AVCodecParameters* par = _s->fmt->streams[_s->stream]->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > MAX_SIDE || par->height > MAX_SIDE)
        return "picture size " + std::to_string(par->width) + "x" + std::to_string(par->height) + " refused";
    _s->codec = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(_s->codec, par);
    // Frame threading would hold back several pictures before the first came out; one thread
    // avoids that delay.
    _s->codec->thread_count = 1;
    if ((err = avcodec_open2(_s->codec, dec, nullptr)) < 0) return "cannot decode " + url + ": " + av_text(err);
    _s->frame = av_frame_alloc();
    _s->packet = av_packet_alloc();
    return "";
}

int CameraReader::width() const { return _s->codec ? _s->codec->width : 0; }
int CameraReader::height() const { return _s->codec ? _s->codec->height : 0; }

double CameraReader::fps() const {
    if (!_s->fmt || _s->stream < 0) return 0.0;
    const AVRational r = _s->fmt->streams[_s->stream]->avg_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

std::string CameraReader::pixel_format() const {
    if (!_s->codec) return "";
    const char* n = av_get_pix_fmt_name(_s->codec->pix_fmt);
    return n ? n : "";
}

// Asks the decoder first and reads a packet only when it reports EAGAIN, because one packet may
// yield no picture or several. The picture stays in State::frame until the next call overwrites
// it.
bool CameraReader::next(std::string& reason) {
    reason.clear();
    if (!_s->codec) {
        reason = "not open";
        return false;
    }
    while (true) {
        int err = avcodec_receive_frame(_s->codec, _s->frame);
        if (err == 0) return true;
        if (err == AVERROR_EOF) return false;
        if (err != AVERROR(EAGAIN)) {
            reason = "decode: " + av_text(err);
            return false;
        }
        if (_s->draining) return false;
        err = av_read_frame(_s->fmt, _s->packet);
        if (err == AVERROR_EOF) {
            // A null packet tells the decoder that the input is over. Pictures it still holds come
            // out of the following receive calls, and then AVERROR_EOF ends the loop.
            _s->draining = true;
            avcodec_send_packet(_s->codec, nullptr);
            continue;
        }
        if (err < 0) {
            // AVERROR_EXIT comes from the interrupt callback. The reason is then as empty as at
            // the end of the stream, so callers check their own quit flag to tell the two apart.
            reason = err == AVERROR_EXIT ? "" : "read: " + av_text(err);
            return false;
        }
        if (_s->packet->stream_index == _s->stream) {
            err = avcodec_send_packet(_s->codec, _s->packet);
            // A damaged packet is dropped and reading goes on, so one bad picture does not end the
            // stream.
            if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) {
                av_packet_unref(_s->packet);
                reason = "decode: " + av_text(err);
                return false;
            }
        }
        av_packet_unref(_s->packet);
    }
}

bool CameraReader::rewind() {
    if (!_s->fmt) return false;
    if (av_seek_frame(_s->fmt, _s->stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(_s->fmt, -1, INT64_MIN, 0, 0, 0) < 0)
        return false;
    // The decoder still holds pictures from before the seek and, once drained, takes no new
    // packets until it is flushed.
    avcodec_flush_buffers(_s->codec);
    _s->draining = false;
    return true;
}

CameraFramePtr CameraReader::convert(CameraPixels pixels, std::int64_t seq, std::int64_t time_usec) {
    const AVFrame* f = _s->frame;
    if (!f || f->width <= 0 || f->height <= 0 || f->width > MAX_SIDE || f->height > MAX_SIDE) return nullptr;
    auto out = std::make_shared<CameraFrame>();
    out->seq = seq;
    out->time_usec = time_usec;
    out->pixels = pixels;
    // The chroma plane is at half size, so YCbCr pictures keep even sides.
    const int w = pixels == CameraPixels::YCBCR ? f->width & ~1 : f->width;
    // A 641x481 picture becomes 640x480, with 307200 luma bytes and 320 * 240 * 2 = 153600 chroma
    // bytes. A side of 1 becomes 0 and is refused below.
    const int h = pixels == CameraPixels::YCBCR ? f->height & ~1 : f->height;
    if (w <= 0 || h <= 0) return nullptr;
    out->width = w;
    out->height = h;
    const AVPixelFormat dst = pixels == CameraPixels::RGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_NV12;
    // The context is reused while sizes and formats stay the same and rebuilt when they change, so
    // a stream may change its picture size midway.
    _s->sws = sws_getCachedContext(_s->sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h, dst,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_s->sws) return nullptr;
    uint8_t* planes[4] = {nullptr};
    int strides[4] = {0};
    if (pixels == CameraPixels::RGBA) {
        out->rgba.width = w;
        out->rgba.height = h;
        out->rgba.rgba.resize(static_cast<size_t>(w) * h * 4);
        planes[0] = out->rgba.rgba.data();
        strides[0] = w * 4;
    } else {
        out->luma.resize(static_cast<size_t>(w) * h);
        out->cbcr.resize(static_cast<size_t>(w / 2) * (h / 2) * 2);
        planes[0] = out->luma.data();
        strides[0] = w;
        planes[1] = out->cbcr.data();
        // NV12 interleaves Cb and Cr in one plane, so a chroma row has w / 2 pairs of two bytes.
        strides[1] = (w / 2) * 2;
    }
    if (sws_scale(_s->sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return nullptr;
    return out;
}

}  // namespace vxr

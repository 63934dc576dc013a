/*
 * Shows decoded video frames as textures, timed by a clock. The draw side drives it:
 * picture_unchanged and draw both run _update, which turns the clock into a timeline position,
 * takes the due frame from the decoder and uploads it. The position is an anchor, a timeline
 * second paired with a clock reading, and it is set again on the first frame, pause, resume, speed
 * change and stall. The decoder's answers arrive through the main queue and are dropped when their
 * token is no longer the current one.
 */
#include "platform/media/video_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/gfx/gl.h"
#include "platform/gfx/material.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Tokens are unique across players, so one can never be mistaken for another's.
std::atomic<std::uint64_t> g_next_token{0};

// Uploads one plane of `w` x `h` texels whose rows are `stride` bytes apart.
void upload_plane(const std::shared_ptr<Texture>& tex, int w, int h, TextureFormat format, const std::uint8_t* data,
                  int stride) {
    const int bpp = texture_format_bytes(format);
    if (!tex->valid() || tex->width() != w || tex->height() != h || tex->format() != format) {
        if (!tex->allocate(w, h, format)) return;
    }
    // GL counts the row length in texels, not bytes: an RG8 plane with a 1984-byte stride passes
    // 992. A stride that is no whole number of texels, or is negative (rows stored bottom up),
    // takes the repacking path below.
    if (stride > 0 && stride % bpp == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / bpp);
        tex->update(0, 0, w, h, data);
        // The row length is context state; left set, it would skew later uploads of tightly packed
        // data.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(w) * h * bpp);  // odd strides: repack
    for (int y = 0; y < h; ++y)
        std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(w) * bpp,
                    packed.data() + static_cast<std::size_t>(y) * w * bpp);
    tex->update(0, 0, w, h, packed.data());
}

}  // namespace

VideoPlayer::VideoPlayer(MainQueue& queue, const Clock& clock, VideoPlayerOptions options)
    : _queue(queue),
      _clock(clock),
      _options(std::move(options)),
      _tex_y(std::make_shared<Texture>()),
      _tex_u(std::make_shared<Texture>()),
      _tex_v(std::make_shared<Texture>()),
      _tex_rgba(std::make_shared<Texture>()) {
    VideoDecoder::Callbacks cb;
    auto alive = _alive.token();
    // Runs on the worker thread, so it copies its arguments into the posted closure and leaves the
    // player's state to the main thread.
    cb.loaded = [this, alive](std::uint64_t token, const StreamInfo& info) {
        _queue.post(alive, [this, token, info] { _on_loaded(token, info); });
    };
    cb.failed = [this, alive](std::uint64_t token, const std::string& reason) {
        _queue.post(alive, [this, token, reason] { _on_failed(token, reason); });
    };
    _decoder = std::make_unique<VideoDecoder>(_options.name, _options.limits, _options.decode_threads, std::move(cb));
    _decoder->set_loop(_loop);
}

VideoPlayer::~VideoPlayer() {
    // The target's draw closures capture this player, so they have to go before it does.
    if (_placed) _placed->set_draw(nullptr);
    _decoder.reset();  // joins the worker before the callbacks' target goes
}

VideoPlayer::Token VideoPlayer::open(const std::string& path) {
    // The increment comes first, so real tokens start at 1 and 0 can mean that nothing was opened.
    // The shown picture is not reset here: draw keeps showing the old file's last frame until the
    // new file's first one is uploaded.
    _token = ++g_next_token;
    _path = path;
    _loaded = false;
    _failed = false;
    _playing = false;
    _first_shown = false;
    _anchored = false;
    _anchor_pos = 0.0;
    _frames_shown = 0;
    _info = StreamInfo{};
    _decoder->open(_token, path);
    return _token;
}

void VideoPlayer::close() {
    _token = ++g_next_token;  // answers still on their way for the old file become stale
    _path.clear();
    _loaded = _failed = _playing = _first_shown = _anchored = false;
    _info = StreamInfo{};
    _decoder->close();
}

void VideoPlayer::play() {
    // A repeated call must not reach the reset below: dropping the anchor would throw away the
    // time played since it was set.
    if (_playing) return;
    _playing = true;
    _anchored = false;  // the clock starts at the next draw
}

void VideoPlayer::pause() {
    if (!_playing) return;
    // Must come before _playing is cleared, since _position then returns the old anchor and the
    // time played since would be lost.
    _anchor_pos = _position(_clock.now_usec());
    _playing = false;
    _anchored = false;
}

void VideoPlayer::set_loop(bool loop) {
    _loop = loop;
    _decoder->set_loop(loop);
}

void VideoPlayer::set_speed(double speed) {
    // NaN would pass through clamp unchanged and then spoil every position computed from it.
    if (!std::isfinite(speed)) return;
    speed = std::clamp(speed, MIN_SPEED, MAX_SPEED);
    if (speed == _speed) return;
    // Banks the time played so far at the old speed. Without this the new speed would apply
    // backwards: anchored at 10 s and 4 s later doubled from 1, the position would jump from 14 to
    // 18.
    if (_playing && _anchored) {
        const std::int64_t now = _clock.now_usec();
        _anchor_pos = _position(now);
        _anchor_usec = now;
    }
    _speed = speed;
}

double VideoPlayer::_position(std::int64_t now_usec) const {
    if (!_playing || !_anchored) return _anchor_pos;
    // Anchored at 2.0 s, 500000 microseconds later at speed 1.5, this gives 2.75.
    return _anchor_pos + static_cast<double>(now_usec - _anchor_usec) / 1e6 * _speed;
}

void VideoPlayer::_update(std::int64_t now) {
    if (_token == 0 || _failed) return;
    // Resuming after a pause: time starts to count at this update, not at play(). Before the first
    // frame there is no anchor, so loading time does not advance the video.
    if (_playing && !_anchored && _first_shown) {
        _anchored = true;
        _anchor_usec = now;
    }
    double pos = _position(now);
    std::unique_ptr<DecodedFrame> f = _decoder->take_due(_token, pos + DUE_SLACK_SEC, !_first_shown);
    if (f) {
        if (!_first_shown) {
            _first_shown = true;
            // The timeline starts at the frame's own time, whatever its pts, so the first picture
            // is neither early nor late.
            _anchor_pos = f->pts;
            if (_playing) {
                _anchored = true;
                _anchor_usec = now;
            }
        }
        _upload(*f);
    }
    // The decoder cannot keep up (a high speed, a busy machine, or a target that was not drawn for a
    // while): let the timeline wait at the newest decoded frame rather than run away from it.
    if (_playing && _anchored && !_decoder->finished(_token)) {
        // Read again because the anchor may have moved above. A finished decoder is left out of
        // this check, so after the last frame the position simply runs on.
        pos = _position(now);
        const double newest = std::max(_decoder->newest_pts(_token), _shown_pts);
        if (newest >= 0 && pos - newest > STALL_SEC) {
            _anchor_pos = newest;
            _anchor_usec = now;
        }
    }
}

void VideoPlayer::_upload(const DecodedFrame& f) {
    _layout = f.layout;
    _matrix = f.matrix;
    _full_range = f.full_range;
    if (f.layout == FrameLayout::RGBA) {
        upload_plane(_tex_rgba, f.width, f.height, TextureFormat::RGBA8, f.rgba.data(), f.width * 4);
    } else {
        const AVFrame* av = f.frame.get();
        int cw = 0, ch = 0;
        // For 4:2:0 at 1920x1080 the chroma planes are 960x540.
        chroma_size(f.layout, f.width, f.height, &cw, &ch);
        // 16-bit samples go up as two bytes a texel (low byte red, high byte green); the shader joins them.
        const TextureFormat plane = sample_bits(f.layout) > 8 ? TextureFormat::RG8 : TextureFormat::R8;
        upload_plane(_tex_y, f.width, f.height, plane, av->data[0], av->linesize[0]);
        if (f.layout == FrameLayout::NV12) {
            // U and V share one plane here, as the two channels of _tex_u; _tex_v is left as it
            // was.
            upload_plane(_tex_u, cw, ch, TextureFormat::RG8, av->data[1], av->linesize[1]);
        } else {
            upload_plane(_tex_u, cw, ch, plane, av->data[1], av->linesize[1]);
            upload_plane(_tex_v, cw, ch, plane, av->data[2], av->linesize[2]);
        }
    }
    _shown_token = f.token;
    _shown_index = f.index;
    _shown_pts = f.pts;
    ++_frames_shown;
    // Unlike _frames_shown, this is not reset by open(), so picture_unchanged can compare it
    // across files.
    ++_uploads;
}

void VideoPlayer::place_in(RenderTarget& target, Canvas& canvas, ShaderLibrary& shaders, FitMode fit) {
    // A player feeds one target at a time. The closures below hold the target, canvas and shaders
    // by reference, so these must outlive the placement.
    if (_placed && _placed != &target) _placed->set_draw(nullptr);
    _placed = &target;
    RenderTarget* t = &target;
    target.set_draw(
        [this, t, &canvas, &shaders, fit] {
            draw(canvas, shaders, Rect2{0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())}, fit);
        },
        [this] { return picture_unchanged(); });
}

bool VideoPlayer::picture_unchanged() {
    // Not a pure query: it advances the timeline and may upload a frame, which then makes the
    // answer false. It is also false until the first draw.
    _update(_clock.now_usec());
    return _drawn_uploads && *_drawn_uploads == _uploads;
}

void VideoPlayer::draw(Canvas& canvas, ShaderLibrary& shaders, Rect2 rect, FitMode fit, Color modulate) {
    _update(_clock.now_usec());
    // Taken after _update, so a frame uploaded just now counts as drawn, and before the early
    // return, so a player with no picture yet does not ask for redraws.
    _drawn_uploads = _uploads;
    if (_shown_token == 0) return;
    if (_layout == FrameLayout::RGBA) {
        canvas.draw_texture_rect(_tex_rgba, rect, fit, modulate);
        return;
    }
    // The shader is built for the layout: a branch on it would cost every pixel on a software renderer.
    if (!_material || _material_layout != _layout) {
        std::vector<std::string> defines;
        if (_layout == FrameLayout::NV12) defines.push_back("NV12");
        if (sample_bits(_layout) > 8) defines.push_back("BITS " + std::to_string(sample_bits(_layout)));
        _material = shaders.make_material(SHADER, defines);
        _material_layout = _layout;
    }
    const bool bt709 = _matrix == YuvMatrix::BT709;
    _material->set_uniform("tex_u", _tex_u);
    _material->set_uniform("tex_v", _tex_v);
    _material->set_uniform("full_range", _full_range);
    // Red and blue luma weights; green is the remainder, for BT.601 1 - 0.299 - 0.114 = 0.587.
    _material->set_uniform("kr", bt709 ? 0.2126f : 0.299f);
    _material->set_uniform("kb", bt709 ? 0.0722f : 0.114f);
    canvas.draw_texture_rect(_tex_y, rect, fit, modulate, _material.get());
}

bool VideoPlayer::decoded_to_now() {
    if (_token == 0) return true;
    // Uses the same slack and first-frame rule as _update, so both agree on which frame is due.
    return _decoder->caught_up(_token, _position(_clock.now_usec()) + DUE_SLACK_SEC, !_first_shown);
}

bool VideoPlayer::wait_decoded(int timeout_ms) {
    if (_token == 0) return true;
    // The position is worked out once, before waiting; it does not move on while the call blocks.
    return _decoder->wait_caught_up(_token, _position(_clock.now_usec()) + DUE_SLACK_SEC, !_first_shown,
                                    timeout_ms);
}

void VideoPlayer::_on_loaded(Token token, const StreamInfo& info) {
    if (token != _token) return;  // a newer open superseded it
    _loaded = true;
    _info = info;
    if (_options.verbose)
        log_line("video", "%s: %s %dx%d %s %s %.2f fps %d frames", _options.name.c_str(), _path.c_str(), info.width,
                 info.height, info.codec.c_str(), info.pixel_format.c_str(), info.fps, info.frame_count);
    // Runs before the signal, so listeners find the player already playing and can still pause it.
    if (_autoplay) play();
    loaded.emit(token);
}

void VideoPlayer::_on_failed(Token token, const std::string& reason) {
    if (token != _token) return;
    _loaded = false;
    _failed = true;
    // State is settled before the signal, so a listener may open another file from it without
    // having that undone here.
    _playing = false;
    log_line("video", "%s: cannot play %s: %s", _options.name.c_str(), _path.c_str(), reason.c_str());
    failed.emit(token, reason);
}

}  // namespace vxr

#pragma once
// VideoPlayer: plays one local video file into a rectangle of a render target, the way the deck, the
// regions and the thumbnail extractor use a video: open by path asynchronously, a loaded notification
// when the first frame can be shown, play, pause (the shown frame stays), loop, auto-play, playback speed
// 1..10, frame rate and frame count, drawn cover-cropped (or stretched, or contained).
// Does: decoding on a thread of its own (video_decode.h); on the main thread, at draw time only, it picks
// the frame due on the injected clock, uploads its planes (Y, U, V as R8 textures each at its own size
// for planar 4:2:0, 4:2:2 and 4:4:4; as RG8 byte pairs for 10-bit 4:2:0; or Y and interleaved UV for
// nv12) and draws them through shaders/yuv_to_rgb.glsl built for that layout, which converts with BT.601 or BT.709, limited or
// full range, as the stream says. Other pixel formats arrive converted to RGBA by the decoder. So a player
// whose target does not draw uploads nothing, and a paused one or one that is not drawn lets its thread
// sleep once its short queue is full. The target it is placed in keeps its picture between frames (a
// 30 fps clip in a 60 fps show draws every other frame).
// Supersede: every open returns a token; a newer open makes every answer of an older one stale, and a
// stale answer is never reported. `loaded(token)` / `failed(token, reason)` arrive on the main thread
// through the MainQueue (dropped when the player has gone). Audio is never opened; callers never seek.
// Playback time: the timeline runs from the first frame at speed x clock time while playing; the clock
// starts counting at the first draw after play(), so a swapped-in player shows its first frame first.
// When decoding falls more than STALL_SEC behind, the timeline waits for it instead of running away.
// Does not: own a render target, or decide when its target draws. Main thread only.
//
//   VideoPlayer player(queue, clock, {.name = "DecoderA"});
//   player.place_in(target, gfx.canvas(), gfx.shaders());   // draws full-size, cover-cropped
//   player.loaded.connect([&](VideoPlayer::Token t) { ... });
//   player.open("/clips/a.mp4");
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/gfx/geometry.h"
#include "platform/media/video_decode.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Material;
class RenderTarget;
class ShaderLibrary;
class Texture;

struct VideoPlayerOptions {
    std::string name = "video";  // names the player in log lines ("DecoderA")
    VideoLimits limits;          // frame-size caps
    int decode_threads = 2;      // threads of the codec, per player
    bool verbose = true;         // the diagnostic log line on every open, failure and loop
};

class VideoPlayer {
public:
    using Token = std::uint64_t;
    static constexpr double MIN_SPEED = 1.0;   // relative: playback rate
    static constexpr double MAX_SPEED = 10.0;  // relative: playback rate
    static constexpr double STALL_SEC = 0.25;
    static constexpr double DUE_SLACK_SEC = 0.002;  // a frame this close to its time counts as due
    static constexpr const char* SHADER = "yuv_to_rgb";

    VideoPlayer(MainQueue& queue, const Clock& clock, VideoPlayerOptions options = {});
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Opens a local file; the answer comes later as loaded or failed with the returned token. The
    // picture of the previous file stays on the textures until the new one's first frame is drawn.
    Token open(const std::string& path);
    void close();
    // The newest open has loaded and not failed since.
    bool is_open() const { return _loaded; }
    bool is_failed() const { return _failed; }
    Token token() const { return _token; }
    const std::string& path() const { return _path; }

    void play();
    void pause();  // the shown frame stays shown
    bool is_playing() const { return _playing; }
    void set_loop(bool loop);
    bool loop() const { return _loop; }
    void set_autoplay(bool on) { _autoplay = on; }  // play as soon as an open has loaded
    bool autoplay() const { return _autoplay; }
    void set_speed(double speed);  // clamped to MIN_SPEED..MAX_SPEED; non-finite ignored
    double speed() const { return _speed; }
    void set_verbose(bool on) { _options.verbose = on; }

    // Of the newest loaded open; 0 before it has loaded.
    double fps() const { return _info.fps; }
    int frame_count() const { return _info.frame_count; }
    int video_width() const { return _info.width; }
    int video_height() const { return _info.height; }

    // What the textures hold: the open it came from (0 = nothing yet), how many frames were decoded
    // before it since the open (its frame number unless frames were skipped), and its time on the
    // timeline (seconds from the open's first frame, rising across loops).
    Token shown_token() const { return _shown_token; }
    int shown_frame() const { return _shown_index; }
    double shown_time() const { return _shown_pts; }
    // How the shown frame was uploaded (RGBA: converted on the CPU).
    FrameLayout shown_layout() const { return _layout; }
    // Frames taken for drawing since the newest open, and those skipped as superseded.
    int frames_shown() const { return _frames_shown; }

    // Makes `target` draw this player over its whole area. The player must outlive the target's drawing
    // or be destroyed first (it then clears the target's draw).
    void place_in(RenderTarget& target, Canvas& canvas, ShaderLibrary& shaders, FitMode fit = FitMode::COVER);
    // Brings the due frame onto the textures (uploading it) and draws it into `rect`. Called from a
    // target's draw; draws nothing before the first frame.
    void draw(Canvas& canvas, ShaderLibrary& shaders, Rect2 rect, FitMode fit = FitMode::COVER,
              Color modulate = COLOR_WHITE);
    // For a player drawn in one place with the same rectangle, fit and modulate each time (a target's keep
    // check, render_target.h): brings the due frame onto the textures, then answers whether drawing now
    // would give the picture of the last draw. False before the first draw.
    bool picture_unchanged();

    // Tests and benchmarks: whether the frame due now (on the clock) is decoded, and a bounded wait for it.
    bool decoded_to_now();
    bool wait_decoded(int timeout_ms);

    Signal<Token> loaded;
    Signal<Token, std::string> failed;

private:
    double _position(std::int64_t now_usec) const;
    void _update(std::int64_t now_usec);
    void _upload(const DecodedFrame& f);
    void _on_loaded(Token token, const StreamInfo& info);
    void _on_failed(Token token, const std::string& reason);

    MainQueue& _queue;
    const Clock& _clock;
    VideoPlayerOptions _options;
    std::unique_ptr<VideoDecoder> _decoder;

    Token _token = 0;
    std::string _path;
    bool _loaded = false;
    bool _failed = false;
    bool _autoplay = true;
    bool _loop = true;
    bool _playing = false;
    double _speed = 1.0;
    StreamInfo _info;

    // Timeline: while playing, position = _anchor_pos + (now - _anchor_usec) * speed.
    bool _first_shown = false;  // the newest open's first frame is on the textures
    bool _anchored = false;     // _anchor_usec is set (at the first draw after play)
    double _anchor_pos = 0.0;
    std::int64_t _anchor_usec = 0;
    double _shown_pts = 0.0;

    Token _shown_token = 0;
    int _shown_index = -1;
    int _frames_shown = 0;
    std::uint64_t _uploads = 0;                  // frames ever brought onto the textures
    std::optional<std::uint64_t> _drawn_uploads;  // of them, at the last draw
    FrameLayout _layout = FrameLayout::YUV420P;
    YuvMatrix _matrix = YuvMatrix::BT601;
    bool _full_range = false;
    std::shared_ptr<Texture> _tex_y, _tex_u, _tex_v, _tex_rgba;
    std::shared_ptr<Material> _material;
    FrameLayout _material_layout = FrameLayout::YUV420P;  // the layout _material's shader was built for
    RenderTarget* _placed = nullptr;

    Lifetime _alive;
};

}  // namespace vxr

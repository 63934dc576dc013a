#include "ui/idle_clip_player.h"

namespace vxr {

namespace {
VideoPlayerOptions idle_options() {
    VideoPlayerOptions o;
    o.name = "IdleClip";
    o.decode_threads = 1;  // a background picture at 28 %: one codec thread is plenty
    return o;
}
}  // namespace

VideoIdleClip::VideoIdleClip(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders)
    : _player(queue, clock, idle_options()), _shaders(shaders) {
    _player.set_loop(true);
}

void VideoIdleClip::open(const std::string& path) {
    _player.set_autoplay(true);
    _player.open(path);
}

bool VideoIdleClip::is_open() const { return !_player.path().empty() && !_player.is_failed(); }

void VideoIdleClip::play() {
    // Auto-play again too, for a file whose open has not answered yet.
    _player.set_autoplay(true);
    if (_player.is_open()) _player.play();
}

void VideoIdleClip::pause() {
    // A pause before the open answered must not be undone by auto-play.
    _player.set_autoplay(false);
    _player.pause();
}

void VideoIdleClip::draw(Canvas& canvas, Rect2 rect, float alpha) {
    _player.draw(canvas, _shaders, rect, FitMode::COVER, COLOR_WHITE.with_alpha(alpha));
}

}  // namespace vxr

/*
 * Adapts the platform video player to the region clip interface: the player's own signals are
 * passed on as the interface's, and the factory captures its queue, clock and shader library by
 * reference, so those must still exist whenever it is called.
 */
#include "engine/region_clip_player.h"

namespace vxr {

RegionClipPlayer::RegionClipPlayer(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders,
                                   VideoPlayerOptions options)
    : _player(queue, clock, std::move(options)), _shaders(shaders) {
    _player.set_loop(true);
    _player.loaded.connect([this](VideoPlayer::Token t) {
        // A result whose token is no longer the player's present one is dropped.
        if (t == _player.token()) loaded.emit();
    });
    _player.failed.connect([this](VideoPlayer::Token t, std::string reason) {
        if (t == _player.token()) failed.emit(reason);
    });
}

void RegionClipPlayer::open(const std::string& path) { _player.open(path); }

RegionClipSourceFactory make_region_clip_factory(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders,
                                                 int decode_threads) {
    return [&queue, &clock, &shaders, decode_threads] {
        VideoPlayerOptions o;
        o.name = "RegionClip";
        o.decode_threads = decode_threads;
        o.verbose = false;
        return std::make_unique<RegionClipPlayer>(queue, clock, shaders, o);
    };
}

}  // namespace vxr

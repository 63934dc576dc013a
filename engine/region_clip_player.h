#pragma once
// RegionClipPlayer: a region's own clip on the platform video player: loops, audio off, plays when
// loaded while auto-play is on, drawn cover-cropped into the region's rectangle. make_region_clip_factory
// gives the factory the region compositor takes. Main thread only.
#include <memory>

#include "engine/region_clip_source.h"
#include "platform/media/video_player.h"

namespace vxr {

class ShaderLibrary;

class RegionClipPlayer final : public RegionClipSource {
public:
    RegionClipPlayer(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders, VideoPlayerOptions options);

    void open(const std::string& path) override;
    bool is_open() const override { return _player.is_open(); }
    void set_autoplay(bool on) override { _player.set_autoplay(on); }
    void play() override { _player.play(); }
    void pause() override { _player.pause(); }
    void draw_cover(Canvas& canvas, Rect2 rect) override { _player.draw(canvas, _shaders, rect, FitMode::COVER); }
    bool picture_unchanged() override { return _player.picture_unchanged(); }

    VideoPlayer& player() { return _player; }

private:
    VideoPlayer _player;
    ShaderLibrary& _shaders;
};

// Region decoders are smaller than the deck's (1280x720 pictures at most matter inside a region), so they
// get fewer codec threads each.
RegionClipSourceFactory make_region_clip_factory(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders,
                                                 int decode_threads = 1);

}  // namespace vxr

#pragma once
// IdleClipPlayer: the clip grid's empty-state video, a muted, looping picture drawn behind the empty-state
// buttons. The grid opens it once and then only plays and pauses it as the empty state shows and hides.
// VideoIdleClip plays it through the platform's VideoPlayer (audio is never opened, auto-play on load,
// looping, cover-cropped). Main thread only; draw from a target's draw.
//
//   VideoIdleClip idle(queue, clock, gfx.shaders());   // outlives the grid's drawing
//   grid->set_idle_player(&idle);
#include <memory>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/media/video_player.h"

namespace vxr {

class IdleClipPlayer {
public:
    virtual ~IdleClipPlayer() = default;
    virtual void open(const std::string& path) = 0;  // plays once loaded
    virtual bool is_open() const = 0;                // a file was opened and has not failed
    virtual void play() = 0;
    virtual void pause() = 0;
    // Draws the present frame cover-cropped into `rect` at `alpha`; nothing before the first frame.
    virtual void draw(Canvas& canvas, Rect2 rect, float alpha) = 0;
};

class VideoIdleClip : public IdleClipPlayer {
public:
    VideoIdleClip(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders);
    void open(const std::string& path) override;
    bool is_open() const override;
    void play() override;
    void pause() override;
    void draw(Canvas& canvas, Rect2 rect, float alpha) override;
    VideoPlayer& player() { return _player; }

private:
    VideoPlayer _player;
    ShaderLibrary& _shaders;
};

}  // namespace vxr

#pragma once
// RegionClipSource: what the region compositor needs of a video player for a region's own clip.
// A source is made per region (through a factory the owner passes in), opens a local file
// asynchronously, loops, plays when loaded while auto-play is on, keeps its audio off, and draws its
// present picture covering a rectangle (aspect kept, the excess cropped).
// The show's adapter over the platform video player implements it; tests use a double. Main thread:
// `loaded` and `failed` are emitted on the main thread, from advance() or a queue the source drains.
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/geometry.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;

class RegionClipSource {
public:
    virtual ~RegionClipSource() = default;

    // Starts opening `path` (a local file the storage service made playable); replaces any clip open.
    virtual void open(const std::string& path) = 0;
    virtual bool is_open() const = 0;
    virtual void set_autoplay(bool on) = 0;  // play as soon as loaded
    virtual void play() = 0;
    virtual void pause() = 0;
    // Once a frame, before rendering: decoding work that must happen on the main thread.
    virtual void advance(double delta_sec) { (void)delta_sec; }
    // The present picture over `rect`, covering it; nothing before the first picture.
    virtual void draw_cover(Canvas& canvas, Rect2 rect) = 0;
    // Whether draw_cover into the same rectangle would now give the picture it gave last (between a
    // clip's frames), so the decoder's target may keep it. False (the default) always draws.
    virtual bool picture_unchanged() { return false; }

    Signal<> loaded;
    Signal<std::string> failed;  // the reason
};

using RegionClipSourceFactory = std::function<std::unique_ptr<RegionClipSource>()>;

}  // namespace vxr

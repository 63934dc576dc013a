#pragma once
// ClipDragPicture: the picture that follows the finger while a clip is dragged out of the clip grid: the
// grabbed cell's thumbnail covering W x H at ALPHA, centred on the finger, taking no input, drawn above
// its siblings. The owner makes it once on the top layer and drives it from the grid's grab signals;
// a grab without a thumbnail shows nothing. Main thread only.
//
//   auto* pic = chrome->make<ClipDragPicture>();
//   grid->clip_grab_started.connect([pic](auto, auto tex, Vec2 at) { pic->begin(tex, at); });
//   grid->clip_grab_moved.connect([pic](Vec2 at) { pic->move_to(at); });
#include <memory>

#include "platform/ui/control.h"

namespace vxr {

class ClipDragPicture : public Control {
public:
    static constexpr float W = 180;        // px
    static constexpr float H = 101;        // px
    static constexpr float ALPHA = 0.85f;  // opacity 0..1

    ClipDragPicture();
    void begin(std::shared_ptr<Texture> tex, Vec2 ui_pos);  // ui_pos: interface coordinates
    void move_to(Vec2 ui_pos);
    void end();
    const std::shared_ptr<Texture>& picture() const { return _tex; }

protected:
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<Texture> _tex;
};

}  // namespace vxr

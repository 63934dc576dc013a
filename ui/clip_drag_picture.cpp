/*
 * Shows a dragged clip's thumbnail centred on the pointer from begin() through move_to() to end(),
 * and stays hidden when begin() is given no texture.
 */
#include "ui/clip_drag_picture.h"

#include "platform/gfx/canvas.h"

namespace vxr {

ClipDragPicture::ClipDragPicture() : Control("ClipDragPicture") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_z_index(4096);
    hide();
}

void ClipDragPicture::begin(std::shared_ptr<Texture> tex, Vec2 ui_pos) {
    _tex = std::move(tex);
    move_to(ui_pos);
    set_visible(_tex != nullptr);
}

void ClipDragPicture::move_to(Vec2 ui_pos) {
    Vec2 origin = parent_control() ? parent_control()->global_position() : Vec2{0, 0};
    // With the pointer at (500, 300) and the parent's origin at (0, 40), the corner lands at (410,
    // 209.5).
    set_rect({ui_pos.x - origin.x - W / 2, ui_pos.y - origin.y - H / 2, W, H});
}

void ClipDragPicture::end() {
    hide();
    _tex.reset();
}

void ClipDragPicture::_draw(Canvas& c) {
    draw_picture(c, _tex, local_rect(), FitMode::COVER, COLOR_WHITE.with_alpha(ALPHA));
}

}  // namespace vxr

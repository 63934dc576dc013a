/*
 * Adds up the frame deltas in process and hands the sum to the canvas at each draw, so the
 * shader's picture moves with elapsed time.
 */
#include "app/test_picture.h"

namespace vxr {

TestPicture::TestPicture(GfxDevice& gfx, int width, int height)
    : Node("TestPicture"), _gfx(gfx), _target(gfx.graph(), "OutputWorld", width, height) {
    _material = gfx.shaders().make_material("test_picture");
    _target.set_update_mode(UpdateMode::ALWAYS);
    // The callback keeps this and reads _time at draw time, so the node must stay at its address
    // while the target can draw.
    _target.set_draw([this, width, height] {
        _gfx.canvas().set_time(_time);
        _gfx.canvas().draw_rect({0, 0, static_cast<float>(width), static_cast<float>(height)}, COLOR_WHITE,
                                _material.get());
    });
}

void TestPicture::process(double delta_sec) { _time += delta_sec; }

}  // namespace vxr

// The app's path: a context on an SDL window (the offscreen driver when there is no display), and the
// screen pass drawn bottom-up into its back buffer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/read_back.h"

namespace vxr {
namespace {

TEST(SdlGlWindow, ScreenPassDrawsTopDownIntoTheWindow) {
    std::string error;
    auto window = SdlGlWindow::open("vxr test", 64, 32, &error);
    if (!window) GTEST_SKIP() << "no SDL GL window here: " << error;
    int w = 0, h = 0;
    window->drawable_size(&w, &h);
    ASSERT_GT(w, 0);
    {
        GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
        RenderTarget deck(gfx.graph(), "deck", 8, 8);
        deck.set_draw([&] { gfx.canvas().draw_rect({0, 0, 8, 8}, Color::rgba8(0, 255, 0)); });
        gfx.backend().set_screen_size(w, h);
        gfx.graph().set_screen_draw([&] {
            gfx.canvas().draw_rect({0, 0, float(w), 4}, COLOR_WHITE);            // a bar at the top
            gfx.canvas().draw_texture_rect(deck.texture(), {0, 8, 8, 8});  // a target on screen
        });
        gfx.graph().render_frame();
        Image im = read_back_screen(w, h);
        EXPECT_EQ(im.pixel(2, 1)[0], 255);
        EXPECT_EQ(im.pixel(2, h - 1)[0], 0);
        EXPECT_EQ(im.pixel(4, 12)[1], 255);
        EXPECT_EQ(im.pixel(4, 12)[0], 0);
        window->context().swap_buffers();
    }
    window.reset();
    SDL_Quit();
}

}  // namespace
}  // namespace vxr

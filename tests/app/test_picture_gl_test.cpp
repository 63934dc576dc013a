#include "app/test_picture.h"

#include <gtest/gtest.h>

#include "platform/gfx/read_back.h"
#include "tests/support/gl_fixture.h"

namespace vxr {

using test::GlTest;

class TestPictureGl : public GlTest {};

// The output world renders the shader's picture, and the picture moves from frame to frame.
TEST_F(TestPictureGl, RendersAMovingPictureIntoTheOutputWorld) {
    TestPicture picture(*gfx, 64, 36);
    picture.process(0.0);
    gfx->graph().render_frame();
    Image first = read_back(*picture.texture());
    ASSERT_EQ(first.width, 64);
    int lit = 0;
    for (std::size_t i = 0; i < first.rgba.size(); i += 4) lit += (first.rgba[i] | first.rgba[i + 1] | first.rgba[i + 2]) != 0;
    EXPECT_GT(lit, 64 * 36 / 4);

    picture.process(0.5);
    gfx->graph().render_frame();
    Image later = read_back(*picture.texture());
    EXPECT_NE(first.rgba, later.rgba);
}

}  // namespace vxr

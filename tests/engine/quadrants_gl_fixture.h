#pragma once
// What the GL tests of the output warp and the region compositor share: the 2 x 2 picture they draw
// through their geometry, and the read-back pixel under a point of that geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"
#include "tests/support/gl_fixture.h"

namespace vxr::test {

class QuadrantsGlTest : public GlTest {
protected:
    // Red top-left, green top-right, blue bottom-right, white bottom-left; NEAREST, so each quarter of
    // wherever it is drawn stays one flat colour.
    static std::shared_ptr<Texture> quadrants() {
        Image im = Image::blank(2, 2);
        const std::uint8_t c[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {0, 0, 255}};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) im.pixel(i % 2, i / 2)[k] = c[i][k];
        auto t = std::make_shared<Texture>();
        EXPECT_TRUE(t->upload_image(im, false));
        t->set_filter(TextureFilter::NEAREST);
        return t;
    }
    // The pixel (as px gives it) that contains point p.
    static std::uint32_t at(const Image& im, Vec2 p) {
        return px(im, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
};

}  // namespace vxr::test

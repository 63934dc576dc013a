#pragma once
// A GL ES context on EGL surfaceless (llvmpipe) and a drawing device, shared by the GL tests of one process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/read_back.h"

namespace vxr::test {

inline GlContext* shared_gl() {
    static std::unique_ptr<GlContext> ctx = [] {
        // The same settings ctest is meant to give, for runs of the binary by hand.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        std::string error;
        auto c = GlContext::create_headless(&error);
        if (!c) ADD_FAILURE() << "no headless GL: " << error;
        return c;
    }();
    return ctx.get();
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(shared_gl(), nullptr);
        ASSERT_TRUE(shared_gl()->make_current());
        gfx = std::make_unique<GfxDevice>(VXR_SOURCE_DIR "/shaders");
    }
    void TearDown() override { gfx.reset(); }

    // Pixel (x, y) of a read-back as 0xRRGGBBAA.
    static std::uint32_t px(const Image& im, int x, int y) {
        const std::uint8_t* p = im.pixel(x, y);
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }

    std::unique_ptr<GfxDevice> gfx;
};

inline constexpr std::uint32_t RED = 0xFF0000FF, GREEN = 0x00FF00FF, BLUE = 0x0000FFFF, BLACK = 0x000000FF,
                               WHITE = 0xFFFFFFFF, CLEAR = 0x00000000;

}  // namespace vxr::test

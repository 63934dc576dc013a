#pragma once
// What the GL benchmarks share: opening a headless context or a bench window, timing frames finished on
// the GPU, the bare clear-and-swap frame of a window, and a test picture. Header only: bench/*/*.cpp are
// programs of their own, and this folder holds no program (bench/run passes it over).
//
//   auto gl = bench::open_headless_gl("render");   // says why on stderr when there is none
//   if (!gl) return 1;
//   double ms = bench::mean_frame_ms([&] { gfx.graph().render_frame(); }, 20);
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/gfx/gl.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"

namespace vxr::bench {

inline constexpr int WARMUP_FRAMES = 3;

// Mean ms per frame over `frames` timed frames, after `warmup` untimed ones; glFinish after each frame makes
// its GPU work count. `frame` is called as frame() or, when it takes one, frame(i) with i counting from 0
// in the warm-up and again in the timed run.
template <typename F>
double mean_frame_ms(F&& frame, int frames, int warmup = WARMUP_FRAMES) {
    auto call = [&](int i) {
        if constexpr (std::is_invocable_v<F&, int>) frame(i);
        else frame();
    };
    for (int i = 0; i < warmup; ++i) call(i);
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        call(i);
        glFinish();
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

// The headless context (EGL surfaceless unless the environment names a platform), or null after "<name>
// bench: no GL: <why>" on stderr.
inline std::unique_ptr<GlContext> open_headless_gl(const char* name) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    std::string error;
    auto gl = GlContext::create_headless(&error);
    if (!gl) std::fprintf(stderr, "%s bench: no GL: %s\n", name, error.c_str());
    return gl;
}

// A window the way the app opens it, titled "<name> bench", swapping without waiting for the display (the
// swap's cost, not the display's pace); null after "<name> bench: no window: <why>" on stderr.
inline std::unique_ptr<SdlGlWindow> open_bench_window(const char* name, int w, int h) {
    std::string error;
    const std::string title = std::string(name) + " bench";
    auto window = SdlGlWindow::open(title.c_str(), w, h, &error);
    if (!window) {
        std::fprintf(stderr, "%s: no window: %s\n", title.c_str(), error.c_str());
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    return window;
}

// The bare frame of a window: clear its w x h back buffer and swap.
inline void clear_and_swap(GlContext& gl, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.swap_buffers();
}

// A w x h picture with horizontal red and vertical green ramps and a 64 px blue checkerboard.
inline std::shared_ptr<Texture> test_picture(int w, int h) {
    Image im = Image::blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>(((x / 64 + y / 64) & 1) * 255);
        }
    auto t = std::make_shared<Texture>();
    t->upload_image(im, false);
    return t;
}

}  // namespace vxr::bench

#pragma once
// GlContext: the one GL ES 3.0 context of the process.
// Does: a headless context from EGL on Mesa's surfaceless platform (tests, benchmarks, headless runs), or a
// context on an SDL2 window (the app; when the machine has no display, SDL's offscreen driver, which also
// goes through EGL). Does not: pick a window size, run a frame loop or handle input (platform/os).
// Main thread only: the context is made current on the creating thread and stays there.
//
//   std::string error;
//   auto gl = GlContext::create_headless(&error);   // or: SdlGlWindow::open("VXR", 1280, 720, &error)
//   if (!gl) log_line("gfx", "no GL: %s", error.c_str());
#include <memory>
#include <string>

struct SDL_Window;

namespace vxr {

class GlContext {
public:
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // EGL surfaceless + GLES 3.0. Returns null and fills `error` when EGL or the context is missing.
    static std::unique_ptr<GlContext> create_headless(std::string* error = nullptr);
    // A context on a window created with SDL_WINDOW_OPENGL after set_sdl_attributes(). The window stays the
    // caller's; it must outlive the context.
    static std::unique_ptr<GlContext> create_for_window(SDL_Window* window, std::string* error = nullptr);
    // GLES 3.0, 8-bit RGBA, 24/8 depth-stencil, double buffered. Call before SDL_CreateWindow.
    static void set_sdl_attributes();

    virtual bool make_current() = 0;
    virtual void swap_buffers() = 0;  // presents a window's back buffer; nothing when headless
    virtual bool headless() const = 0;

    std::string renderer() const;  // GL_RENDERER, e.g. "llvmpipe (...)"
    int max_texture_size() const { return _max_texture_size; }

protected:
    GlContext() = default;
    void read_limits();
    int _max_texture_size = 2048;
};

// A window with a context on it, for the app: SDL video is started with the offscreen driver when neither
// X11 nor Wayland is reachable (SDL_VIDEODRIVER, when set, wins). With `fill_display` the window opens
// filling the usable area of the display it opens on (the desktop less its panels), as a phone's app fills
// its screen; width x height is then only the size where there is no display (the offscreen driver).
class SdlGlWindow {
public:
    static std::unique_ptr<SdlGlWindow> open(const char* title, int width, int height,
                                             std::string* error = nullptr, bool fill_display = false);
    ~SdlGlWindow();
    SdlGlWindow(const SdlGlWindow&) = delete;
    SdlGlWindow& operator=(const SdlGlWindow&) = delete;

    SDL_Window* window() const { return _window; }
    GlContext& context() { return *_context; }
    void drawable_size(int* width, int* height) const;  // pixels, which can differ from window units

private:
    SdlGlWindow() = default;
    SDL_Window* _window = nullptr;
    std::unique_ptr<GlContext> _context;
    bool _quit_video = false;
};

}  // namespace vxr

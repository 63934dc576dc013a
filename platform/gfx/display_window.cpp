#include "platform/gfx/display_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/canvas.h"
#include "platform/gfx/gl.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

class SdlPresentWindow : public PresentWindow {
public:
    explicit SdlPresentWindow(SDL_Window* w) : _w(w) {}
    ~SdlPresentWindow() override {
        if (_w) SDL_DestroyWindow(_w);
    }

    void show() override {
        SDL_ShowWindow(_w);
        SDL_RestoreWindow(_w);
        _shown = true;
    }
    void hide() override {
        SDL_HideWindow(_w);
        _shown = false;
    }
    bool shown() const override { return _shown; }
    void drawable_size(int* width, int* height) const override {
        *width = *height = 0;
        if (_shown) SDL_GL_GetDrawableSize(_w, width, height);
    }
    bool lost() const override {
        if (!_shown) return false;
        const Uint32 f = SDL_GetWindowFlags(_w);
        return (f & SDL_WINDOW_MINIMIZED) || (f & SDL_WINDOW_HIDDEN);
    }
    void present(unsigned tex, int width, int height) override {
        SDL_Window* main = SDL_GL_GetCurrentWindow();
        SDL_GLContext ctx = SDL_GL_GetCurrentContext();
        if (!ctx || SDL_GL_MakeCurrent(_w, ctx) != 0) return;
        if (!_interval_set) {
            // The app's window paces the loop; this one must never hold it up.
            SDL_GL_SetSwapInterval(0);
            _interval_set = true;
        }
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(_w, &dw, &dh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (tex != 0 && width > 0 && height > 0 && glIsTexture(tex) == GL_TRUE) {
            if (!_fbo) _fbo = gl_gen_framebuffer();
            glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo.get());
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
            if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                const Rect2 r = fit_texture(width, height, {0, 0, static_cast<float>(dw), static_cast<float>(dh)},
                                            FitMode::CONTAIN).rect;
                const auto x0 = static_cast<GLint>(std::lround(r.x)), x1 = static_cast<GLint>(std::lround(r.right()));
                const auto y0 = static_cast<GLint>(std::lround(r.y)), y1 = static_cast<GLint>(std::lround(r.bottom()));
                // Texture row 0 is the picture's top; the window's row 0 its bottom: the blit turns it.
                glBlitFramebuffer(0, 0, width, height, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            }
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        SDL_GL_SwapWindow(_w);
        SDL_GL_MakeCurrent(main, ctx);
    }

private:
    SDL_Window* _w;
    GlFramebuffer _fbo;
    bool _shown = false;
    bool _interval_set = false;
};

class SdlDisplayList : public DisplayList {
public:
    int count() const override { return std::max(0, SDL_GetNumVideoDisplays()); }
    DisplayInfo info(int index) const override {
        DisplayInfo d;
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(index, &r) == 0) d = {"", r.x, r.y, r.w, r.h, 0};
        if (const char* n = SDL_GetDisplayName(index)) d.name = n;
        SDL_DisplayMode m{};
        if (SDL_GetCurrentDisplayMode(index, &m) == 0) d.refresh_hz = m.refresh_rate;
        return d;
    }
    std::unique_ptr<PresentWindow> open_window(int index) override {
        SDL_Window* w = SDL_CreateWindow("VXR output", SDL_WINDOWPOS_CENTERED_DISPLAY(index),
                                         SDL_WINDOWPOS_CENTERED_DISPLAY(index), 1280, 720,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!w) {
            log_line("hdmi", "cannot open a window on display %d: %s", index, SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SdlPresentWindow>(w);
    }
    void set_clipboard(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};

}  // namespace

std::unique_ptr<DisplayList> sdl_display_list() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return nullptr;
    return std::make_unique<SdlDisplayList>();
}

}  // namespace vxr

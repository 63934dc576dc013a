#include "platform/gfx/display_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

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
        SDL_Window* main = SDL_GL_GetCurrentWindow();
        SDL_ShowWindow(_w);
        SDL_RestoreWindow(_w);
        _shown = true;
        // The performer works in the app's window: a window system that gives a newly shown window the
        // keyboard must hand it back.
        if (main && main != _w) {
            SDL_RaiseWindow(main);
            SDL_SetWindowInputFocus(main);
        }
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

// The monitors the X server really lights, by output name, with their place: SDL lists a monitor from its
// start to its end and keeps one that xrandr switched off (it only follows cables), so the lit ones come
// from RandR. Empty when the window system is not X11 or has no RandR: SDL's list is all there is.
struct LitOutput {
    std::string name;
    SDL_Rect rect{};
};

std::vector<LitOutput> lit_outputs(Display* dpy) {
    std::vector<LitOutput> out;
    int event_base = 0, error_base = 0;
    if (!dpy || !XRRQueryExtension(dpy, &event_base, &error_base)) return out;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (!res) return out;
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* o = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (!o) continue;
        if (o->connection == RR_Connected && o->crtc != None) {
            if (XRRCrtcInfo* c = XRRGetCrtcInfo(dpy, res, o->crtc)) {
                if (c->mode != None && c->width > 0 && c->height > 0)
                    out.push_back({std::string(o->name, static_cast<std::size_t>(o->nameLen)),
                                   {c->x, c->y, static_cast<int>(c->width), static_cast<int>(c->height)}});
                XRRFreeCrtcInfo(c);
            }
        }
        XRRFreeOutputInfo(o);
    }
    XRRFreeScreenResources(res);
    return out;
}

Display* x11_display() {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

class SdlDisplayList : public DisplayList {
public:
    int count() const override {
        _refresh();
        return static_cast<int>(_lit.size());
    }
    DisplayInfo info(int index) const override {
        _refresh();
        DisplayInfo d;
        if (index < 0 || index >= static_cast<int>(_lit.size())) return d;
        const Lit& l = _lit[static_cast<std::size_t>(index)];
        d = {"", l.rect.x, l.rect.y, l.rect.w, l.rect.h, 0};
        if (const char* n = SDL_GetDisplayName(l.sdl_index)) d.name = n;
        SDL_DisplayMode m{};
        if (SDL_GetCurrentDisplayMode(l.sdl_index, &m) == 0) d.refresh_hz = m.refresh_rate;
        return d;
    }
    std::unique_ptr<PresentWindow> open_window(int index) override {
        _refresh();
        if (index < 0 || index >= static_cast<int>(_lit.size())) return nullptr;
        const SDL_Rect r = _lit[static_cast<std::size_t>(index)].rect;
        // Made at the monitor's own place and size, so full screen lands on that monitor; it keeps its
        // picture when the app's window has the keyboard.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_Window* w = SDL_CreateWindow("VXR output", r.x, r.y, r.w, r.h,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!w) {
            log_line("hdmi", "cannot open a window on display %d: %s", index, SDL_GetError());
            return nullptr;
        }
        return std::make_unique<SdlPresentWindow>(w);
    }
    void set_clipboard(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }

private:
    struct Lit {
        int sdl_index = 0;
        SDL_Rect rect{};
    };
    // SDL's displays in SDL's order (the primary first), less those RandR has switched off; asked again at
    // most every REFRESH, since every frame asks.
    void _refresh() const {
        static constexpr auto REFRESH = std::chrono::milliseconds(200);
        const auto now = std::chrono::steady_clock::now();
        if (_asked && now - _last < REFRESH) return;
        _asked = true;
        _last = now;
        const std::vector<LitOutput> lit = lit_outputs(x11_display());
        const int n = std::max(0, SDL_GetNumVideoDisplays());
        std::vector<Lit> all, on;
        for (int i = 0; i < n; ++i) {
            Lit l{i, {}};
            SDL_GetDisplayBounds(i, &l.rect);
            all.push_back(l);
            const char* name = SDL_GetDisplayName(i);
            for (const LitOutput& o : lit) {
                if (name && o.name == name) {
                    l.rect = o.rect;
                    on.push_back(l);
                }
            }
        }
        // No name in common (no RandR, or another naming): SDL's list as it is.
        _lit = on.empty() ? all : on;
    }

    mutable std::vector<Lit> _lit;
    mutable bool _asked = false;
    mutable std::chrono::steady_clock::time_point _last;
};

}  // namespace

std::unique_ptr<DisplayList> sdl_display_list() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return nullptr;
    return std::make_unique<SdlDisplayList>();
}

}  // namespace vxr

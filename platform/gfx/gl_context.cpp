/*
 * Creates GL ES 3.0 contexts behind one interface, either on EGL with no surface or on an SDL
 * window, and can open that window itself. Creation runs in fixed steps; a step that fails fills
 * the caller's error string, if there is one, and returns null. Once a native context exists it
 * goes straight into an owning object, whose destructor cleans up after later failures. Limits are
 * read last, because GL queries need a current context.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gl.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Owns the context and the initialised display connection together, so destroying it also
// terminates EGL on that display.
class EglHeadlessContext final : public GlContext {
public:
    EglHeadlessContext(EGLDisplay display, EGLContext context) : _display(display), _context(context) {}
    ~EglHeadlessContext() override {
        // Released first because EGL only marks a context for deletion while it is still current
        // on a thread.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
        eglTerminate(_display);
    }
    bool make_current() override {
        // Passing no surfaces means there is no default framebuffer; drawing needs a framebuffer
        // object bound.
        return eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context) == EGL_TRUE;
    }
    void swap_buffers() override {}
    bool headless() const override { return true; }
    void init_limits() { read_limits(); }

private:
    EGLDisplay _display;
    EGLContext _context;
};

class SdlContext final : public GlContext {
public:
    // Takes over the context but only borrows the window, which make_current() and swap_buffers()
    // go on using.
    SdlContext(SDL_Window* window, SDL_GLContext context) : _window(window), _context(context) {}
    ~SdlContext() override { SDL_GL_DeleteContext(_context); }
    bool make_current() override { return SDL_GL_MakeCurrent(_window, _context) == 0; }
    void swap_buffers() override { SDL_GL_SwapWindow(_window); }
    bool headless() const override { return false; }
    void init_limits() { read_limits(); }

private:
    SDL_Window* _window;
    SDL_GLContext _context;
};

}  // namespace

std::string GlContext::renderer() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    // glGetString() returns null when no context is current, and a std::string must not be built
    // from null.
    return r ? reinterpret_cast<const char*>(r) : "";
}

void GlContext::read_limits() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // A failed query leaves size at 0, and the member then keeps its default of 2048, the least
    // that GL ES 3.0 allows.
    if (size > 0) _max_texture_size = size;
}

std::unique_ptr<GlContext> GlContext::create_headless(std::string* error) {
    // This entry point is an extension, so it has to be looked up at run time. If it is missing,
    // or gives no display, the default display is tried instead.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (get_platform_display)
        display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        set_error(error, "no EGL display");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        set_error(error, "eglInitialize failed");
        return nullptr;
    }
    // eglCreateContext() makes a context for whichever API is bound at that moment, so this must
    // come before it.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        eglTerminate(display);
        set_error(error, "EGL has no GL ES");
        return nullptr;
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    // Configless and surfaceless: every picture goes into framebuffer objects.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        set_error(error, "eglCreateContext failed");
        return nullptr;
    }
    // From here the object owns both display and context, so the failure below needs no
    // eglTerminate() of its own.
    auto ctx = std::make_unique<EglHeadlessContext>(display, context);
    if (!ctx->make_current()) {
        set_error(error, "eglMakeCurrent failed");
        return nullptr;
    }
    ctx->init_limits();
    return ctx;
}

void GlContext::set_sdl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<GlContext> GlContext::create_for_window(SDL_Window* window, std::string* error) {
    if (!window) {
        set_error(error, "no window");
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        set_error(error, std::string("SDL_GL_CreateContext: ") + SDL_GetError());
        return nullptr;
    }
    auto ctx = std::make_unique<SdlContext>(window, context);
    if (!ctx->make_current()) {
        set_error(error, std::string("SDL_GL_MakeCurrent: ") + SDL_GetError());
        return nullptr;
    }
    ctx->init_limits();
    return ctx;
}

std::unique_ptr<SdlGlWindow> SdlGlWindow::open(const char* title, int width, int height, std::string* error,
                                               bool fill_display) {
    // Plain new, since the constructor is private and make_unique could not reach it. Each early
    // return below runs the destructor, which undoes just the steps already taken.
    auto win = std::unique_ptr<SdlGlWindow>(new SdlGlWindow());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        bool has_display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // An SDL_VIDEODRIVER that is set but empty counts as unset.
        if ((!driver || !*driver) && !has_display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            set_error(error, std::string("SDL video: ") + SDL_GetError());
            return nullptr;
        }
        // Set only when this call started SDL video, so a caller that had it running before keeps
        // it after the window is gone.
        win->_quit_video = true;
    }
    // SDL uses these attributes when it picks the window's pixel format, so they have to be set
    // before SDL_CreateWindow().
    GlContext::set_sdl_attributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Kept hidden until it has been moved and resized, so it does not first appear at width x
    // height.
    if (fill_display) flags |= SDL_WINDOW_HIDDEN;
    win->_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!win->_window) {
        set_error(error, std::string("SDL_CreateWindow: ") + SDL_GetError());
        return nullptr;
    }
    if (fill_display) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
        SDL_Rect usable{};
        // SDL returns a negative index on error; display 0 is used then.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(win->_window));
        if (real && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            SDL_SetWindowPosition(win->_window, usable.x, usable.y);
            SDL_SetWindowSize(win->_window, usable.w, usable.h);
            // A window manager fits a maximised window, frame included, to the same area.
            SDL_MaximizeWindow(win->_window);
            log_line("gfx", "window fills display %d: %dx%d at %d,%d", display, usable.w, usable.h, usable.x,
                     usable.y);
        }
        // Outside the block above, because the window was created hidden even when no usable area
        // was found.
        SDL_ShowWindow(win->_window);
    }
    win->_context = GlContext::create_for_window(win->_window, error);
    if (!win->_context) return nullptr;
    log_line("gfx", "GL on %s (%s video)", win->_context->renderer().c_str(), SDL_GetCurrentVideoDriver());
    return win;
}

SdlGlWindow::~SdlGlWindow() {
    // The order matters: the context refers to the window, and the window needs SDL video still
    // running.
    _context.reset();
    if (_window) SDL_DestroyWindow(_window);
    if (_quit_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlGlWindow::drawable_size(int* width, int* height) const {
    SDL_GL_GetDrawableSize(_window, width, height);
}

}  // namespace vxr

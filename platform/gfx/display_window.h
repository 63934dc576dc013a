#pragma once
// The machine's displays as the presentation display sees them, and a window on one of them that shows a
// GPU texture. Does: the list of displays that are lit (name, place, size, refresh rate; on X11 a monitor
// that xrandr switched off is not in it, though SDL still lists it), a borderless full-screen
// window on a chosen display drawn with the app's own GL context (so every texture of the app is valid
// in it as it is), a texture shown aspect-fitted on black, the window's drawable size, whether the
// system took it away (minimised, hidden, its display gone), the clipboard. Does not: decide which
// display to use or when to draw (native/presentation_desktop.h). Main thread, the app's context current.
//
//   auto displays = sdl_display_list();           // null: no window system (a headless run)
//   if (displays && displays->count() > 1) { auto w = displays->open_window(1); w->show(); w->present(tex, 1920, 1080); }
#include <memory>
#include <string>

namespace vxr {

struct DisplayInfo {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // the display's place on the desktop, px
    int refresh_hz = 0;
};

class PresentWindow {
public:
    virtual ~PresentWindow() = default;
    // Shows it, the keyboard staying with the app's window.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool shown() const = 0;
    // The drawable's size in px; 0 x 0 while hidden.
    virtual void drawable_size(int* width, int* height) const = 0;
    // The system took the window away (minimised or hidden by it) while it was to be shown.
    virtual bool lost() const = 0;
    // Draws the texture (rows top first), aspect-fitted on black, and presents it; the app's window is
    // current again afterwards. Name 0: black. Call it after the app's window has presented its frame.
    virtual void present(unsigned gl_texture, int width, int height) = 0;
};

class DisplayList {
public:
    virtual ~DisplayList() = default;
    virtual int count() const = 0;
    virtual DisplayInfo info(int index) const = 0;
    // A hidden window on display `index`; null when it cannot be made.
    virtual std::unique_ptr<PresentWindow> open_window(int index) = 0;
    virtual void set_clipboard(const std::string& text) = 0;
};

// The window system's displays through SDL, drawn with the GL context current when it is called; null
// when SDL's video is not running or runs without a window system (the offscreen driver).
std::unique_ptr<DisplayList> sdl_display_list();

}  // namespace vxr

#pragma once
// The event pump: reads SDL's events and turns them into InputEvents and the app's notifications.
// Does: mouse (button, motion, wheel with modifiers), touch (finger indices 0, 1, 2… as fingers go down;
// positions in window pixels), keys (layout key codes, repeats marked as echo), typed text; the Back
// request from Escape, the mouse's back button and the system back key (as one BACK event per press, not
// as a key or button); pause when no window of ours has focus or ours are minimised or the app goes to
// the background, resume when one has focus again (each only on a change); close on quit or when the main
// window is closed. A touch reaches the tree once: SDL's mouse events emulated from touches, and its
// touches emulated from the mouse, are dropped.
// Does not: create windows or GL contexts (platform/gfx does), dispatch to the tree (the app connects
// `input_event` to SceneTree::dispatch_input), or start text input. Main thread only.
//
//   EventPump pump;
//   pump.init();                                              // the SDL events subsystem only
//   pump.input_event.connect([&](const InputEvent& e) { tree.dispatch_input(e); });
//   pump.app_event.connect([&](AppEvent a) { ... });          // PAUSE, RESUME, CLOSE
//   every frame: pump.poll();
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "platform/scene/input_event.h"
#include "platform/scene/signal.h"

union SDL_Event;

namespace vxr {

enum class AppEvent : std::uint8_t { PAUSE, RESUME, CLOSE };

class EventPump {
public:
    EventPump() = default;
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    bool init();  // SDL_InitSubSystem(SDL_INIT_EVENTS); false (logged) on failure
    void poll();  // everything SDL has queued

    // Converts events as poll() does; tests feed hand-made events here. Pause and resume are settled
    // after the whole batch, so focus moving between two of our windows is no pause.
    void handle(const SDL_Event* events, std::size_t count);
    void handle(const SDL_Event& event) { handle(&event, 1); }

    // Touch positions come as fractions of the window; this size is used when the event's window is not
    // known to SDL (tests, or a window of another subsystem).
    void set_view_size(int width, int height);
    // Closing this window closes the app, and only pointer events over it reach the interface (keys count
    // from any of the app's windows); 0 (the default) = any window.
    void set_main_window(std::uint32_t window_id) { _main_window = window_id; }
    bool is_paused() const { return _paused; }

    Signal<InputEvent> input_event;
    Signal<AppEvent> app_event;

private:
    void _convert(const SDL_Event& e);
    void _emit(InputEvent ev);
    void _settle_activity();
    bool _other_window(std::uint32_t window_id) const;
    int _finger_index(std::int64_t finger_id, bool down);
    void _window_size(std::uint32_t window_id, float& w, float& h) const;

    bool _sdl_started = false;
    int _view_w = 0, _view_h = 0;
    std::uint32_t _main_window = 0;
    std::uint8_t _mods = 0;     // from the latest key event
    std::uint8_t _buttons = 0;  // BUTTON_MASK_* held, from button events
    std::map<std::int64_t, int> _fingers;  // SDL finger id -> our index
    std::set<std::uint32_t> _focused, _minimised;
    bool _focus_known = false;
    bool _background = false;
    bool _paused = false;
};

}  // namespace vxr

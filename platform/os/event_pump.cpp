/*
 * Drains SDL's queue in batches and turns each event into at most one input or close signal. Small
 * converters map SDL's codes, while modifiers, held buttons, finger indices and window focus are
 * remembered between events because later ones depend on them. Focus, minimise and background
 * events only update that state; whether to signal pause or resume is decided once the whole batch
 * is converted. Polling does nothing until init has succeeded, whereas handle does not check for
 * it.
 */
#include "platform/os/event_pump.h"

#include <SDL.h>

#include <algorithm>

#include "platform/os/log.h"

namespace vxr {

namespace {

// SDL's KMOD_SHIFT and its siblings cover the left and right keys together, so the side is lost
// here; lock keys such as Caps Lock are dropped.
std::uint8_t convert_mods(Uint16 m) {
    std::uint8_t out = 0;
    if (m & KMOD_SHIFT) out |= MOD_SHIFT;
    if (m & KMOD_CTRL) out |= MOD_CTRL;
    if (m & KMOD_ALT) out |= MOD_ALT;
    if (m & KMOD_GUI) out |= MOD_META;
    return out;
}

// Works on SDL's held-button state, one bit per button; the side buttons have no bit in the
// result.
std::uint8_t convert_button_mask(Uint32 state) {
    std::uint8_t out = 0;
    if (state & SDL_BUTTON_LMASK) out |= BUTTON_MASK_LEFT;
    if (state & SDL_BUTTON_MMASK) out |= BUTTON_MASK_MIDDLE;
    if (state & SDL_BUTTON_RMASK) out |= BUTTON_MASK_RIGHT;
    return out;
}

MouseButton convert_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::LEFT;
        case SDL_BUTTON_MIDDLE: return MouseButton::MIDDLE;
        case SDL_BUTTON_RIGHT: return MouseButton::RIGHT;
        case SDL_BUTTON_X1: return MouseButton::BACK;
        case SDL_BUTTON_X2: return MouseButton::FORWARD;
        default: return MouseButton::NONE;
    }
}

// SDL sets SDLK_SCANCODE_MASK in the codes of keys that have no character, so the first test parts
// character keys from named ones.
KeyCode convert_key(SDL_Keycode k) {
    if ((k & SDLK_SCANCODE_MASK) == 0) {
        if (k == SDLK_RETURN) return keys::ENTER;
        // Letters come out in lower case whichever case arrives, so 'A' and 'a' are one key; Shift
        // is told by the modifiers.
        if (k >= 'A' && k <= 'Z') return k - 'A' + 'a';
        return k;  // characters and the ASCII controls keep their codes
    }
    // Relies on both ranges being consecutive: SDLK_F5 is SDLK_F1 + 4 and becomes keys::F1 + 4.
    if (k >= SDLK_F1 && k <= SDLK_F12) return keys::F1 + (k - SDLK_F1);
    switch (k) {
        case SDLK_LEFT: return keys::LEFT;
        case SDLK_RIGHT: return keys::RIGHT;
        case SDLK_UP: return keys::UP;
        case SDLK_DOWN: return keys::DOWN;
        case SDLK_HOME: return keys::HOME;
        case SDLK_END: return keys::END;
        case SDLK_PAGEUP: return keys::PAGE_UP;
        case SDLK_PAGEDOWN: return keys::PAGE_DOWN;
        case SDLK_INSERT: return keys::INSERT;
        case SDLK_KP_ENTER: return keys::ENTER;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return keys::SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return keys::CTRL;
        case SDLK_LALT: case SDLK_RALT: return keys::ALT;
        case SDLK_LGUI: case SDLK_RGUI: return keys::META;
        // A key not listed, such as a keypad digit, still produces a KEY event, with this code.
        default: return keys::UNKNOWN;
    }
}

}  // namespace

EventPump::~EventPump() {
    // SDL counts subsystem starts, so this gives back only the pump's own start, and nothing if
    // init never succeeded.
    if (_sdl_started) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool EventPump::init() {
    if (_sdl_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        log_line("os", "SDL events unavailable: %s", SDL_GetError());
        return false;
    }
    _sdl_started = true;
    return true;
}

void EventPump::poll() {
    if (!_sdl_started) return;
    SDL_Event batch[64];
    for (;;) {
        // SDL_PeepEvents only takes what is already queued, so fresh input has to be gathered
        // first.
        SDL_PumpEvents();
        int n = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n <= 0) break;
        handle(batch, static_cast<std::size_t>(n));
        // A batch that is not full has emptied the queue: 130 waiting events are taken as 64, 64
        // and 2.
        if (n < 64) break;
    }
}

void EventPump::handle(const SDL_Event* events, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) _convert(events[i]);
    _settle_activity();
}

void EventPump::set_view_size(int width, int height) {
    _view_w = width;
    _view_h = height;
}

void EventPump::_emit(InputEvent ev) { input_event.emit(std::move(ev)); }

// Starts from the size given to set_view_size and replaces it only when SDL knows the window and
// reports both sides above zero.
void EventPump::_window_size(std::uint32_t window_id, float& w, float& h) const {
    w = static_cast<float>(_view_w);
    h = static_cast<float>(_view_h);
    if (!window_id) return;
    if (SDL_Window* win = SDL_GetWindowFromID(window_id)) {
        int iw = 0, ih = 0;
        SDL_GetWindowSize(win, &iw, &ih);
        if (iw > 0 && ih > 0) {
            w = static_cast<float>(iw);
            h = static_cast<float>(ih);
        }
    }
}

int EventPump::_finger_index(std::int64_t finger_id, bool down) {
    auto it = _fingers.find(finger_id);
    // A finger already known keeps its index, even if a second down event arrives for it.
    if (it != _fingers.end()) return it->second;
    if (!down) return -1;
    // The lowest index no finger holds, as the phone numbers its touches.
    int idx = 0;
    while (std::any_of(_fingers.begin(), _fingers.end(), [idx](const auto& f) { return f.second == idx; })) ++idx;
    // With two fingers on 0 and 1, lifting the first frees 0; the next finger down gets 0 while
    // the other stays 1.
    _fingers[finger_id] = idx;
    return idx;
}

// A pointer over another of our windows (the projector's) has no place in the interface's coordinates.
bool EventPump::_other_window(std::uint32_t window_id) const {
    // An event that names no window (id 0) is let through, as is every event while no main window
    // is set.
    return _main_window != 0 && window_id != 0 && window_id != _main_window;
}

// Each case either updates the remembered state, emits one signal or drops the event. Pause and
// resume are not signalled from here, because a later event in the same batch may cancel the
// change.
void EventPump::_convert(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
        case SDL_QUIT:
            app_event.emit(AppEvent::CLOSE);
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            _background = true;
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            _background = false;
            return;
        case SDL_WINDOWEVENT: {
            std::uint32_t w = e.window.windowID;
            // Stays true from the first focus event on. Until then an empty focus set means that
            // nothing has been reported yet, not that focus is lost.
            _focus_known = _focus_known || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                           e.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: _focused.insert(w); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: _focused.erase(w); break;
                case SDL_WINDOWEVENT_MINIMIZED: _minimised.insert(w); break;
                case SDL_WINDOWEVENT_RESTORED:
                // A minimised window may come back directly as maximised, so both events clear the
                // mark.
                case SDL_WINDOWEVENT_MAXIMIZED: _minimised.erase(w); break;
                case SDL_WINDOWEVENT_CLOSE:
                    if (_main_window == 0 || w == _main_window) app_event.emit(AppEvent::CLOSE);
                    break;
                default: break;
            }
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Updated before the Escape check, so the mouse, touch and text events that follow
            // carry the right modifiers even after a key that is not passed on.
            _mods = convert_mods(e.key.keysym.mod);
            SDL_Keycode sym = e.key.keysym.sym;
            if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
                // Only the first press counts; repeats and the release are swallowed, so holding
                // the key asks for Back once.
                if (e.type == SDL_KEYDOWN && !e.key.repeat) _emit(InputEvent::back());
                return;
            }
            ev.type = InputType::KEY;
            ev.key = convert_key(sym);
            ev.pressed = e.type == SDL_KEYDOWN;
            ev.echo = e.key.repeat != 0;
            ev.modifiers = _mods;
            _emit(std::move(ev));
            return;
        }
        case SDL_TEXTINPUT:
            ev.type = InputType::TEXT;
            ev.text = e.text.text;
            ev.modifiers = _mods;
            _emit(std::move(ev));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;  // already delivered as a touch
            if (_other_window(e.button.windowID)) return;
            MouseButton b = convert_button(e.button.button);
            // Leaves before the held-button mask is touched, so this button never shows up in it.
            if (b == MouseButton::BACK) {
                if (e.type == SDL_MOUSEBUTTONDOWN) _emit(InputEvent::back());
                return;
            }
            ev.type = InputType::MOUSE_BUTTON;
            ev.button = b;
            ev.pressed = e.type == SDL_MOUSEBUTTONDOWN;
            ev.position = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            std::uint8_t bit = b == MouseButton::LEFT ? BUTTON_MASK_LEFT
                               : b == MouseButton::MIDDLE ? BUTTON_MASK_MIDDLE
                               : b == MouseButton::RIGHT ? BUTTON_MASK_RIGHT : 0;
            // With left held, pressing right gives both bits, and releasing left then leaves only
            // right. Buttons without a bit, such as FORWARD, leave the mask as it was.
            _buttons = static_cast<std::uint8_t>(ev.pressed ? (_buttons | bit) : (_buttons & ~bit));
            ev.button_mask = _buttons;
            ev.modifiers = _mods;
            _emit(std::move(ev));
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || _other_window(e.motion.windowID)) return;
            ev.type = InputType::MOUSE_MOTION;
            ev.position = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            ev.relative = {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)};
            // Motion carries SDL's own held state, so here the mask does not come from the
            // remembered button events.
            ev.button_mask = convert_button_mask(e.motion.state);
            ev.modifiers = _mods;
            _emit(std::move(ev));
            return;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || _other_window(e.wheel.windowID)) return;
            // SDL reports a flipped direction when the system has reversed the scroll values; the
            // sign turns them back.
            float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            ev.type = InputType::MOUSE_WHEEL;
            ev.wheel = {sign * e.wheel.preciseX, sign * e.wheel.preciseY};
            ev.position = {static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)};
            ev.modifiers = _mods;
            _emit(std::move(ev));
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's touches made up from the mouse
            if (_other_window(e.tfinger.windowID)) return;
            bool down = e.type == SDL_FINGERDOWN;
            int idx = _finger_index(e.tfinger.fingerId, down);
            if (idx < 0) return;  // a finger we never saw go down
            float w = 0, h = 0;
            _window_size(e.tfinger.windowID, w, h);
            ev.type = down ? InputType::TOUCH_DOWN
                           : e.type == SDL_FINGERUP ? InputType::TOUCH_UP : InputType::TOUCH_MOVE;
            ev.finger = idx;
            // SDL gives fractions of the window: x = 0.25 in a window 800 wide becomes 200.
            ev.position = {e.tfinger.x * w, e.tfinger.y * h};
            if (ev.type == InputType::TOUCH_MOVE) ev.relative = {e.tfinger.dx * w, e.tfinger.dy * h};
            ev.modifiers = _mods;
            // Freed only after the index was copied into the event, so the up event carries the
            // same index as its down.
            if (e.type == SDL_FINGERUP) _fingers.erase(e.tfinger.fingerId);
            _emit(std::move(ev));
            return;
        }
        default:
            return;
    }
}

// Before any focus event, only the background flag decides. Afterwards at least one window must
// have focus and not be minimised.
void EventPump::_settle_activity() {
    bool active = !_background;
    if (active && _focus_known) {
        active = false;
        for (std::uint32_t w : _focused) active = active || !_minimised.count(w);
    }
    // Nothing is sent unless the state changed. The pump starts unpaused, so the first signal of
    // this kind can only be PAUSE.
    if (active == !_paused) return;
    _paused = !active;
    app_event.emit(_paused ? AppEvent::PAUSE : AppEvent::RESUME);
}

}  // namespace vxr

#pragma once
// Input events as the node tree and the interface see them: a plain record with a type and the fields
// that type uses. Does: mouse, touch, keys, typed text and the Back request, in window coordinates
// (pixels, y down). Does not: gestures, focus, hit-testing (the UI toolkit's job), or reading any
// device (platform/os's event pump makes these from SDL events). Main thread only.
//
// A touch reaches the tree once, as TOUCH_*; it never comes again as an emulated mouse event.
#include <cstdint>
#include <string>

namespace vxr {

enum class InputType : std::uint8_t {
    MOUSE_BUTTON,  // `button` went down (`pressed`) or up at `position`
    MOUSE_MOTION,  // the pointer moved by `relative` to `position`; `button_mask` holds the buttons down
    MOUSE_WHEEL,   // `wheel` steps (x right, y away from the user), pointer at `position`
    TOUCH_DOWN,    // finger `finger` touched at `position`
    TOUCH_UP,      // finger `finger` lifted at `position`
    TOUCH_MOVE,    // finger `finger` moved by `relative` to `position`
    KEY,           // key `key` went down (`pressed`, `echo` for auto-repeat) or up
    TEXT,          // `text` (UTF-8) was typed; keys that type also arrive as KEY
    BACK,          // the Back request: Escape, the mouse's back button, the system back key
};

enum class MouseButton : std::uint8_t { NONE, LEFT, MIDDLE, RIGHT, BACK, FORWARD };

// Bits of `modifiers`.
constexpr std::uint8_t MOD_SHIFT = 1;
constexpr std::uint8_t MOD_CTRL = 2;
constexpr std::uint8_t MOD_ALT = 4;
constexpr std::uint8_t MOD_META = 8;

// Bits of `button_mask`.
constexpr std::uint8_t BUTTON_MASK_LEFT = 1;
constexpr std::uint8_t BUTTON_MASK_MIDDLE = 2;
constexpr std::uint8_t BUTTON_MASK_RIGHT = 4;

// Key codes under the keyboard layout: a key that types a character has that character's lower-case
// Unicode code point ('a', '1', ' '); the others have the codes below. 0 is an unknown key.
using KeyCode = std::int32_t;
namespace keys {
constexpr KeyCode UNKNOWN = 0;
constexpr KeyCode BACKSPACE = 8;
constexpr KeyCode TAB = 9;
constexpr KeyCode ENTER = 13;
constexpr KeyCode ESCAPE = 27;
constexpr KeyCode SPACE = ' ';
constexpr KeyCode DELETE = 127;
constexpr KeyCode SPECIAL = 0x0100'0000;  // codes at and above this name keys that type nothing
constexpr KeyCode LEFT = SPECIAL + 1;
constexpr KeyCode RIGHT = SPECIAL + 2;
constexpr KeyCode UP = SPECIAL + 3;
constexpr KeyCode DOWN = SPECIAL + 4;
constexpr KeyCode HOME = SPECIAL + 5;
constexpr KeyCode END = SPECIAL + 6;
constexpr KeyCode PAGE_UP = SPECIAL + 7;
constexpr KeyCode PAGE_DOWN = SPECIAL + 8;
constexpr KeyCode INSERT = SPECIAL + 9;
constexpr KeyCode SHIFT = SPECIAL + 10;
constexpr KeyCode CTRL = SPECIAL + 11;
constexpr KeyCode ALT = SPECIAL + 12;
constexpr KeyCode META = SPECIAL + 13;
constexpr KeyCode F1 = SPECIAL + 0x100;  // F1..F12 are F1 + 0..11
}  // namespace keys

struct InputVec2 {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const InputVec2&) const = default;
};

struct InputEvent {
    InputType type = InputType::KEY;
    InputVec2 position;             // pointer or finger, window pixels
    InputVec2 relative;             // MOUSE_MOTION, TOUCH_MOVE: this step's movement
    InputVec2 wheel;                // MOUSE_WHEEL
    MouseButton button = MouseButton::NONE;
    std::uint8_t button_mask = 0;   // MOUSE_*: buttons held
    std::uint8_t modifiers = 0;     // MOD_* held when the event happened
    int finger = -1;                // TOUCH_*: 0 for the first finger down, then the lowest free index
    KeyCode key = keys::UNKNOWN;    // KEY
    bool pressed = false;           // MOUSE_BUTTON, KEY: down (true) or up
    bool echo = false;              // KEY: an auto-repeat of a key held down
    std::string text;               // TEXT

    bool is_touch() const {
        return type == InputType::TOUCH_DOWN || type == InputType::TOUCH_UP || type == InputType::TOUCH_MOVE;
    }
    bool is_mouse() const {
        return type == InputType::MOUSE_BUTTON || type == InputType::MOUSE_MOTION ||
               type == InputType::MOUSE_WHEEL;
    }
    bool is_key_down(KeyCode k) const { return type == InputType::KEY && pressed && !echo && key == k; }

    static InputEvent back() {
        InputEvent e;
        e.type = InputType::BACK;
        return e;
    }
};

// The interface's part of input dispatch. The UI toolkit implements it; the node tree consults it after
// every node's input() and before unhandled_input(). Returns true when a control consumed the event.
class InputHandler {
public:
    virtual ~InputHandler() = default;
    virtual bool handle_input(const InputEvent& event) = 0;
};

}  // namespace vxr

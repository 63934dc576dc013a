/*
 * Hands hand-built SDL events to an EventPump and checks which input and app events come out of
 * its two signals. The small builders fill in one SDL event each, and Pumped owns the pump
 * together with the vectors its signals append to. The tests follow what the pump has to remember
 * between events: held modifiers and buttons, finger indices, the main window, and whether the app
 * is paused. The last test goes through SDL's own queue, where init has to come before the push
 * and poll.
 */
#include "platform/os/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace vxr {
namespace {

// The connected handlers capture this, so a Pumped has to stay where it was built; a copy or move
// would leave them writing to the old object. The view of 1000 by 500 has unequal sides, so a
// mix-up of width and height shows in the touch positions.
struct Pumped {
    EventPump pump;
    std::vector<InputEvent> input;
    std::vector<AppEvent> app;
    Pumped() {
        pump.set_view_size(1000, 500);
        pump.input_event.connect([this](const InputEvent& e) { input.push_back(e); });
        pump.app_event.connect([this](AppEvent a) { app.push_back(a); });
    }
};

// SDL_Event is a union, so it is zeroed first and then only the member that belongs to the type is
// filled in. Fields a test leaves alone, such as windowID, are 0.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// A which of 0 stands for an ordinary mouse. SDL_TOUCH_MOUSEID there marks a click that SDL made
// out of a touch.
SDL_Event button(Uint32 type, Uint8 b, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// x and y are fractions of the window from 0 to 1, as SDL sends them. The default touch id 7 just
// has to differ from SDL_MOUSE_TOUCHID, which marks a touch made out of the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event window(Uint8 what, Uint32 id = 1) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = id;
    return e;
}

// With Shift held the key stays the lower-case 'm', and the Shift shows in modifiers alone.
// is_key_down answers for a first press: the repeat arrives as an event with echo set, but
// is_key_down('m') is false for it.
TEST(EventPump, KeysKeepTheirLayoutCodeAndMarkRepeats) {
    Pumped p;
    p.pump.handle(key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT));
    p.pump.handle(key(SDL_KEYDOWN, 'm', KMOD_LSHIFT));
    p.pump.handle(key(SDL_KEYDOWN, 'm', KMOD_LSHIFT, 1));
    p.pump.handle(key(SDL_KEYUP, SDLK_RIGHT));
    ASSERT_EQ(p.input.size(), 4u);
    EXPECT_EQ(p.input[0].key, keys::SHIFT);
    EXPECT_TRUE(p.input[1].is_key_down('m'));
    EXPECT_EQ(p.input[1].modifiers, MOD_SHIFT);
    EXPECT_TRUE(p.input[2].echo);
    EXPECT_FALSE(p.input[2].is_key_down('m'));
    EXPECT_EQ(p.input[3].key, keys::RIGHT);
    EXPECT_FALSE(p.input[3].pressed);
}

// Six raw events give three BACKs, one for each first press. The repeat of Escape and the two
// releases add nothing, so holding the key does not go back twice.
TEST(EventPump, EscapeTheMouseBackButtonAndTheSystemBackKeyAreOneBackEach) {
    Pumped p;
    SDL_Event events[] = {
        key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_ESCAPE, 0, 1), key(SDL_KEYUP, SDLK_ESCAPE),
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 5), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 5, 5),
        key(SDL_KEYDOWN, SDLK_AC_BACK),
    };
    p.pump.handle(events, std::size(events));
    ASSERT_EQ(p.input.size(), 3u);
    for (const auto& e : p.input) EXPECT_EQ(e.type, InputType::BACK);
}

TEST(EventPump, MouseCarriesButtonsModifiersAndWheel) {
    Pumped p;
    // SDL's mouse button event has no modifier field, so the MOD_CTRL expected on the click has to
    // be remembered from this key press.
    p.pump.handle(key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL));
    p.pump.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    // FLIPPED means the system has already reversed the scroll direction; the pump turns it back,
    // so 1.5 arrives as -1.5.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    wheel.wheel.mouseX = 30;
    wheel.wheel.mouseY = 40;
    p.pump.handle(wheel);
    p.pump.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21));
    ASSERT_EQ(p.input.size(), 4u);
    const InputEvent& down = p.input[1];
    EXPECT_EQ(down.type, InputType::MOUSE_BUTTON);
    EXPECT_EQ(down.button, MouseButton::LEFT);
    EXPECT_TRUE(down.pressed);
    EXPECT_EQ(down.position, (InputVec2{10, 20}));
    EXPECT_EQ(down.modifiers, MOD_CTRL);
    // The mask holds the buttons down after the event: the press already includes LEFT, and the
    // release below is back to 0.
    EXPECT_EQ(down.button_mask, BUTTON_MASK_LEFT);
    EXPECT_EQ(p.input[2].wheel, (InputVec2{0, -1.5f}));
    EXPECT_EQ(p.input[2].position, (InputVec2{30, 40}));
    EXPECT_EQ(p.input[3].button_mask, 0);
}

// The projector's window is the app's too, but its pointer events are not the interface's; keys still are.
TEST(EventPump, PointerEventsOverAnotherWindowAreDroppedKeysAreNot) {
    Pumped p;
    p.pump.set_main_window(1);
    // Window 1 lets all five events through and window 2 only the key, which makes six: the list
    // below ends with two KEYs, one from each window.
    for (Uint32 id : {1u, 2u}) {
        SDL_Event down = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
        down.button.windowID = id;
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = id;
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = id;
        SDL_Event touch = finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
        touch.tfinger.windowID = id;
        SDL_Event k = key(SDL_KEYDOWN, SDLK_a);
        k.key.windowID = id;
        for (const SDL_Event& e : {down, motion, wheel, touch, k}) p.pump.handle(e);
    }
    std::vector<InputType> types;
    for (const auto& e : p.input) types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<InputType>{InputType::MOUSE_BUTTON, InputType::MOUSE_MOTION, InputType::MOUSE_WHEEL,
                                             InputType::TOUCH_DOWN, InputType::KEY, InputType::KEY}));
}

// Eight raw events give five. Finger 100 gets index 0 and 200 gets index 1; lifting 100 frees 0
// for finger 300, while 200 keeps 1, as its later move shows. The two emulated events are dropped
// because the real touch or click has been reported already, and finger 999 has no index to move.
TEST(EventPump, ATouchArrivesOnceWithFingerIndicesInWindowPixels) {
    Pumped p;
    SDL_Event emulated_mouse = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 250, SDL_TOUCH_MOUSEID);
    SDL_Event emulated_touch = finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID);
    SDL_Event move = finger(SDL_FINGERMOTION, 200, 0.6f, 0.5f);
    // The motion is scaled like the position: 0.1 of a width of 1000 gives the relative 100
    // checked at the end.
    move.tfinger.dx = 0.1f;
    SDL_Event events[] = {
        finger(SDL_FINGERDOWN, 100, 0.5f, 0.5f), emulated_mouse, emulated_touch,
        finger(SDL_FINGERDOWN, 200, 0.25f, 1.0f),
        finger(SDL_FINGERUP, 100, 0.5f, 0.5f),
        finger(SDL_FINGERDOWN, 300, 0.0f, 0.0f),  // takes the free index 0
        move,
        finger(SDL_FINGERMOTION, 999, 0.1f, 0.1f),  // never went down
    };
    p.pump.handle(events, std::size(events));
    ASSERT_EQ(p.input.size(), 5u);
    struct Want {
        InputType type;
        int finger;
        InputVec2 pos;
    };
    // Positions are fractions times the view size: (0.25, 1.0) in 1000 by 500 becomes (250, 500).
    const Want want[] = {
        {InputType::TOUCH_DOWN, 0, {500, 250}}, {InputType::TOUCH_DOWN, 1, {250, 500}},
        {InputType::TOUCH_UP, 0, {500, 250}},   {InputType::TOUCH_DOWN, 0, {0, 0}},
        {InputType::TOUCH_MOVE, 1, {600, 250}},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(p.input[i].type, want[i].type) << i;
        EXPECT_EQ(p.input[i].finger, want[i].finger) << i;
        EXPECT_EQ(p.input[i].position, want[i].pos) << i;
    }
    EXPECT_EQ(p.input[4].relative, (InputVec2{100, 0}));
}

TEST(EventPump, PauseResumeAndCloseOnlyOnRealChanges) {
    Pumped p;
    p.pump.set_main_window(1);
    p.pump.handle(window(SDL_WINDOWEVENT_FOCUS_GAINED, 1));
    // Focus moves from the main window to the presentation window: no pause.
    SDL_Event moved[] = {window(SDL_WINDOWEVENT_FOCUS_LOST, 1), window(SDL_WINDOWEVENT_FOCUS_GAINED, 2)};
    p.pump.handle(moved, 2);
    EXPECT_TRUE(p.app.empty());
    // Two reasons to pause at once, and then a second minimize, still give a single PAUSE.
    // Likewise the restore and the focus gain below give one RESUME.
    SDL_Event away[] = {window(SDL_WINDOWEVENT_FOCUS_LOST, 2), window(SDL_WINDOWEVENT_MINIMIZED, 1)};
    p.pump.handle(away, 2);
    p.pump.handle(window(SDL_WINDOWEVENT_MINIMIZED, 1));
    EXPECT_TRUE(p.pump.is_paused());
    SDL_Event back[] = {window(SDL_WINDOWEVENT_RESTORED, 1), window(SDL_WINDOWEVENT_FOCUS_GAINED, 1)};
    p.pump.handle(back, 2);
    p.pump.handle(window(SDL_WINDOWEVENT_CLOSE, 2));  // the presentation window: not the app
    p.pump.handle(window(SDL_WINDOWEVENT_CLOSE, 1));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    p.pump.handle(quit);
    // The two CLOSEs are the main window's close and SDL_QUIT. Unlike pauses, they are not merged
    // into one.
    EXPECT_EQ(p.app, (std::vector<AppEvent>{AppEvent::PAUSE, AppEvent::RESUME, AppEvent::CLOSE, AppEvent::CLOSE}));
}

TEST(EventPump, InitAndPollWorkWithTheRealEventQueue) {
    Pumped p;
    ASSERT_TRUE(p.pump.init());
    SDL_Event e = key(SDL_KEYDOWN, 'p');
    e.key.type = SDL_KEYDOWN;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error, so the test insists on exactly 1.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    p.pump.poll();
    ASSERT_EQ(p.input.size(), 1u);
    EXPECT_TRUE(p.input[0].is_key_down('p'));
}

}  // namespace
}  // namespace vxr

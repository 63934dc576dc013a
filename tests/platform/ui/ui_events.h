#pragma once
// Synthetic input for interface tests: a scene tree with a UiRoot over a window, and short-hands for
// touches, mouse presses, keys and typed text, all dispatched through the tree as the event pump would.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"

namespace vxr::test {

class UiHarness {
public:
    explicit UiHarness(float w = 800, float h = 600, std::shared_ptr<Theme> theme = Theme::make_default()) {
        ui = tree.root().make_child<UiRoot>(std::move(theme));
        tree.set_input_handler(ui);
        ui->set_window_size(w, h);
        ui->update_layout();
    }

    InputStage touch_down(int finger, float x, float y) { return send(touch(InputType::TOUCH_DOWN, finger, x, y)); }
    InputStage touch_move(int finger, float x, float y) {
        InputEvent e = touch(InputType::TOUCH_MOVE, finger, x, y);
        auto it = _last.find(finger);
        if (it != _last.end()) e.relative = {x - it->second.x, y - it->second.y};
        return send(e);
    }
    InputStage touch_up(int finger, float x, float y) { return send(touch(InputType::TOUCH_UP, finger, x, y)); }
    // A tap: down and up at one spot.
    void tap(float x, float y, int finger = 0) {
        touch_down(finger, x, y);
        touch_up(finger, x, y);
    }
    // A drag from (x0, y0) to (x1, y1) in `steps` moves, then a release there.
    void drag(float x0, float y0, float x1, float y1, int steps = 8, int finger = 0) {
        touch_down(finger, x0, y0);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            touch_move(finger, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        }
        touch_up(finger, x1, y1);
    }
    InputStage mouse_button(bool pressed, float x, float y, MouseButton b = MouseButton::LEFT, std::uint8_t mods = 0) {
        InputEvent e;
        e.type = InputType::MOUSE_BUTTON;
        e.pressed = pressed;
        e.button = b;
        e.position = {x, y};
        e.modifiers = mods;
        return send(e);
    }
    InputStage mouse_move(float x, float y, std::uint8_t mask = 0) {
        InputEvent e;
        e.type = InputType::MOUSE_MOTION;
        e.position = {x, y};
        e.relative = {x - _mouse.x, y - _mouse.y};
        e.button_mask = mask;
        _mouse = {x, y};
        return send(e);
    }
    InputStage wheel(float x, float y, float dy, float dx = 0) {
        InputEvent e;
        e.type = InputType::MOUSE_WHEEL;
        e.position = {x, y};
        e.wheel = {dx, dy};
        return send(e);
    }
    InputStage key(KeyCode k, std::uint8_t mods = 0) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = k;
        e.pressed = true;
        e.modifiers = mods;
        return send(e);
    }
    InputStage text(const std::string& t) {
        InputEvent e;
        e.type = InputType::TEXT;
        e.text = t;
        return send(e);
    }
    // One frame of `dt` seconds: process, deferred calls, timers, frees (as the frame loop orders them).
    void frame(double dt = 1.0 / 60) {
        tree.process(dt);
        tree.flush_deferred();
        tree.timers().advance(dt);
        tree.flush_frees();
    }

    SceneTree tree;
    UiRoot* ui = nullptr;

private:
    static InputEvent touch(InputType t, int finger, float x, float y) {
        InputEvent e;
        e.type = t;
        e.finger = finger;
        e.position = {x, y};
        return e;
    }
    InputStage send(const InputEvent& e) {
        if (e.is_touch()) _last[e.finger] = e.position;
        return tree.dispatch_input(e);
    }
    std::map<int, InputVec2> _last;
    InputVec2 _mouse;
};

}  // namespace vxr::test

#pragma once
// ChromeLayer: the layer of controls over the output preview: the navigation bar, the side panels, the
// status bar, the status line and the modal dialogs, drawn with the canvas in interface pixels (the
// window's pixels), and the touch handling they share: a press remembers where it went down and clears
// the touch flags; a drag past PANEL_TAP_SLOP marks the touch as a scroll and scrolls the open panel;
// the release taps whatever lies under it, dialogs first. Hidden as a whole in performance mode.
// Implements DialogPort. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/dialog_port.h"
#include "controller/nav_bar.h"
#include "controller/panel_kit.h"
#include "platform/scene/node.h"

namespace vxr {

class StatusLine;

class ChromeLayer : public Node, public DialogPort {
public:
    ChromeLayer(Theme& theme, NavBar& nav, StatusBarModel& bar, PanelKit& kit, StatusLine& status);

    void set_screen_size(Vec2 size) { _screen = size; }
    Vec2 screen_size() const { return _screen; }
    // The Back request and keys no control took.
    std::function<void()> on_back;
    std::function<void(const InputEvent&)> on_key;

    bool input(const InputEvent& event) override;
    bool unhandled_input(const InputEvent& event) override;
    void draw(Canvas& canvas) override;

    // DialogPort
    void error(const std::string& title, const std::string& body, std::function<void()> on_retry) override;
    void note(const std::string& title, const std::string& body) override;
    bool any_open() const override { return !_dialogs.empty(); }
    bool dismiss_topmost() override;

    struct DialogButton {
        std::string text;
        std::function<void()> fn;
        bool accent = false;
    };
    struct Dialog {
        std::string title;
        std::string body;
        bool red = false;
        std::vector<DialogButton> buttons;
    };
    const std::vector<Dialog>& dialogs() const { return _dialogs; }
    // Presses a dialog button of the topmost dialog, as a tap would.
    bool press_dialog_button(const std::string& text);

    // A finished tap at `pos`, as the release of a touch that stayed within the slop reports it.
    void tap(Vec2 pos);
    // Row rectangles of the visible panel (for hit tests and tests): index -> rect; hidden rows absent.
    std::vector<std::pair<int, Rect2>> panel_row_rects(const SidePanel& panel) const;

private:
    void _press(Vec2 pos);
    void _move(Vec2 pos, Vec2 rel);
    void _release(Vec2 pos);
    bool _tap_dialog(Vec2 pos);
    bool _tap_panel(Vec2 pos);
    std::vector<Rect2> _dialog_button_rects(const Dialog& d) const;
    Rect2 _dialog_rect() const;

    Theme& _theme;
    NavBar& _nav;
    StatusBarModel& _bar;
    PanelKit& _kit;
    StatusLine& _status;
    Vec2 _screen{1280, 720};
    std::vector<Dialog> _dialogs;
    bool _down = false;
    Vec2 _down_pos;
    float _moved = 0.0f;
};

}  // namespace vxr

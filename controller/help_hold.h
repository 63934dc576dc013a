#pragma once
// HelpHold: the registry of controls and their help keys, and the hold that shows a control's card. A
// single finger held still on a registered control (not an "area") for HELP_HOLD_SEC opens its card as a
// note dialog; the touch is then swallowed, so lifting the finger does not also work the control. A
// second finger, a lift or a drag past PANEL_TAP_SLOP stops the hold; an open dialog blocks it.
// Main thread.
//
//   HelpHold help(timers, flags, ui, dialogs);
//   kit.set_help([&](Control* c, const std::string& key, const std::string& kind) { help.add(c, key, kind); });
//   help.start();                       // makes the hold timer
//   every event, before the interface: help.on_input(event);
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller/panel_kit.h"
#include "platform/scene/input_event.h"
#include "platform/scene/timers.h"

namespace vxr {

class DialogPort;
class UiRoot;

struct HelpTarget {
    Ref<Control> control;
    std::string key;
    std::string kind;  // "row", "header", "nav" or "area"
};

class HelpHold {
public:
    static constexpr double HELP_HOLD_SEC = 0.55;

    HelpHold(Timers& timers, TouchFlags& flags, UiRoot& ui, DialogPort& dialogs)
        : _timers(timers), _flags(flags), _ui(ui), _dialogs(dialogs) {}

    // `_help_register`: the key normalised part by part (trimmed, upper-cased).
    void add(Control* control, const std::string& key, const std::string& kind = "row");
    const std::vector<HelpTarget>& targets() const { return _targets; }

    void start();
    void on_input(const InputEvent& e);
    bool holding() const { return _timer && _timer->is_running(); }

    // `_help_target_at`: the smallest live, visible registered control at `window_pos` (the hovered
    // control's own entries when the toolkit knows one); null for none. Drops entries of freed controls.
    const HelpTarget* target_at(InputVec2 window_pos);
    // `_help_show`: the card for `key` as a note; false (and a log line) when there is none.
    bool show(const std::string& key);

private:
    void _press(InputVec2 p);
    void _fire();

    Timers& _timers;
    TouchFlags& _flags;
    UiRoot& _ui;
    DialogPort& _dialogs;
    std::vector<HelpTarget> _targets;
    std::unique_ptr<Timer> _timer;
    std::set<int> _fingers;
    InputVec2 _pos;
    float _moved = 0.0f;
    bool _mouse_down = false;
};

}  // namespace vxr

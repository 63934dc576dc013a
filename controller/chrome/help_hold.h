#pragma once
// HelpHold: the registry of controls and their help keys, the hold that shows a control's card, and help
// mode. A single finger held still on a registered control (not an "area") for HELP_HOLD_SEC opens its
// card as a note dialog; the touch is then swallowed, so lifting the finger does not also work the
// control. A second finger, a lift or a drag past PANEL_TAP_SLOP stops the hold; an open dialog blocks it.
// In help mode no hold runs: the next tap on a row or an area (not a header, a navigation cell or a row
// of the HELP section, which keep working) ends help mode and opens that control's card instead of
// working it. Main thread.
//
//   HelpHold help(timers, flags, ui, dialogs, status);
//   kit.set_help([&](Control* c, const std::string& key, const std::string& kind) { help.add(c, key, kind); });
//   help.start();                       // makes the hold timer
//   every event, before the interface: help.on_input(event);
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller/kit/panel_kit.h"
#include "platform/scene/input_event.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/timers.h"

namespace vxr {

class DialogPort;
class StatusLine;
class Toggle;
class UiRoot;

struct HelpTarget {
    Ref<Control> control;
    std::string key;
    std::string kind;  // "row", "header", "nav" or "area"
};

class HelpHold {
public:
    static constexpr double HELP_HOLD_SEC = 0.55;

    HelpHold(Timers& timers, TouchFlags& flags, UiRoot& ui, DialogPort& dialogs, StatusLine& status)
        : _timers(timers), _flags(flags), _ui(ui), _dialogs(dialogs), _status(status) {}

    // The key normalised part by part (trimmed, upper-cased).
    void add(Control* control, const std::string& key, const std::string& kind = "row");
    const std::vector<HelpTarget>& targets() const { return _targets; }

    void start();
    void on_input(const InputEvent& e);
    bool holding() const { return _timer && _timer->is_running(); }

    // The smallest live, visible registered control at `window_pos` (among the control
    // the pointer hovers and its ancestors when there is one, else by each entry's visible, clipped
    // rectangle); null for none. Drops entries of freed controls.
    const HelpTarget* target_at(InputVec2 window_pos);
    // The card for `key` as a note; false (and a log line) when there is none. The help-mode
    // form adds a line about help mode, and flashes when there is no card.
    bool show(const std::string& key, bool in_help_mode = false);

    // The flag, the "Help mode" toggle set to match without firing, the held prompt on
    // the status line (on) or the line cleared (off).
    void set_help_mode(bool on);
    bool help_mode() const { return _help_mode; }
    void set_mode_toggle(Toggle* toggle) { _mode_toggle = toggle; }
    // A help-mode tap at `window_pos`; true when it took the tap (help mode ended, the
    // touch swallowed, the card shown once the event has been handled).
    bool intercept(InputVec2 window_pos);

private:
    void _first_down(InputVec2 p);
    void _press(InputVec2 p);
    void _fire();

    Timers& _timers;
    TouchFlags& _flags;
    UiRoot& _ui;
    DialogPort& _dialogs;
    StatusLine& _status;
    std::vector<HelpTarget> _targets;
    bool _help_mode = false;
    Ref<Toggle> _mode_toggle;
    std::unique_ptr<Timer> _timer;
    std::set<int> _fingers;
    InputVec2 _pos;
    float _moved = 0.0f;
    bool _mouse_down = false;
    Lifetime _alive;
};

}  // namespace vxr

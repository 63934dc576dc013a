#pragma once
// DialogPort: the modal dialogs the controller opens, as the widget kit's dialog offers them (an error
// notice with an optional RETRY; a confirmation; a note), and the topmost-dialog query the Back key and
// the help gestures use. The chrome implements it; tests use a recording fake. Main thread.
#include <functional>
#include <string>

namespace vxr {

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // Red title; RETRY (calling on_retry once) only when on_retry is set, else DISMISS only.
    virtual void error(const std::string& title, const std::string& body, std::function<void()> on_retry) = 0;
    virtual void note(const std::string& title, const std::string& body) = 0;
    // Whether a dialog is open that is not closing.
    virtual bool any_open() const = 0;
    // Dismisses the topmost open dialog as its cancel; false when none is open.
    virtual bool dismiss_topmost() = 0;
};

}  // namespace vxr

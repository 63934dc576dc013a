#pragma once
// DialogPort: the modal dialogs the controller opens, as the widget kit's dialog offers them (an error
// notice with an optional RETRY, a confirmation, a note), and the topmost-dialog query the Back key and
// the help gestures use. The chrome layer implements it with J6Dialog; tests use a recording fake.
// Main thread.
#include <functional>
#include <string>

namespace vxr {

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // Red title; RETRY (calling on_retry once) only when on_retry is set, else DISMISS only.
    virtual void error(const std::string& title, const std::string& body, std::function<void()> on_retry) = 0;
    virtual void note(const std::string& title, const std::string& body) = 0;
    // [cancel][accept] (no accept button when `accept` is empty); accepting calls on_accept once; cancel, the scrim or a dismissal call on_cancel.
    virtual void confirm(const std::string& title, const std::string& body, const std::string& accept,
                         std::function<void()> on_accept, const std::string& cancel,
                         std::function<void()> on_cancel) = 0;
    // The same in red, for a step that deletes or clears something for good.
    virtual void confirm_destructive(const std::string& title, const std::string& body, const std::string& accept,
                                     std::function<void()> on_accept, const std::string& cancel,
                                     std::function<void()> on_cancel) = 0;
    // Replaces the topmost open dialog's body (upper-cased); false when none is open.
    virtual bool set_topmost_body(const std::string& body) = 0;
    // Whether a dialog is open that is not closing.
    virtual bool any_open() const = 0;
    // Dismisses the topmost open dialog as its cancel; false when none is open.
    virtual bool dismiss_topmost() = 0;
};

}  // namespace vxr

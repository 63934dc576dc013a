#pragma once
// J6ErrorBar: the inline error strip of the browser screens: a red dot, the message upper-cased and a
// RETRY button shown only with a retry callback. Hidden until show_error; clear() hides it and forgets
// the callback. RETRY takes the callback, clears the bar, then calls it, so a retry that fails again and
// shows a new error leaves the bar shown. Starts hidden. Logs nothing.
//
//   bar->show_error("list failed — timeout", [this] { reload(); });
#include <functional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"

namespace vxr {

class J6ErrorBar : public PanelContainer {
public:
    J6ErrorBar();

    void show_error(const std::string& message, std::function<void()> on_retry = {});
    void clear();

    Label* label() const { return _label; }
    Button* retry_button() const { return _retry; }
    bool has_retry() const { return static_cast<bool>(_on_retry); }

private:
    void _press_retry();

    ColorRect* _dot = nullptr;
    Label* _label = nullptr;
    Button* _retry = nullptr;
    std::function<void()> _on_retry;
};

}  // namespace vxr

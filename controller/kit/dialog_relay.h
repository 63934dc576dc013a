#pragma once
// DialogRelay: the dialogs every concern opens, held by the spine from its construction and handed to
// the chrome layer once start-up has made it. Before that (and after the chrome layer went) a dialog is
// refused with a log line naming its title, and nothing counts as open. Main thread.
#include <string>

#include "controller/kit/dialog_port.h"
#include "controller/kit/show_module.h"
#include "platform/os/log.h"

namespace vxr {

class DialogRelay : public DialogPort {
public:
    void attach(DialogPort& dialogs) { _to.fill(dialogs); }
    void detach() { _to.clear(); }

    void error(const std::string& title, const std::string& body, std::function<void()> on_retry) override {
        if (_ready(title)) _to->error(title, body, std::move(on_retry));
    }
    void note(const std::string& title, const std::string& body) override {
        if (_ready(title)) _to->note(title, body);
    }
    void confirm(const std::string& title, const std::string& body, const std::string& accept,
                 std::function<void()> on_accept, const std::string& cancel,
                 std::function<void()> on_cancel) override {
        if (_ready(title)) _to->confirm(title, body, accept, std::move(on_accept), cancel, std::move(on_cancel));
    }
    void confirm_destructive(const std::string& title, const std::string& body, const std::string& accept,
                             std::function<void()> on_accept, const std::string& cancel,
                             std::function<void()> on_cancel) override {
        if (_ready(title))
            _to->confirm_destructive(title, body, accept, std::move(on_accept), cancel, std::move(on_cancel));
    }
    bool set_topmost_body(const std::string& body) override { return _to.present() && _to->set_topmost_body(body); }
    bool any_open() const override { return _to.present() && _to->any_open(); }
    bool dismiss_topmost() override { return _to.present() && _to->dismiss_topmost(); }

private:
    bool _ready(const std::string& title) {
        if (!_to.present()) log_line("ui", "dialog before the interface exists, not shown: %s", title.c_str());
        return _to.present();
    }

    Optional<DialogPort> _to;  // absent: before the chrome layer exists
};

}  // namespace vxr

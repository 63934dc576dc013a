#pragma once
// StatusLine: the interface's one status line. flash() shows a message for STATUS_FLASH_SEC of frame time;
// hold() shows one until the next message (the no-clips text, the help-mode prompt). The newest message
// always wins: a timed message hides the line only when no newer message has taken it over since.
// Model only: the chrome draws text() while visible(). Main thread; timers on frame time.
//
//   StatusLine status(tree.timers());
//   status.flash("EFFECT: BLOOM");
#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Timers;

class StatusLine {
public:
    static constexpr double STATUS_FLASH_SEC = 2.5;

    explicit StatusLine(Timers& timers);

    void flash(const std::string& text);
    void hold(const std::string& text);

    const std::string& text() const { return _text; }
    bool visible() const { return _visible; }
    std::uint64_t token() const { return _token; }

    Signal<> changed;

private:
    void _show(const std::string& text);

    Timers& _timers;
    std::string _text;
    bool _visible = false;
    std::uint64_t _token = 0;
    Lifetime _alive;
};

}  // namespace vxr

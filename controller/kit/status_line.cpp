/*
 * Each message advances a shared token, and a flash's timer hides the line only while that token
 * is unchanged.
 */
#include "controller/kit/status_line.h"

#include "platform/scene/timers.h"

namespace vxr {

StatusLine::StatusLine(Timers& timers) : _timers(timers) {}

void StatusLine::_show(const std::string& text) {
    _text = text;
    _visible = true;
    ++_token;
    changed.emit();
}

void StatusLine::flash(const std::string& text) {
    _show(text);
    // Read after _show advances it; an earlier copy would never match.
    std::uint64_t mine = _token;
    _timers.after(
        STATUS_FLASH_SEC,
        [this, mine] {
            if (_token != mine) return;
            _visible = false;
            changed.emit();
        },
        _alive.token());
}

void StatusLine::hold(const std::string& text) { _show(text); }

}  // namespace vxr

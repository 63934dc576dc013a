/*
 * Adds up frame time while changes are pending and calls the save function when due.
 */
#include "controller/settings/settings_flush.h"

#include <cmath>

namespace vxr {

void SettingsFlush::process(double delta_sec) {
    if (!_dirty) return;
    if (std::isfinite(delta_sec) && delta_sec > 0.0) _accum += delta_sec;
    if (_accum < SAVE_DELAY_SEC) return;
    // Reset before the write, so a failed save waits another full delay instead of retrying every
    // frame.
    _accum = 0.0;
    _write();
}

bool SettingsFlush::flush_now() {
    if (!_dirty) return false;
    _accum = 0.0;
    return _write();
}

bool SettingsFlush::_write() {
    _dirty = false;
    bool ok = !_save || _save();
    if (!ok) _dirty = true;  // a failed write keeps the changes pending
    return ok;
}

}  // namespace vxr

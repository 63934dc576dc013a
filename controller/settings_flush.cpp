/*
 * Gathers frame time while a change is pending, then saves once; both paths clear the flag before
 * the callback, so one raised during it survives.
 */
#include "controller/settings_flush.h"

#include <cmath>

namespace vxr {

void SettingsFlush::process(double delta_sec) {
    if (!_dirty) return;
    if (std::isfinite(delta_sec) && delta_sec > 0.0) _accum += delta_sec;
    if (_accum < SAVE_DELAY_SEC) return;
    _accum = 0.0;
    _dirty = false;
    if (_save) _save();
}

bool SettingsFlush::flush_now() {
    if (!_dirty) return false;
    _dirty = false;
    _accum = 0.0;
    if (_save) _save();
    return true;
}

}  // namespace vxr

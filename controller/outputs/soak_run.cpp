/*
 * Turns the settings into a bounded run and starts it after a delay; apply_settings() must come
 * before arm(), which gives up when no name is set.
 */
#include "controller/outputs/soak_run.h"

#include <algorithm>

#include "controller/settings/settings_file.h"
#include "platform/os/log.h"
#include "platform/scene/timers.h"

namespace vxr {

std::string soak_run_name(const std::string& raw) {
    std::string out;
    for (char c : raw) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (ok) out += c;
        // Counts kept characters, not those read, so dropped ones do not use up the 40.
        if (out.size() >= 40) break;
    }
    return out.empty() ? "run" : out;
}

void SoakRun::apply_settings(const SettingsRecord& r) {
    const PerfSettings& perf = r.perf;
    // Empty must stay empty, since it means no run: soak_run_name() would turn it into "run" and
    // arm one.
    _run = perf.s4_run.empty() ? std::string() : soak_run_name(perf.s4_run);
    _secs = std::clamp(perf.s4_secs, 10.0, 3600.0);
    _delay = std::clamp(perf.s4_delay, 0.0, 600.0);
}

void SoakRun::arm(std::function<SoakContext()> context) {
    if (_run.empty()) return;
    _context = std::move(context);
    log_line("s4", "run '%s' armed \u2014 starts in %.0f s, lasts %.0f s", _run.c_str(), _delay, _secs);
    _timers.after(_delay, [this] { start(); }, _alive.token());
}

void SoakRun::start() {
    if (_run.empty() || _sampler) return;
    _sampler = _host.make_sampler();
    if (!_sampler) return;
    _sampler->start(_run, _secs, _context ? _context() : SoakContext{});
}

}  // namespace vxr

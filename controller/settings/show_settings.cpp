/*
 * Ties the settings record to its file: load fills the record, save gathers the present values
 * into it and writes it out, and a flag makes only the first failure of a streak be reported.
 */
#include "controller/settings/show_settings.h"

#include "platform/os/log.h"

namespace vxr {

// The callback holds this object's address, so the object must stay where it was built.
ShowSettings::ShowSettings(std::string path) : _path(std::move(path)), _flush([this] { return save(); }) {}

bool ShowSettings::load() {
    _load = load_settings_file(_path, _record);
    return _load.ok();
}

bool ShowSettings::save() {
    collect.emit(_record);
    if (!save_settings_file(_path, _record)) {
        const bool first = !_failing;
        _failing = true;
        if (first) {
            log_line("settings", "cannot write %s; the changes stay pending", _path.c_str());
            write_failed.emit();
        }
        return false;
    }
    _failing = false;
    log_line("settings", "saved %s", _path.c_str());
    return true;
}

}  // namespace vxr

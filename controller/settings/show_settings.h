#pragma once
// ShowSettings: the show's settings file (settings.cfg in the data folder) as the controller keeps it.
// One SettingsRecord holds every key: it is read once at start-up, before any builder, and the concerns
// prime themselves from it; before every write each concern hands its present values back (`collect`),
// so keys of concerns that are not built yet keep the values read and reach the file unchanged. Writing
// is load, set the owned keys, save: hand-edited keys, the read-only keys and unknown sections survive.
// When is decided by SettingsFlush: 1.5 s of frame time after the first unsaved change, at once on pause
// and close; a write that fails keeps the changes pending (logged and announced once per failing streak).
// Main thread.
//
//   ShowSettings settings(data_dir + "/settings.cfg");
//   settings.load();                  // missing or damaged file: every default stays
//   fx.read_settings(settings.record());
//   settings.collect.connect([&](SettingsRecord& r) { fx.write_settings(r); });
//   on a change: settings.mark_dirty();   each frame, last: settings.process(dt);
#include <string>

#include "controller/settings/settings_file.h"
#include "controller/settings/settings_flush.h"
#include "platform/scene/signal.h"

namespace vxr {

class ShowSettings {
public:
    explicit ShowSettings(std::string path);

    const std::string& path() const { return _path; }
    SettingsRecord& record() { return _record; }
    const SettingsRecord& record() const { return _record; }

    // Reads the file into the record (`load_settings`); true when a file was read. Once.
    bool load();
    // What load() found: a damaged or oversize file is kept as .bad (kept_as) and every default stays.
    const ConfigLoadResult& load_result() const { return _load; }
    void mark_dirty() { _flush.mark_dirty(); }
    bool dirty() const { return _flush.dirty(); }
    void process(double delta_sec) { _flush.process(delta_sec); }
    bool flush_now() { return _flush.flush_now(); }
    // Collects and writes now, whatever the flag says; false when nothing was written.
    bool save();

    // Before every write: each concern puts its present values into the record.
    Signal<SettingsRecord&> collect;
    // The first write of a failing streak failed (the changes stay pending).
    Signal<> write_failed;

private:
    std::string _path;
    SettingsRecord _record;
    SettingsFlush _flush;
    ConfigLoadResult _load;
    bool _failing = false;
};

}  // namespace vxr

#pragma once
// SettingsFlush: when the settings file is written. mark_dirty() on every change that is saved; the file is
// written once SAVE_DELAY_SEC of frame time have passed since the first unsaved change (later changes do
// not postpone it), and at once by flush_now() (pause, close). The write itself is the owner's function;
// when it reports failure the changes stay marked unsaved, so the next flush, pause or close tries again
// instead of the values being lost at the next close. Main thread.
#include <functional>

namespace vxr {

class SettingsFlush {
public:
    static constexpr double SAVE_DELAY_SEC = 1.5;

    // `save` answers whether the file was written.
    explicit SettingsFlush(std::function<bool()> save) : _save(std::move(save)) {}

    void mark_dirty() { _dirty = true; }
    bool dirty() const { return _dirty; }
    // Called last in every frame with the frame's delta.
    void process(double delta_sec);
    // Writes now when changes are pending; true when it wrote.
    bool flush_now();

private:
    bool _write();

    std::function<bool()> _save;
    bool _dirty = false;
    double _accum = 0.0;
};

}  // namespace vxr

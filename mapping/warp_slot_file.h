#pragma once
// WarpSlotFile: the six warp slots of the output warp in warp.cfg, one section "slot_<n>" each, every
// position a fraction of the output size (so a slot saved at one output size loads proportionally at
// another). Saving keeps every other section; the file is written atomically by the config layer, and
// a file that does not parse is kept beside it as warp.cfg.bad before anything replaces it.
// Loading refuses a slot whose stored positions are not finite or lie absurdly far outside the output
// (beyond MAX_FRACTION output sizes): one log line, the file kept as .bad, the surface untouched, so such
// a warp is never drawn. Main thread.
//
//   WarpSlotFile slots(data_dir + "/warp.cfg");
//   slots.save(3, warp.surface, {1920, 1080});
//   if (slots.load(1, warp.surface, out_size) == WarpSlotFile::Load::LOADED) warp.rebuild();
#include <string>

#include "platform/gfx/geometry.h"

namespace vxr {

class WarpSurface;

class WarpSlotFile {
public:
    static constexpr int SLOT_COUNT = 6;
    // A stored position beyond this many output sizes from the origin is no warp anyone made by hand.
    static constexpr double MAX_FRACTION = 16.0;

    enum class Load { LOADED, EMPTY, REFUSED };

    explicit WarpSlotFile(std::string path) : _path(std::move(path)) {}

    // "slot_<n>".
    static std::string section(int slot);
    static bool valid_slot(int slot) { return slot >= 1 && slot <= SLOT_COUNT; }

    // Writes `surface` into the slot; false (with a log line) for a slot out of range or a failed write.
    bool save(int slot, const WarpSurface& surface, Vec2 out_size) const;
    // EMPTY when the file does not load or the slot has no corners; REFUSED (log line, file kept as
    // .bad) when its values are unusable; else the surface holds the slot, scaled by out_size.
    Load load(int slot, WarpSurface& surface, Vec2 out_size) const;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

}  // namespace vxr

/*
 * Keeps the warp slots as sections of one config file. Saving rewrites the file around one
 * section; loading runs the stored values through warp_slot_fault and changes the caller's surface
 * only on LOADED.
 */
#include "mapping/warp_slot_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/config_file.h"
#include "engine/warp_surface.h"
#include "mapping/warp_slot_check.h"
#include "platform/os/files.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

std::string file_bytes(const std::string& path) {
    std::string bytes;
    read_file(path, bytes);  // never throws: a folder or a pipe in the file's place reads as nothing
    return bytes;
}

}  // namespace

std::string WarpSlotFile::section(int slot) { return "slot_" + std::to_string(slot); }

bool WarpSlotFile::save(int slot, const WarpSurface& surface, Vec2 out_size) const {
    if (!valid_slot(slot)) {
        log_line("warp", "slot %d not saved: slots are 1..%d", slot, SLOT_COUNT);
        return false;
    }
    SectionedConfigFile cfg;
    // Reading first carries the other slots over, since save writes the whole file.
    cfg.load(_path);  // missing or malformed (kept as .bad by the loader): a fresh file
    surface.save_to(cfg, section(slot), out_size);
    return cfg.save(_path);
}

WarpSlotFile::Load WarpSlotFile::load(int slot, WarpSurface& surface, Vec2 out_size) const {
    if (!valid_slot(slot)) return Load::EMPTY;
    SectionedConfigFile cfg;
    if (!cfg.load(_path).ok()) return Load::EMPTY;
    const std::string sec = section(slot);
    // A slot without corners counts as never saved, so it gives EMPTY and not REFUSED, and no .bad
    // copy is made.
    if (!cfg.has_key(sec, "corners")) return Load::EMPTY;
    if (std::string fault = warp_slot_fault(cfg, sec); !fault.empty()) {
        std::string err;
        const bool kept = keep_bad_copy(_path, file_bytes(_path), &err);
        if (kept) {
            log_line("warp", "%s [%s] refused: %s; the file is kept as %s", _path.c_str(), sec.c_str(),
                     fault.c_str(), config_bad_path(_path).c_str());
        } else {
            log_line("warp", "%s [%s] refused: %s; keeping it as .bad failed: %s", _path.c_str(), sec.c_str(),
                     fault.c_str(), err.c_str());
        }
        return Load::REFUSED;
    }
    // The values go into a copy, so a load_from that fails partway leaves the caller's surface as
    // it was.
    WarpSurface candidate = surface;
    if (!candidate.load_from(cfg, sec, out_size)) return Load::EMPTY;
    surface = candidate;
    return Load::LOADED;
}

}  // namespace vxr

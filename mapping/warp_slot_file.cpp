#include "mapping/warp_slot_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/config_file.h"
#include "engine/warp_surface.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

bool sane(const std::vector<Vec2d>& points) {
    for (const Vec2d& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        if (std::fabs(p.x) > WarpSlotFile::MAX_FRACTION || std::fabs(p.y) > WarpSlotFile::MAX_FRACTION) return false;
    }
    return true;
}

// Why the slot's stored values cannot be used, or "" when they can.
std::string slot_fault(const SectionedConfigFile& cfg, const std::string& section) {
    const WarpConfigKeys keys = WarpConfigKeys::with_prefix("");
    // A value that is not a list of finite points reads as empty.
    const std::vector<Vec2d> corners = cfg.get_vec2_array(section, keys.corners);
    if (corners.size() != 4) return "corners are not four finite points";
    if (!sane(corners)) return "a corner lies far outside the output";
    if (cfg.has_key(section, keys.offsets)) {
        const std::vector<Vec2d> offsets = cfg.get_vec2_array(section, keys.offsets, {{NAN, NAN}});
        if (!sane(offsets)) return "a mesh offset is not finite or lies far outside the output";
    }
    return "";
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string WarpSlotFile::section(int slot) { return "slot_" + std::to_string(slot); }

bool WarpSlotFile::save(int slot, const WarpSurface& surface, Vec2 out_size) const {
    if (!valid_slot(slot)) {
        log_line("warp", "slot %d not saved: slots are 1..%d", slot, SLOT_COUNT);
        return false;
    }
    SectionedConfigFile cfg;
    cfg.load(_path);  // missing or malformed (kept as .bad by the loader): a fresh file
    surface.save_to(cfg, section(slot), out_size);
    return cfg.save(_path);
}

WarpSlotFile::Load WarpSlotFile::load(int slot, WarpSurface& surface, Vec2 out_size) const {
    if (!valid_slot(slot)) return Load::EMPTY;
    SectionedConfigFile cfg;
    if (!cfg.load(_path).ok()) return Load::EMPTY;
    const std::string sec = section(slot);
    if (!cfg.has_key(sec, "corners")) return Load::EMPTY;
    if (std::string fault = slot_fault(cfg, sec); !fault.empty()) {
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
    WarpSurface candidate = surface;
    if (!candidate.load_from(cfg, sec, out_size)) return Load::EMPTY;
    surface = candidate;
    return Load::LOADED;
}

}  // namespace vxr

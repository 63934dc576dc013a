// regions.cfg and the six mask sets. Every writer reads the file first and writes back every section it
// does not own (the image mask's "raster_mask", the "guides" setting, anything else). A section whose
// numbers are not finite or beyond any use is refused whole, with a log line, and the file as it was is
// kept beside it as regions.cfg.bad before the next save rewrites it without that section.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/config_file.h"
#include "core/storage.h"
#include "engine/region_compositor.h"
#include "mapping/region_check.h"
#include "mapping/region_editor.h"
#include "platform/os/files.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// Stores the masks in a sectioned text file and brings them back, with outlines held as fractions
// of the output size so that a mapping can be reopened at another size. Mask i is written to the
// section region_i, beside a shared "regions" section with the count. Mask sets reuse this path:
// save_set first saves the live masks and then copies their sections out of the regions file,
// while load_set puts a set's sections into that file, clears the compositor and runs load_saved.
std::string section_name(int i) { return "region_" + std::to_string(i); }

std::string read_bytes(const std::string& path) {
    std::string bytes;
    read_file(path, bytes);  // never throws: a folder or a pipe in the file's place reads as nothing
    return bytes;
}

Vec2 v2(Vec2d p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

// Gives false without writing when there is no compositor, path or output size, and otherwise the
// result of the file's save. save_set relies on that answer.
bool RegionEditor::_save() {
    if (!comp || _save_path.empty()) return false;
    SectionedConfigFile f;
    f.load(_save_path);  // a missing or damaged file (kept as .bad by the loader) starts empty
    const Vec2 size = _out_size();
    if (size.x <= 0 || size.y <= 0) return false;
    // On an output of 1920 by 1080, the point (960, 270) is stored as (0.5, 0.25).
    auto frac = [size](Vec2 p) { return Vec2d{p.x / size.x, p.y / size.y}; };
    // Without a storage object only the file name is kept, and load_saved joins it to clips_dir
    // again. An empty path stays empty and means that the mask has no clip of its own.
    auto rel = [this](const std::string& path) {
        if (path.empty()) return std::string();
        return storage ? storage->rel(path) : std::filesystem::path(path).filename().string();
    };
    const int n = comp->region_count();
    f.set("regions", "count", n);
    f.set("regions", "follow_deck", comp->follow_deck_all());
    for (int i = 0; i < n; ++i) {
        const std::string s = section_name(i);
        std::vector<Vec2d> pts;
        for (Vec2 p : comp->get_points(i)) pts.push_back(frac(p));
        f.set(s, "points", pts);
        f.set(s, "effect", comp->get_effect(i));
        f.set(s, "clip", rel(comp->get_clip(i)));
        std::vector<std::string> clips;
        for (const std::string& c : comp->get_clip_list(i)) clips.push_back(rel(c));
        f.set(s, "clips", clips);
        f.set(s, "clip_pos", comp->get_clip_pos(i));
        const Vec2 cs = comp->get_content_scale(i), co = comp->get_content_offset(i), cp = comp->get_content_pivot(i);
        // The content values are written as the compositor gives them; only the points, the warp
        // and its domain depend on the output size.
        f.set(s, "content_scale", Vec2d{cs.x, cs.y});
        f.set(s, "content_offset", Vec2d{co.x, co.y});
        f.set(s, "content_rotation", static_cast<double>(comp->get_content_rotation(i)));
        f.set(s, "content_pivot", Vec2d{cp.x, cp.y});
        f.set(s, "content_fit", static_cast<int>(comp->get_content_fit(i)));
        f.set(s, "geo_scale", static_cast<double>(comp->get_geo_scale(i)));
        f.set(s, "geo_rot", static_cast<double>(comp->get_geo_rot(i)));
        // load_saved falls back to these keys where the new ones are missing. The new ones have
        // just been written, so the old would only be stale copies.
        for (const char* legacy : {"scale", "offset", "angle"}) f.erase_key(s, legacy);
        if (WarpSurface* w = comp->get_warp(i)) w->save_to(f, s, size, "warp_");
        const Rect2 d = comp->warp_domain(i);
        f.set(s, "warp_domain", Rect2d{d.x / size.x, d.y / size.y, d.w / size.x, d.h / size.y});
    }
    // Removes what a save with more masks left behind: with n = 2 and sections up to region_4, the
    // sections 2, 3 and 4 go. The walk ends at the first number that has no section.
    for (int i = n; f.has_section(section_name(i)); ++i) f.erase_section(section_name(i));
    return f.save(_save_path);
}

// Changes one key in the file as it stands on disk, so switching the guides does not also store
// mask edits that are still under way.
void RegionEditor::_save_guides() {
    if (_save_path.empty()) return;
    SectionedConfigFile f;
    f.load(_save_path);
    f.set("guides", "projector", projector_guides);
    f.save(_save_path);
}

// Adds the file's masks to those the compositor already holds, so a caller that wants to replace
// them must clear it first, as load_set does. A file that does not load changes nothing.
void RegionEditor::load_saved() {
    if (!comp || _save_path.empty()) return;
    SectionedConfigFile f;
    if (!f.load(_save_path).ok()) return;
    // Read before the size test, so the setting is taken over even while the output has no size.
    projector_guides = f.get_bool("guides", "projector", true);
    const Vec2 size = _out_size();
    if (size.x <= 0 || size.y <= 0) return;
    // The compositor must work with the same size the fractions are multiplied by below.
    comp->set_output_size(size);
    comp->set_follow_deck_all(f.get_bool("regions", "follow_deck", false));
    // A count beyond the sections the file holds reads only those.
    const std::int64_t count =
        std::clamp<std::int64_t>(f.get_int("regions", "count", 0), 0, static_cast<std::int64_t>(f.sections().size()));
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        const std::string s = section_name(i);
        // A section without points describes no outline; it is passed over and does not count as
        // refused.
        if (!f.has_key(s, "points")) continue;
        // Checked before add_region, so a refused section leaves no half-filled mask in the
        // compositor.
        const std::string why = region_section_fault(f, s);
        if (!why.empty()) {
            log_line("regions", "%s [%s] refused: %s", _save_path.c_str(), s.c_str(), why.c_str());
            ++refused;
            continue;
        }
        std::vector<Vec2> pts;
        for (Vec2d p : f.get_vec2_array(s, "points")) pts.push_back({static_cast<float>(p.x * size.x), static_cast<float>(p.y * size.y)});
        // m can differ from i: if region_1 is refused on an empty compositor, region_2 becomes
        // mask 1. From here on the compositor is addressed by m and the file by s.
        const int m = comp->add_region(pts);
        // Negative numbers become 0. An index beyond the effect table is kept up to 65536, and the
        // FX button then shows it as a number.
        comp->set_effect(m, static_cast<int>(std::clamp<std::int64_t>(f.get_int(s, "effect", 0), 0, 1 << 16)));
        if (!clips_dir.empty()) {
            auto resolve = [this](const std::string& name) {
                if (name.empty()) return std::string();
                if (storage) return storage->resolve(clips_dir, name);
                const std::string p = (std::filesystem::path(clips_dir) / name).string();
                return std::filesystem::exists(p) ? p : std::string();
            };
            const std::string clip = f.get_text(s, "clip", "");
            std::vector<std::string> list;
            int pos = 0;
            for (const std::string& name : f.get_text_array(s, "clips")) {
                const std::string r = resolve(name);
                if (r.empty()) continue;
                // The position is found by name because clips that no longer resolve are left out.
                // Of a, b and c, with a gone and c current, c ends up at position 1. If the
                // current clip itself is gone, pos stays 0.
                if (name == clip) pos = static_cast<int>(list.size());
                list.push_back(r);
            }
            // The single clip is tried only when no listed one could be resolved; if that fails
            // too, the mask gets no clip.
            if (!list.empty()) {
                comp->set_clip_list(m, list, pos);
            } else if (const std::string r = resolve(clip); !r.empty()) {
                comp->set_clip(m, r);
            }
        }
        // The content transform, with the legacy keys where the new ones are missing.
        double legacy_factor = 1.0;
        Vec2 scale{1, 1};
        if (f.has_key(s, "content_scale")) {
            scale = v2(f.get_vec2(s, "content_scale", {1, 1}));
        } else if (const ConfigValue* v = f.get(s, "scale")) {
            // The old key held either a pair or a single number. The single number is also kept as
            // legacy_factor, because the old offset has to be multiplied by it.
            if (v->type() == ConfigType::VEC2) {
                scale = v2(f.get_vec2(s, "scale", {1, 1}));
            } else {
                legacy_factor = f.get_real(s, "scale", 1.0);
                scale = {static_cast<float>(legacy_factor), static_cast<float>(legacy_factor)};
            }
        }
        comp->set_content_scale(m, scale);
        Vec2 offset{0, 0};
        if (f.has_key(s, "content_offset")) {
            offset = v2(f.get_vec2(s, "content_offset", {0, 0}));
        } else {
            const Vec2d o = f.get_vec2(s, "offset", {0, 0});
            // The old offset had the opposite sign and did not include the scale: a scale of 2
            // with an offset of (0.1, 0) becomes (-0.2, 0). With a pair as the scale the factor is
            // 1 and only the sign turns.
            offset = {static_cast<float>(-o.x * legacy_factor), static_cast<float>(-o.y * legacy_factor)};
        }
        comp->set_content_offset(m, offset);
        comp->set_content_rotation(
            m, static_cast<float>(f.has_key(s, "content_rotation") ? f.get_real(s, "content_rotation", 0)
                                                                   : f.get_real(s, "angle", 0)));
        comp->set_content_pivot(m, v2(f.get_vec2(s, "content_pivot", {0.5, 0.5})));
        // Values outside 0 to 4 go to the nearer end, so 9 becomes 4.
        comp->set_content_fit(m, static_cast<int>(std::clamp<std::int64_t>(f.get_int(s, "content_fit", 0), 0, 4)));
        const double gs = f.get_real(s, "geo_scale", 1.0);
        // A zero or negative scale is replaced by 1, since a mask cannot be sized by it.
        comp->restore_geo(m, static_cast<float>(gs > 0 ? gs : 1.0), static_cast<float>(f.get_real(s, "geo_rot", 0.0)));
        if (WarpSurface* w = comp->get_warp(m)) w->load_from(f, s, size, "warp_");
        // Undoes the division in _save. A section without this key hands over an empty rectangle.
        const Rect2d d = f.get_rect(s, "warp_domain", {0, 0, 0, 0});
        comp->adopt_warp_domain(m, {static_cast<float>(d.x * size.x), static_cast<float>(d.y * size.y),
                                    static_cast<float>(d.w * size.x), static_cast<float>(d.h * size.y)});
    }
    if (refused > 0) {
        // The file as it was stays beside the one the next save writes without the refused masks.
        std::string err;
        // The bytes are read from the disk again rather than saved from f, so the copy is the file
        // exactly as it was.
        if (keep_bad_copy(_save_path, read_bytes(_save_path), &err)) {
            log_line("regions", "%d mask section(s) of %s refused; the file is kept as %s", refused, _save_path.c_str(),
                     config_bad_path(_save_path).c_str());
        } else {
            log_line("regions", "%d mask section(s) of %s refused, and the file could not be kept: %s", refused,
                     _save_path.c_str(), err.c_str());
        }
        _set_hint(std::to_string(refused) + " MASK" + (refused == 1 ? "" : "S") + " IN REGIONS.CFG REFUSED \u2014 KEPT AS REGIONS.CFG.BAD");
    }
    _stripes_dirty = true;
}

// ---------------------------------------------------------------------------------------------------------
// Mask sets: each a copy of "regions" and every "region_" section.

namespace {

std::string set_path(const std::string& dir, int n) { return dir + "/set_" + std::to_string(n) + ".cfg"; }
// rfind with position 0 matches only at the start of the name. "guides" and "raster_mask" fail the
// test, so sets neither carry them nor replace them.
bool is_mask_section(const std::string& s) { return s == "regions" || s.rfind("region_", 0) == 0; }

// Adds to the target without clearing it. save_set passes an empty one, so a set holds nothing but
// mask sections.
void copy_sections(const SectionedConfigFile& from, SectionedConfigFile& to) {
    for (const std::string& s : from.sections()) {
        if (!is_mask_section(s)) continue;
        for (const std::string& k : from.keys(s))
            if (const ConfigValue* v = from.get(s, k)) to.set(s, k, *v);
    }
}

}  // namespace

// -1 stands for a number outside 1 to 6, no sets folder, or a file that does not load. A file that
// loads but has no count gives 0, which callers treat as an existing set.
int RegionEditor::set_count_of(int n) const {
    if (n < 1 || n > 6 || _sets_dir.empty()) return -1;
    SectionedConfigFile f;
    if (!f.load(set_path(_sets_dir, n)).ok()) return -1;
    return static_cast<int>(std::clamp<std::int64_t>(f.get_int("regions", "count", 0), 0, 1 << 20));
}

bool RegionEditor::save_set(int n) {
    if (n < 1 || n > 6 || _sets_dir.empty() || !comp) return false;
    SectionedConfigFile regions;
    // A set is copied from the regions file: one that could not be written would give the masks before.
    if (!_save() || !regions.load(_save_path).ok()) {
        _set_hint("COULD NOT SAVE SET " + std::to_string(n));
        return false;
    }
    // Starts empty instead of from the old set, so no section of the set being overwritten
    // survives in it.
    SectionedConfigFile out;
    copy_sections(regions, out);
    std::error_code ec;
    // The error code only keeps this call from throwing; a folder that could not be made shows
    // itself when the save below fails.
    std::filesystem::create_directories(_sets_dir, ec);
    if (!out.save(set_path(_sets_dir, n))) {
        _set_hint("COULD NOT SAVE SET " + std::to_string(n));
        return false;
    }
    _set_hint("SET " + std::to_string(n) + " SAVED \u00B7 " + std::to_string(comp->region_count()) + " MASKS");
    _renew_sets_rows();
    return true;
}

// Returns before the regions file or the screen is touched if the set does not load.
bool RegionEditor::load_set(int n) {
    if (n < 1 || n > 6 || _sets_dir.empty() || !comp) return false;
    SectionedConfigFile set;
    if (!set.load(set_path(_sets_dir, n)).ok()) return false;
    // The current file is the base, so its other sections outlast the change. Its mask sections
    // are erased before the set's go in; otherwise a set of 2 masks over a file of 5 would leave
    // the last 3 sections behind.
    SectionedConfigFile f;
    f.load(_save_path);
    for (const std::string& s : f.sections())
        if (is_mask_section(s)) f.erase_section(s);
    for (const std::string& s : set.sections())
        for (const std::string& k : set.keys(s))
            if (const ConfigValue* v = set.get(s, k)) f.set(s, k, *v);
    f.save(_save_path);
    // The compositor must be empty before load_saved, which only adds. The selection and the draft
    // belong to the old masks and go with them.
    comp->clear();
    _selected = -1;
    _drawing = false;
    _draft.clear();
    _picker->hide();
    _sync_selection();
    load_saved();
    _sets->hide();
    // Counted after loading, so sections that were refused are not included.
    _set_hint("SET " + std::to_string(n) + " LOADED \u00B7 " + std::to_string(comp->region_count()) + " MASKS");
    return true;
}

}  // namespace vxr

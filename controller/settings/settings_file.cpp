/*
 * Moves the show's settings between a SettingsRecord and the parsed file by walking one section
 * table in both directions, so a key has the same name and member for reading and writing. Loading
 * parses the file, fills the record and logs from the record, so the log shows values after their
 * rules were applied. Saving parses the file on disk again, sets the owned keys in that copy and
 * writes it back. Nothing is kept between calls.
 */
#include "controller/settings/settings_file.h"

#include <algorithm>
#include <string_view>

#include "controller/settings/settings_sections.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr const char* TAG = "settings";

// For DUAL the returned pointer points into `buf`, so the caller must keep `buf` alive and
// unchanged while using it; display_mode 0 with dual_feed 1 gives "DUAL·PLAYER". MIRROR leaves
// `buf` untouched.
const char* display_label(const DeckSettings& d, std::string& buf) {
    if (d.display_mode == 1) return "MIRROR";
    buf = std::string("DUAL\u00b7") + (d.dual_feed == 1 ? "PLAYER" : "TEX");
    return buf.c_str();
}

// The name of a kept choice's value, clamped to its names.
const char* choice_name(const EffectValues& values, int effect, std::string_view key) {
    const EffectDescription& d = effect_descriptions()[static_cast<std::size_t>(effect)];
    // `key` must be a parameter of this effect with at least one name, since the index is used
    // unchecked and the clamp below needs an upper bound of 0 or more. With three names, a value
    // of 5 picks index 2.
    const EffectParam& p = d.params[static_cast<std::size_t>(effect_param_index(d, key))];
    const int i = std::clamp(static_cast<int>(values.get(effect, key)), 0, static_cast<int>(p.names.size()) - 1);
    return p.names[static_cast<std::size_t>(i)].c_str();
}

void log_restored(const SettingsRecord& s) {
    std::string display;
    log_line(TAG, "restored mode=%s bpm=%.0f fx=%d clip=%d aswitch=%s display=%s uiflip=%s",
             MODE_NAMES[std::clamp(s.deck.mode, 0, 3)], s.deck.bpm, s.deck.effect, s.deck.clip,
             s.deck.audio_switch ? "true" : "false", display_label(s.deck, display), s.deck.ui_flip ? "true" : "false");
    log_line(TAG, "audio in: gain=%.1fx floor=%.2f sens=%.2fx", s.deck.audio_gain, s.deck.audio_floor,
             s.deck.audio_sens);
    const EffectValues& fx = s.effects;
    const int glitch = effect_index("Glitch"), bloom = effect_index("Bloom"), displace = effect_index("Displace"),
              trails = effect_index("Trails"), slit = effect_index("Slit-Scan"), solarize = effect_index("Solarize");
    log_line(TAG, "glitch: count=%.0f size=%.1f%% aspect=%.2f", fx.get(glitch, "block_count"),
             fx.get(glitch, "block_size"), fx.get(glitch, "block_aspect"));
    log_line(TAG, "bloom: threshold=%.2f radius=%.2f%%", fx.get(bloom, "threshold"), fx.get(bloom, "radius"));
    log_line(TAG, "displace: pattern=%s scale=%.2f speed=%.2fx", choice_name(fx, displace, "pattern"),
             fx.get(displace, "scale"), fx.get(displace, "speed"));
    log_line(TAG, "trails: blend=%s decay=%.2f", choice_name(fx, trails, "blend"), fx.get(trails, "decay"));
    // One value printed twice, since each frame of span is one strip: 12 reads "12 frames (=12
    // strips)".
    log_line(TAG, "slitscan: direction=%s span=%.0f frames (=%.0f strips)", choice_name(fx, slit, "direction"),
             fx.get(slit, "span"), fx.get(slit, "span"));
    log_line(TAG, "solarize: mode=%s threshold=%.2f", choice_name(fx, solarize, "mode"),
             fx.get(solarize, "threshold"));
}

}  // namespace

void read_settings(const SectionedConfigFile& file, SettingsRecord& rec) {
    // Each section's `part` points to a different struct type, so the lambda is generic and is
    // compiled once per type.
    settings_sections().for_each(
        [&](const auto& section) { read_rows(file, section.name, section.rows, rec.*section.part); });
}

void write_settings(const SettingsRecord& rec, SectionedConfigFile& file) {
    settings_sections().for_each(
        [&](const auto& section) { write_rows(section.rows, rec.*section.part, section.name, file); });
}

bool settings_hdmi_plays_clips(const SettingsRecord& record) {
    return record.deck.display_mode == 0 && record.deck.dual_feed == 1;
}

ConfigLoadResult load_settings_file(const std::string& path, SettingsRecord& record) {
    SectionedConfigFile file;
    ConfigLoadResult res = file.load(path);
    if (!res.ok()) return res;
    read_settings(file, record);
    log_restored(record);
    return res;
}

// Because the file is loaded at every save, hand edits made while the show runs survive, except on
// owned keys, which take the record's values.
bool save_settings_file(const std::string& path, const SettingsRecord& record) {
    SectionedConfigFile file;
    ConfigLoadResult res = file.load(path);
    if (res.status == ConfigLoadStatus::UNREADABLE) {
        // Starting afresh would replace a file we could not read, and everything in it with it.
        log_line(TAG, "not saving: %s exists but cannot be read (%s)", path.c_str(), res.reason.c_str());
        return false;
    }
    // MISSING and MALFORMED leave `file` empty; a malformed file is already kept as .bad (or save refuses).
    write_settings(record, file);
    return file.save(path);
}

}  // namespace vxr

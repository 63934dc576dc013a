#include "controller/settings/settings_file.h"

#include <algorithm>

#include "controller/settings/settings_sections.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr const char* TAG = "settings";

const char* display_label(const DeckSettings& d, std::string& buf) {
    if (d.display_mode == 1) return "MIRROR";
    buf = std::string("DUAL\u00b7") + (d.dual_feed == 1 ? "PLAYER" : "TEX");
    return buf.c_str();
}

void log_restored(const SettingsRecord& s) {
    std::string display;
    log_line(TAG, "restored mode=%s bpm=%.0f fx=%d clip=%d aswitch=%s display=%s uiflip=%s",
             MODE_NAMES[std::clamp(s.deck.mode, 0, 3)], s.deck.bpm, s.deck.effect, s.deck.clip,
             s.deck.audio_switch ? "true" : "false", display_label(s.deck, display), s.deck.ui_flip ? "true" : "false");
    log_line(TAG, "audio in: gain=%.1fx floor=%.2f sens=%.2fx", s.deck.audio_gain, s.deck.audio_floor,
             s.deck.audio_sens);
    log_line(TAG, "glitch: count=%.0f size=%.1f%% aspect=%.2f", s.glitch.block_count, s.glitch.block_size,
             s.glitch.block_aspect);
    log_line(TAG, "bloom: threshold=%.2f radius=%.2f%%", s.bloom.threshold, s.bloom.radius);
    log_line(TAG, "displace: pattern=%s scale=%.2f speed=%.2fx",
             DISPLACE_PATTERN_NAMES[std::clamp(s.displace.pattern, 0, 1)], s.displace.scale, s.displace.speed);
    log_line(TAG, "trails: blend=%s decay=%.2f", TRAILS_BLEND_NAMES[std::clamp(s.trails.blend, 0, 1)], s.trails.decay);
    log_line(TAG, "slitscan: direction=%s span=%.0f frames (=%.0f strips)",
             SLITSCAN_DIR_NAMES[std::clamp(s.slitscan.direction, 0, 1)], s.slitscan.span, s.slitscan.span);
    log_line(TAG, "solarize: mode=%s threshold=%.2f", SOLARIZE_MODE_NAMES[std::clamp(s.solarize.mode, 0, 1)],
             s.solarize.threshold);
}

}  // namespace

void read_settings(const SectionedConfigFile& file, SettingsRecord& rec) {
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

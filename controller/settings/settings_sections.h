#pragma once
// The settings file's sections, one table each: every key with its type, built-in default, rule on
// reading, owned or read only, and the member of SettingsRecord it fills (row kinds: settings_table.h).
// read_settings and write_settings (settings_file.h) run them in the order listed here, which is also
// the order of a fresh file's sections ([perf] and [triggers] are read only, so a fresh file lacks them).
// Built once, read only after that.
//
//   settings_sections().for_each([&](const auto& section) {
//       read_rows(file, section.name, section.rows, record.*section.part);
//   });
#include <cstdint>
#include <vector>

#include "controller/settings/settings_file.h"
#include "controller/settings/settings_table.h"

namespace vxr {

// A lane's beats per slot: 1, 2, 4 or 8, the nearest, a tie going to the smaller.
int snap_bps(std::int64_t beats);

template <class S>
struct SettingsSection {
    const char* name;
    S SettingsRecord::*part;
    std::vector<Row<S>> rows;
};

struct SettingsSections {
    SettingsSection<DeckSettings> deck;
    SettingsSection<RecSettings> rec;
    SettingsSection<DdpSettings> ddp;
    SettingsSection<LinkSettings> link;
    SettingsSection<OscSettings> osc;
    SettingsSection<PerfSettings> perf;
    SettingsSection<TrackingSettings> tracking;
    SettingsSection<TriggerSpecs> triggers;
    SettingsSection<SeqSettings> seq;
    SettingsSection<ModSettings> mod;
    SettingsSection<HelpSettings> help;
    SettingsSection<FlipSettings> flip;
    // One per effect with saved keys, in effect order, each from the effect's description.
    std::vector<SettingsSection<EffectValues>> effects;
    SettingsSection<ClipSourceSettings> clip_sources;

    template <class F>
    void for_each(F&& f) const {
        f(deck);
        f(rec);
        f(ddp);
        f(link);
        f(osc);
        f(perf);
        f(tracking);
        f(triggers);
        f(seq);
        f(mod);
        f(help);
        f(flip);
        for (const SettingsSection<EffectValues>& section : effects) f(section);
        f(clip_sources);
    }
};

const SettingsSections& settings_sections();

}  // namespace vxr

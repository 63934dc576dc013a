// Feeds arbitrary bytes to the sectioned config reader (every .cfg and lane file goes through it), then
// the readers behind it: the warp slot test, the region section test and the sequence record. What parses
// must write back to text that parses to the same text; nothing may crash, hang or read out of bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/clip_id.h"
#include "core/config_file.h"
#include "engine/sequence.h"
#include "mapping/region_check.h"
#include "mapping/warp_slot_check.h"

#include "platform/os/log.h"

// The reader's warning lines (a number beyond 64 bits) would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxr::set_log_sink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vxr::SectionedConfigFile f;
    if (!f.parse(text).ok()) {
        if (!f.empty()) std::abort();  // a failed read leaves nothing behind
        return 0;
    }
    const std::string written = f.to_text();
    vxr::SectionedConfigFile again;
    if (!again.parse(written).ok() || again.to_text() != written) std::abort();

    for (const std::string& section : f.sections()) {
        (void)vxr::warp_slot_fault(f, section);
        (void)vxr::region_section_fault(f, section);
        for (const std::string& key : f.keys(section)) {
            if (!f.has_key(section, key)) std::abort();
            (void)f.get_text(section, key, "");
            (void)f.get_vec2_array(section, key);
            const double r = f.get_real(section, key, 0.0);
            if (!std::isfinite(r)) std::abort();  // typed reads give the default for what is not finite
        }
    }
    if (auto seq = vxr::read_sequence(f)) {
        for (const std::string& id : seq->entries)
            if (!vxr::is_clip_id(id)) std::abort();
    }
    return 0;
}

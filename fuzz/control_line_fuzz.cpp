// Feeds arbitrary bytes to the control-line parser as one line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/link/link_control.h"

// Lines that don't parse as messages pass unchecked; a message aborts the run if its fps, quality,
// bpm or phase is not finite, or if a SEQ "slot" operation names a slot outside 1 to 6.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    vxr::LinkLineResult r = vxr::LinkControl::parse_line(line);
    if (r.kind == vxr::LinkLineKind::MESSAGE) {
        const auto& m = r.message;
        if (!std::isfinite(m.fps) || !std::isfinite(m.quality) || !std::isfinite(m.bpm) || !std::isfinite(m.phase))
            std::abort();
        if (m.type == vxr::LinkMessageType::SEQ && m.op == "slot" && (m.slot < 1 || m.slot > 6)) std::abort();
    }
    return 0;
}

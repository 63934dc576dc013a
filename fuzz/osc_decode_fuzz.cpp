// Feeds arbitrary datagrams to the OSC decoder; every message it emits must survive a re-encode and
// decode unchanged.
#include <cstdint>
#include <cstdlib>

#include "net/osc/osc_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) size = 8192;  // the receiver never decodes more
    vxr::osc_decode(data, size, [](vxr::OscMessage&& m) {
        std::vector<vxr::OscValue> args;
        for (const auto& a : m.args) {
            if (auto* i = std::get_if<std::int32_t>(&a)) args.emplace_back(std::int64_t{*i});
            else if (auto* r = std::get_if<double>(&a)) args.emplace_back(*r);
            else args.emplace_back(std::get<std::string>(a));
        }
        vxr::OscBytes again = vxr::osc_encode_message(m.address, args);
        int seen = 0;
        vxr::osc_decode(again.data(), again.size(), [&](vxr::OscMessage&& back) {
            ++seen;
            if (back.address != m.address || back.args != m.args) std::abort();
            return true;
        });
        if (seen != 1) std::abort();
        return true;
    });
    return 0;
}

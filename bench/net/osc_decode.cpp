// OSC decode speed: our decoder against liblo's lo_message_deserialise on the same datagrams (single
// messages of the kinds the instrument receives and sends). Prints figures; asserts nothing.
#include <lo/lo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "net/osc/osc_codec.h"

namespace {

std::vector<vxr::OscBytes> workload() {
    using vxr::OscValue;
    std::vector<vxr::OscBytes> msgs = {
        vxr::osc_encode_message("/vxr/xfade", {0.25}),
        vxr::osc_encode_message("/vxr/fx/intensity", {0.8}),
        vxr::osc_encode_message("/vxr/seq/slot", {std::int64_t{3}, std::string("b")}),
        vxr::osc_encode_message("/vxr/out/clip", {std::string("night_drive_loop.mp4")}),
        vxr::osc_encode_message("/vxr/out/track/head", {0.41, 0.52, 0.9, std::int64_t{1}}),
        vxr::osc_encode_message("/vxr/tap", {}),
    };
    return msgs;
}

template <typename F>
double per_second(const std::vector<vxr::OscBytes>& msgs, F decode_one) {
    const int rounds = 200000;
    double best = 0;
    for (int trial = 0; trial < 5; ++trial) {
        auto t0 = std::chrono::steady_clock::now();
        long n = 0;
        for (int r = 0; r < rounds; ++r)
            for (const auto& m : msgs) n += decode_one(m);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, n / s);
    }
    return best;
}

}  // namespace

int main() {
    auto msgs = workload();
    double ours = per_second(msgs, [](const vxr::OscBytes& m) {
        int got = 0;
        vxr::osc_decode(m.data(), m.size(), [&](vxr::OscMessage&& msg) {
            got += !msg.address.empty();
            return true;
        });
        return got;
    });
    double lo = per_second(msgs, [](const vxr::OscBytes& m) {
        int result = 0;
        // liblo takes a non-const buffer but does not write to it.
        lo_message msg = lo_message_deserialise(const_cast<std::uint8_t*>(m.data()), m.size(), &result);
        if (!msg) return 0;
        int got = lo_message_get_argc(msg) >= 0;
        lo_message_free(msg);
        return got;
    });
    std::printf("net.osc_decode_per_s = %.0f msg/s\n", ours);
    std::printf("net.osc_decode_liblo_per_s = %.0f msg/s\n", lo);
    std::printf("net.osc_decode.ratio = %.2f\n", ours / lo);
    std::printf("# ours over liblo's lo_message_deserialise, same %zu messages, best of 5 runs\n", msgs.size());
    return 0;
}

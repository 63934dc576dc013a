// Feeds arbitrary bytes through the H.264 stream guard in pieces, with a stand-in decoder that "gives a
// picture" at each access-unit delimiter byte: what it holds never passes its bound by more than a piece,
// and every byte is either passed on or counted as dropped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "net/link/h264_stream_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MAX = 4096;
    vxr::H264StreamGuard guard(MAX, "fuzz");
    std::uint64_t fed = 0;
    auto feed = [&](const std::uint8_t* p, std::size_t n) {
        fed += n;
        int pictures = 0;
        for (std::size_t i = 0; i < n; ++i) pictures += p[i] == 0x09;
        return pictures;
    };
    auto reset = [] {};
    std::size_t at = 0, biggest = 0;
    while (at < size) {
        // The first byte of each piece says how long it is.
        std::size_t n = std::min<std::size_t>(size - at - 1, static_cast<std::size_t>(data[at]) * 64 + 1);
        guard.push(data + at + 1, n, feed, reset);
        biggest = std::max(biggest, n);
        if (guard.pending() > MAX + biggest) std::abort();
        at += n + 1;
        if (n == 0) break;
    }
    std::uint64_t given = 0;
    at = 0;
    while (at < size) {
        std::size_t n = std::min<std::size_t>(size - at - 1, static_cast<std::size_t>(data[at]) * 64 + 1);
        given += n;
        at += n + 1;
        if (n == 0) break;
    }
    if (fed + guard.dropped_bytes() != given) std::abort();
    return 0;
}

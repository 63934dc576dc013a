// Feeds arbitrary bytes to the URL readers and the percent codec: decoding what was encoded gives the
// bytes back, and a host is lower-case and free of the characters that end one.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (vxr::percent_decode(vxr::percent_encode(text)) != text) std::abort();
    (void)vxr::percent_decode(text);
    const std::string host = vxr::url_host(text);
    for (unsigned char c : host)
        if (std::isupper(c) || c == '/' || c == '?' || c == '#' || c == '@') std::abort();
    (void)vxr::url_scheme(text);
    (void)vxr::is_loopback_url(text);
    return 0;
}

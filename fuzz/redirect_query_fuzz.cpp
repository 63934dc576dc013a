// Feeds arbitrary bytes as the browser's request line on the sign-in's loopback listener.
#include <cstdint>
#include <string>

#include "net/drive/redirect_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    volatile std::size_t n = vxr::redirect_query_params(line).size();
    (void)n;
    return 0;
}

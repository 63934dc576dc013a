// Feeds arbitrary bytes as a drive listing page and as the token endpoint's reply.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/drive/drive_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const vxr::DrivePage page = vxr::parse_drive_page(body);
    for (const vxr::DriveItem& it : page.items) {
        if (it.size < 0) std::abort();
        if (!it.is_folder && it.mime_type.rfind("video/", 0) != 0) std::abort();
    }
    if (auto t = vxr::parse_token_reply(body); t && t->expires_in_sec && !std::isfinite(*t->expires_in_sec))
        std::abort();
    return 0;
}

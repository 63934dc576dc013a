// Feeds arbitrary bytes as the clip server's "/clips" reply: the list and every row read by type.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/clips/clip_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<vxr::Json> reply = vxr::json_parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) return 0;
    const vxr::ClipList list = vxr::clip_list_from_reply(*reply);
    for (const vxr::Json& c : list.clips) {
        if (!vxr::clip_entry_fault(c).empty()) std::abort();  // a refused entry never reaches the rows
        const vxr::ClipRow row = vxr::clip_row(c);
        if (row.text.rfind("  " + row.name + "   ", 0) != 0) std::abort();
    }
    return 0;
}

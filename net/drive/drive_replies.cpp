/*
 * Turns reply bodies into plain structs in two steps: json_parse gives a value or nothing, then
 * read_text copies one key at a time and reports a wrong JSON type through its return value. The
 * page reader uses that report to drop a single entry and carry on, while the token reader gives
 * up the whole reply.
 */
#include "net/drive/drive_replies.h"

#include <cmath>

#include "platform/os/json.h"

namespace vxr {
namespace {

// The text at `key`, `def` when absent; false when the key holds anything but a text.
bool read_text(const Json& o, const char* key, std::string& out, const std::string& def = "") {
    auto it = o.find(key);
    if (it == o.end()) {
        out = def;
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

DrivePage parse_drive_page(const std::string& body) {
    DrivePage page;
    std::optional<Json> parsed = json_parse(body);
    if (!parsed || !parsed->is_object()) return page;
    const Json& j = *parsed;
    // A missing or non-array "files" leaves the items empty, yet the page token below is still
    // read.
    if (auto files = j.find("files"); files != j.end() && files->is_array()) {
        for (const Json& f : *files) {
            if (!f.is_object()) continue;
            DriveItem it;
            std::string size;
            if (!read_text(f, "mimeType", it.mime_type) || !read_text(f, "id", it.id) ||
                !read_text(f, "name", it.name, "?") || !read_text(f, "thumbnailLink", it.thumbnail_link) ||
                !read_text(f, "size", size)) {
                ++page.refused;
                continue;
            }
            it.is_folder = it.mime_type == DRIVE_FOLDER_MIME;
            // rfind from position 0 is a prefix test: "video/mp4" stays, "image/png" is skipped
            // without counting as refused.
            if (!it.is_folder && it.mime_type.rfind("video/", 0) != 0) continue;
            // The size comes as a decimal string; anything else (or a negative or huge one) counts as 0.
            if (!size.empty() && size.size() <= 18 && size.find_first_not_of("0123456789") == std::string::npos) {
                // At most 18 digits means at most 999999999999999999, below the 64-bit limit of
                // about 9.22e18, so stoll cannot throw here.
                it.size = std::stoll(size);
            }
            page.items.push_back(std::move(it));
        }
    }
    // A token of the wrong type reads as "last page", which keeps the items already gathered.
    if (!read_text(j, "nextPageToken", page.next_page_token)) page.next_page_token.clear();
    return page;
}

std::optional<TokenReply> parse_token_reply(const std::string& body) {
    std::optional<Json> parsed = json_parse(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& j = *parsed;
    TokenReply t;
    if (!read_text(j, "access_token", t.access_token) || !read_text(j, "refresh_token", t.refresh_token) ||
        !read_text(j, "error", t.error)) {
        return std::nullopt;
    }
    if (auto it = j.find("expires_in"); it != j.end()) {
        if (!it->is_number()) return std::nullopt;
        const double v = it->get<double>();
        if (std::isfinite(v)) t.expires_in_sec = v;
    }
    return t;
}

}  // namespace vxr

#pragma once
// The drive's JSON replies read by type: one page of a folder listing and the token endpoint's answer.
// A key of the wrong JSON type refuses its listing entry, or the whole token reply; nothing here throws.
// Pure functions, any thread.
//
//   DrivePage page = parse_drive_page(reply.body);   // page.items, page.next_page_token
//   std::optional<TokenReply> t = parse_token_reply(reply.body);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr {

inline constexpr const char* DRIVE_FOLDER_MIME = "application/vnd.google-apps.folder";

struct DriveItem {
    std::string id;
    std::string name;
    std::string mime_type;
    std::int64_t size = 0;  // bytes; 0 for folders
    bool is_folder = false;
    std::string thumbnail_link;
};

struct DrivePage {
    std::vector<DriveItem> items;  // folders and videos, in the reply's order
    std::string next_page_token;   // empty on the last page
    int refused = 0;               // entries with a key of the wrong type
};

struct TokenReply {
    std::string access_token, refresh_token, error;  // empty when absent
    std::optional<double> expires_in_sec;            // a finite number when present
};

// Not JSON, or not an object: an empty page.
DrivePage parse_drive_page(const std::string& body);
// Nothing when the body is not a JSON object or a key has the wrong type.
std::optional<TokenReply> parse_token_reply(const std::string& body);

}  // namespace vxr

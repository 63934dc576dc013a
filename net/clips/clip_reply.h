#pragma once
// The clip server's "/clips" reply read by type: which entries are clips, and what each row shows. A key
// of the wrong JSON type refuses its entry; nothing here throws. Pure functions, any thread.
//
//   ClipList list = clip_list_from_reply(reply);   // list.clips: the entries that passed
//   ClipRow row = clip_row(list.clips[0]);         // "  a.mp4   12.0 MB"
#include <string>

#include "platform/os/json.h"

namespace vxr {

struct ClipList {
    bool ok = true;     // false: "clips" is there but not a list
    Json clips = Json::array();  // the entries that are objects with every key of its type
    int refused = 0;    // objects refused for a key of the wrong type
    std::string why;    // the first refusal's reason
};

struct ClipRow {
    std::string name = "?";  // "?" when the entry has none
    std::string text;        // "  %s   %s MB", then "  [%s]" while the server still downloads it
    bool busy = false;       // "downloading" neither absent, null nor "done"
};

// Why one entry is refused: "name" not a text, "size_mb" not a number, "downloading" neither null nor a
// text; empty when the entry is fine.
std::string clip_entry_fault(const Json& entry);
ClipList clip_list_from_reply(const Json& reply);
ClipRow clip_row(const Json& entry);
// A JSON number as its plain decimal text: a whole number with one decimal zero ("12.0"), else unrounded.
std::string plain_number_text(double v);

}  // namespace vxr

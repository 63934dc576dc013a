/*
 * Turns loosely typed JSON into a checked clip list, and single entries into row text. The list
 * step drops and counts entries whose keys have the wrong type; the row step tests types again, so
 * it also copes with an entry that was not checked.
 */
#include "net/clips/clip_reply.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vxr {

std::string plain_number_text(double v) {
    if (!std::isfinite(v)) return "0";
    char buf[64];
    // 12 gives "12.0" and 12.34 gives "12.34". From 1e15 up, whole numbers also take the shortest
    // form, so 1e20 gives "1e+20".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string clip_entry_fault(const Json& c) {
    // An absent key is no fault: {} passes, {"size_mb": "12"} does not.
    auto wrong = [&](const char* key, auto fits) {
        auto it = c.find(key);
        return it != c.end() && !fits(*it);
    };
    if (wrong("name", [](const Json& v) { return v.is_string(); })) return "\"name\" is not a text";
    if (wrong("size_mb", [](const Json& v) { return v.is_number(); })) return "\"size_mb\" is not a number";
    if (wrong("downloading", [](const Json& v) { return v.is_null() || v.is_string(); }))
        return "\"downloading\" is not a text";
    return {};
}

ClipList clip_list_from_reply(const Json& reply) {
    ClipList out;
    if (!reply.is_object()) return out;
    auto it = reply.find("clips");
    // An absent or null "clips" counts as an empty list with ok still true; another non-array
    // value clears ok.
    if (it == reply.end() || it->is_null()) return out;
    if (!it->is_array()) {
        out.ok = false;
        return out;
    }
    for (const Json& c : *it) {
        if (!c.is_object()) continue;  // skipped without a word, as before
        const std::string bad = clip_entry_fault(c);
        if (bad.empty()) {
            out.clips.push_back(c);
        } else if (++out.refused == 1) {
            out.why = bad;
        }
    }
    return out;
}

ClipRow clip_row(const Json& c) {
    ClipRow row;
    if (!c.is_object()) return row;
    if (auto it = c.find("name"); it != c.end() && it->is_string()) row.name = it->get<std::string>();
    double mb = 0;
    if (auto it = c.find("size_mb"); it != c.end() && it->is_number()) mb = it->get<double>();
    row.text = "  " + row.name + "   " + plain_number_text(mb) + " MB";
    if (auto it = c.find("downloading"); it != c.end() && it->is_string()) {
        const std::string s = it->get<std::string>();
        // Status text other than "done" marks the row busy: a.mp4 with size 12 and "queued" reads
        // "  a.mp4   12.0 MB  [queued]".
        if (s != "done") {
            row.busy = true;
            row.text += "  [" + s + "]";
        }
    }
    return row;
}

}  // namespace vxr

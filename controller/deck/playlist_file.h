#pragma once
// playlist.cfg: deck A's pool order and live set, kept for whichever clips folder is current. One section
// "playlist" with two keys: "order", the relative names of deck A's clips in pool order, and "live", the
// bare file names of the live clips in pool order (absent while every clip is live). Each writer loads the
// file and replaces only its own key, so the other survives; writes are atomic. A file that exists but
// does not parse is kept beside it as playlist.cfg.bad by the reader and the writers alike, reads as no
// playlist, and is replaced by the first write.
#include <optional>
#include <string>
#include <vector>

namespace vxr {

inline constexpr const char* PLAYLIST_FILE_NAME = "playlist.cfg";

struct PlaylistNames {
    std::vector<std::string> order;  // empty: no order kept
    std::vector<std::string> live;   // empty: no live set kept
};

// The names as stored; nothing when the file is missing, unreadable or malformed.
std::optional<PlaylistNames> read_playlist_file(const std::string& path);
// "order" set to `rel_names`; false when the file could not be written (then it is as it was).
bool write_playlist_order(const std::string& path, const std::vector<std::string>& rel_names);
// "live" set to `bare_names`, or erased when they are empty (every clip live).
bool write_playlist_live(const std::string& path, const std::vector<std::string>& bare_names);

// A path's last element ("x/a.mp4" -> "a.mp4").
std::string bare_file_name(const std::string& path);

}  // namespace vxr

#pragma once
// File helpers for every settings-like file and every import.
// Does: atomic write (a temporary file in the same folder, named as temp_files.h says, written, flushed and fsync'd, then renamed over
// the target, so a reader sees the old file or the new one, never a part), optionally owner-only (0600);
// directory listing sorted by name (byte order); file copy that lands under its final name only when
// complete. Does not: locking between processes, or following a listing into subfolders.
// Failures return false or ok = false with a reason and never leave a partial file behind. Any thread.
//
//   std::string why;
//   if (!write_file_atomic(dir / "settings.cfg", text, FileMode::NORMAL, &why)) log_line("storage", ...);
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vxr {

enum class FileMode {
    NORMAL,      // 0666 less the umask, as any new file
    OWNER_ONLY,  // 0600: files that hold secrets
};

bool write_file_atomic(const std::filesystem::path& path, const std::string& bytes,
                       FileMode mode = FileMode::NORMAL, std::string* reason = nullptr);

// The whole file; false (and `out` untouched) when it cannot be read, is not a regular file (a folder, a
// pipe or a device in its place) or is longer than max_bytes. Never throws, never blocks on a pipe.
bool read_file(const std::filesystem::path& path, std::string& out, std::string* reason = nullptr,
               std::size_t max_bytes = SIZE_MAX);

struct DirEntry {
    std::string name;         // file name only
    bool is_dir = false;      // a folder (symbolic links are followed)
    std::uint64_t size = 0;   // bytes, 0 for folders
};

struct DirListing {
    bool ok = false;
    std::string reason;             // when not ok
    std::vector<DirEntry> entries;  // sorted by name, byte by byte; "." and ".." left out
};

DirListing list_dir(const std::filesystem::path& folder);

enum class CopyMode { KEEP_EXISTING, REPLACE };

// Copies `from` to `to` through a temporary file beside `to`. With KEEP_EXISTING an existing `to` is left
// alone and the copy fails with reason "exists".
bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
               CopyMode mode = CopyMode::KEEP_EXISTING, std::string* reason = nullptr);

}  // namespace vxr

#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the same
// folder, which is flushed, fsync'ed and renamed over the target (and the folder fsync'ed), so a crash
// or a full disk leaves either the old file or the new one. On failure the temporary file is removed,
// the old file is untouched, and *error holds a short reason.
#include <string>
#include <string_view>

namespace vxr {

enum class ConfigFileMode {
    KEEP,        // an existing file keeps its permissions; a new one is 0644
    OWNER_ONLY,  // 0600, for files that hold secrets
};

bool write_file_atomic(const std::string& path, std::string_view bytes, ConfigFileMode mode,
                       std::string* error = nullptr);

// Copies src to dst the same way, streaming, and checks that every byte arrived. Refuses an empty or
// unreadable source.
bool copy_file_atomic(const std::string& src, const std::string& dst, std::string* error = nullptr);

}  // namespace vxr

#pragma once
// Whole-file writes that never leave a half-written file, in the config file's terms: both go through the
// platform's one atomic writer (platform/os/files.h), so a crash or a full disk leaves either the old file
// or the new one, and a temporary file only under the one temporary name the start-up sweep knows. On
// failure the old file is untouched and *error holds a short reason.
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

#include "core/atomic_file.h"

#include <sys/stat.h>

#include "platform/os/files.h"

namespace vxr {

// The platform's writer is the only one; this keeps the config file's names for its two modes.
bool write_file_atomic(const std::string& path, std::string_view bytes, ConfigFileMode mode, std::string* error) {
    return write_file_atomic(std::filesystem::path(path), std::string(bytes),
                             mode == ConfigFileMode::OWNER_ONLY ? FileMode::OWNER_ONLY : FileMode::NORMAL, error);
}

bool copy_file_atomic(const std::string& src, const std::string& dst, std::string* error) {
    struct stat st {};
    if (::stat(src.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 0) {
        if (error) *error = "source is empty or not a file";
        return false;
    }
    return copy_file(src, dst, CopyMode::REPLACE, error);
}

}  // namespace vxr

#include "platform/os/temp_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace vxr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view MARK = ".tmp-";
// What earlier builds named their temporaries: the config writer's and the downloads'.
constexpr std::array<std::string_view, 3> MARKS = {MARK, ".tmp.", ".part-"};
constexpr std::size_t RANDOM = 6;

bool is_random_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string temp_template(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = ".";
    name.append(target.filename().string()).append(MARK).append(RANDOM, 'X');
    return (folder / name).string();
}

bool is_temp_name(std::string_view name) {
    if (name.size() < RANDOM || name.front() != '.') return false;
    for (std::size_t i = name.size() - RANDOM; i < name.size(); ++i)
        if (!is_random_char(name[i])) return false;
    const std::string_view head = name.substr(0, name.size() - RANDOM);
    for (std::string_view mark : MARKS) {
        // "." + at least one character of the target's name + the mark
        if (head.size() >= 2 + mark.size() && head.substr(head.size() - mark.size()) == mark) return true;
    }
    return false;
}

int sweep_temps(const fs::path& folder, std::int64_t now_s, std::int64_t min_age_s) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!is_temp_name(name)) continue;
        const fs::path full = folder / std::string(name);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now_s - static_cast<std::int64_t>(st.st_mtime) <= min_age_s) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace vxr

#include "platform/os/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/os/log.h"

namespace vxr {

namespace fs = std::filesystem;

EnvLookup system_env() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

fs::path home_folder(const EnvLookup& env) {
    if (auto h = env("HOME"); h && !h->empty()) return fs::path(*h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return {};
}

fs::path data_folder(const EnvLookup& env) {
    if (auto x = env("XDG_DATA_HOME"); x && !x->empty() && fs::path(*x).is_absolute()) return fs::path(*x) / "vxr";
    return home_folder(env) / ".local" / "share" / "vxr";
}

bool ensure_private_folder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    if (fs::exists(folder, ec)) {
        log_line("os", "data folder %s is not a folder", folder.c_str());
        return false;
    }
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        log_line("os", "cannot create %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    return fs::is_directory(folder, ec);
}

namespace {

const char* user_dirs_key(SharedFolder kind) {
    switch (kind) {
        case SharedFolder::PICTURES: return "XDG_PICTURES_DIR";
        case SharedFolder::VIDEOS: return "XDG_VIDEOS_DIR";
        case SharedFolder::DOWNLOADS: return "XDG_DOWNLOAD_DIR";
    }
    return "";
}

const char* fallback_name(SharedFolder kind) {
    switch (kind) {
        case SharedFolder::PICTURES: return "Pictures";
        case SharedFolder::VIDEOS: return "Videos";
        case SharedFolder::DOWNLOADS: return "Downloads";
    }
    return "";
}

// The file's lines are KEY="value" where value is "$HOME/..." or an absolute path, with shell-style
// backslash escapes. Anything else is not a folder we may use.
std::optional<fs::path> parse_user_dir(const std::string& line, const std::string& key, const fs::path& home) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) return std::nullopt;
    i += key.size();
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    ++i;
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;
    std::string value;
    bool closed = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            value += c;
        }
    }
    if (!closed) return std::nullopt;
    if (value == "$HOME") return home;
    if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
    if (!value.empty() && value[0] == '/') return fs::path(value);
    return std::nullopt;
}

}  // namespace

fs::path shared_folder(SharedFolder kind, const EnvLookup& env) {
    fs::path home = home_folder(env);
    fs::path config;
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && fs::path(*x).is_absolute()) {
        config = *x;
    } else {
        config = home / ".config";
    }
    std::ifstream in(config / "user-dirs.dirs");
    std::optional<fs::path> found;
    for (std::string line; std::getline(in, line);) {
        if (auto p = parse_user_dir(line, user_dirs_key(kind), home)) found = p;  // the last one counts
    }
    if (found) {
        fs::path p = found->lexically_normal();
        if (p.filename().empty() && p != p.root_path()) p = p.parent_path();  // "…/Pictures/"
        return p;
    }
    return home / fallback_name(kind);
}

}  // namespace vxr

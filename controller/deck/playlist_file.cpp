#include "controller/deck/playlist_file.h"

#include <functional>

#include "core/config_file.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr const char* SECTION = "playlist";

// Loads, lets `change` replace its key, saves. A file that exists but cannot be read is left alone: its
// other key would be lost unseen.
bool rewrite(const std::string& path, const std::function<void(SectionedConfigFile&)>& change) {
    SectionedConfigFile file;
    ConfigLoadResult res = file.load(path);
    if (res.status == ConfigLoadStatus::UNREADABLE) {
        log_line("playlist", "not saving: %s exists but cannot be read (%s)", path.c_str(), res.reason.c_str());
        return false;
    }
    // MISSING and MALFORMED leave the object empty; a malformed file is kept as .bad first (or save refuses).
    change(file);
    return file.save(path);
}

}  // namespace

std::string bare_file_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<PlaylistNames> read_playlist_file(const std::string& path) {
    SectionedConfigFile file;
    if (!file.load(path).ok()) return std::nullopt;
    PlaylistNames names;
    names.order = file.get_text_array(SECTION, "order");
    names.live = file.get_text_array(SECTION, "live");
    return names;
}

bool write_playlist_order(const std::string& path, const std::vector<std::string>& rel_names) {
    return rewrite(path, [&](SectionedConfigFile& f) { f.set(SECTION, "order", rel_names); });
}

bool write_playlist_live(const std::string& path, const std::vector<std::string>& bare_names) {
    return rewrite(path, [&](SectionedConfigFile& f) {
        if (bare_names.empty()) {
            f.erase_key(SECTION, "live");
        } else {
            f.set(SECTION, "live", bare_names);
        }
    });
}

}  // namespace vxr

#include "platform/os/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/os/log.h"

extern char** environ;

namespace vxr {

namespace {

// Children we started and have not reaped yet; reaped without blocking at the next spawn, so none stays
// a zombie for long and nobody waits for a browser to exit.
std::mutex& children_mutex() {
    static std::mutex m;
    return m;
}
std::vector<pid_t>& children() {
    static std::vector<pid_t> v;
    return v;
}

void reap_children() {
    std::lock_guard<std::mutex> lock(children_mutex());
    auto& v = children();
    for (std::size_t i = 0; i < v.size();) {
        if (::waitpid(v[i], nullptr, WNOHANG) != 0) {
            v[i] = v.back();
            v.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace

Spawner posix_spawner() {
    return [](const std::vector<std::string>& argv) {
        if (argv.empty()) return false;
        reap_children();
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            log_line("os", "cannot start %s: %s", argv[0].c_str(), std::strerror(rc));
            return false;
        }
        std::lock_guard<std::mutex> lock(children_mutex());
        children().push_back(pid);
        return true;
    };
}

bool is_web_url(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme != "http" && scheme != "https") return false;
    if (url.compare(colon, 3, "://") != 0) return false;
    std::size_t host = colon + 3;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#') return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

Opener::Opener() : _spawn(posix_spawner()) {}

bool Opener::open_url(const std::string& url) {
    if (!is_web_url(url)) {
        log_line("os", "refused to open \"%s\": only http and https addresses open", url.c_str());
        return false;
    }
    return _spawn({"xdg-open", url});
}

bool Opener::open_file(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(abs, ec)) {
        log_line("os", "refused to open %s: no such file", path.c_str());
        return false;
    }
    return _spawn({"xdg-open", abs.lexically_normal().string()});
}

}  // namespace vxr

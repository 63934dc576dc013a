#include "platform/os/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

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

// Starts a program with stdin on /dev/null; its pid, or -1 (logged).
pid_t spawn_one(const std::vector<std::string>& argv) {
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
        return -1;
    }
    return pid;
}

// The watched children: polled without blocking on a thread of its own, so a child that runs for long
// (a browser in the foreground) holds up nobody; the thread stops and is joined when the watch goes.
class ChildWatch {
public:
    ~ChildWatch() {
        {
            std::lock_guard<std::mutex> lock(_m);
            _quit = true;
        }
        _cv.notify_all();
        if (_thread.joinable()) _thread.join();
    }
    void watch(pid_t pid, OutcomeReport report) {
        std::lock_guard<std::mutex> lock(_m);
        _children.push_back({pid, std::chrono::steady_clock::now(), std::move(report)});
        if (!_thread.joinable()) _thread = std::thread([this] { _run(); });
        _cv.notify_all();
    }

private:
    struct Child {
        pid_t pid;
        std::chrono::steady_clock::time_point started;
        OutcomeReport report;  // empty once reported
    };
    void _run() {
        const auto running_ok = std::chrono::duration<double>(Opener::RUNNING_OK_SEC);
        std::unique_lock<std::mutex> lock(_m);
        while (!_quit) {
            std::vector<std::pair<OutcomeReport, bool>> due;
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < _children.size();) {
                Child& c = _children[i];
                int status = 0;
                const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
                if (r == 0) {
                    if (c.report && now - c.started >= running_ok) due.emplace_back(std::exchange(c.report, {}), true);
                    ++i;
                    continue;
                }
                const bool ok = r == c.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
                if (c.report) due.emplace_back(std::move(c.report), ok);
                _children[i] = std::move(_children.back());
                _children.pop_back();
            }
            lock.unlock();
            for (auto& [report, ok] : due) report(ok);
            lock.lock();
            if (_children.empty()) _cv.wait(lock, [this] { return _quit || !_children.empty(); });
            else _cv.wait_for(lock, std::chrono::milliseconds(20), [this] { return _quit; });
        }
    }

    std::mutex _m;
    std::condition_variable _cv;
    std::vector<Child> _children;  // guarded by _m
    bool _quit = false;            // guarded by _m
    std::thread _thread;
};

}  // namespace

WatchedSpawner watched_posix_spawner() {
    auto watch = std::make_shared<ChildWatch>();
    return [watch](const std::vector<std::string>& argv, OutcomeReport outcome) {
        if (argv.empty()) return false;
        const pid_t pid = spawn_one(argv);
        if (pid < 0) return false;
        watch->watch(pid, std::move(outcome));
        return true;
    };
}

Spawner posix_spawner() {
    return [](const std::vector<std::string>& argv) {
        if (argv.empty()) return false;
        reap_children();
        const pid_t pid = spawn_one(argv);
        if (pid < 0) return false;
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

Opener::Opener(MainQueue& queue) : _queue(queue), _spawn(watched_posix_spawner()) {}

bool Opener::_start(std::vector<std::string> argv, Done done, std::weak_ptr<void> owner) {
    const std::string what = argv.back();
    MainQueue* queue = &_queue;
    return _spawn(argv, [queue, what, done = std::move(done), owner = std::move(owner)](bool ok) {
        if (!ok) log_line("os", "xdg-open found nothing to open %s with", what.c_str());
        if (done) queue->post(owner, [done, ok] { done(ok); });
    });
}

bool Opener::open_url(const std::string& url, Done done, std::weak_ptr<void> owner) {
    if (!is_web_url(url)) {
        log_line("os", "refused to open \"%s\": only http and https addresses open", url.c_str());
        return false;
    }
    return _start({"xdg-open", url}, std::move(done), std::move(owner));
}

bool Opener::open_file(const std::filesystem::path& path, Done done, std::weak_ptr<void> owner) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::exists(abs, ec)) {
        log_line("os", "refused to open %s: no such file", path.c_str());
        return false;
    }
    return _start({"xdg-open", abs.lexically_normal().string()}, std::move(done), std::move(owner));
}

}  // namespace vxr

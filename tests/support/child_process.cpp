/*
 * Starts a child program with its output on a pipe, collects what arrives in one growing text
 * buffer, and reaps the child. The constructor spawns, and _read is the one place that takes bytes
 * from the pipe; wait_for, lines and wait_exit call it in short slices until their condition or
 * time limit is met. exited() records the exit status once, and signal, wait_exit and the
 * destructor rely on that record. Two free helpers run a program to its end and look one up on
 * PATH.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace vxr::test {

namespace {

// The pointers refer into v's own strings, so v must outlive the result and stay unchanged; the
// closing null ends the array for posix_spawnp.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, ChildOptions opts) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // With stdout in a file and stderr not captured, the child holds no write end, so the first
    // read meets end of file.
    if (opts.stdout_path.empty()) {
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, opts.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (opts.capture_stderr) posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    else if (!opts.stderr_path.empty())
        posix_spawn_file_actions_addopen(&fa, 2, opts.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2 onto itself clears close-on-exec, so the child keeps exactly this one descriptor.
    if (opts.keep_fd >= 0) posix_spawn_file_actions_adddup2(&fa, opts.keep_fd, opts.keep_fd);
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp = c_strings(opts.env);
    char** env = opts.env.empty() ? environ : envp.data();
    if (posix_spawnp(&_pid, args[0], &fa, nullptr, args.data(), env) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // The parent's write end is closed by now; while it stayed open, _read could not see end of
    // file.
    _fd = fds[0];
}

ChildProcess::~ChildProcess() {
    if (_pid > 0 && !exited()) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
    if (_fd >= 0) ::close(_fd);
}

void ChildProcess::_read(int ms) {
    if (_fd < 0) return;
    pollfd p{_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(_fd, buf, sizeof buf);
    if (n > 0) {
        _out.append(buf, static_cast<std::size_t>(n));
    } else {
        ::close(_fd);  // the child closed its end
        _fd = -1;
    }
}

// Searches the whole buffer from `from` each round, so a needle split across two reads is still
// found.
bool ChildProcess::wait_for(const std::string& needle, int ms, std::size_t from) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (_out.find(needle, from) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || _fd < 0) break;
        _read(static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return _out.find(needle, from) != std::string::npos;
}

std::vector<std::string> ChildProcess::lines(int ms) {
    _read(ms);
    for (int i = 0; i < 50 && _fd >= 0; ++i) {
        std::size_t before = _out.size();
        _read(20);  // after data, only wait briefly for more
        if (_out.size() == before) break;
    }
    // An unfinished last line stays for later: "a\nbc" returns "a" and sets _lines_from to 2, and
    // a following "d\n" then returns "bcd".
    std::vector<std::string> out;
    std::size_t nl;
    while ((nl = _out.find('\n', _lines_from)) != std::string::npos) {
        out.push_back(_out.substr(_lines_from, nl - _lines_from));
        _lines_from = nl + 1;
    }
    return out;
}

void ChildProcess::signal(int sig) {
    // Once reaped, the pid may belong to another process, hence the _done check.
    if (_pid > 0 && !_done) ::kill(_pid, sig);
}

bool ChildProcess::exited() {
    // A child that failed to start counts as exited, with _code still -1.
    if (_done || _pid <= 0) return true;
    int status = 0;
    if (::waitpid(_pid, &status, WNOHANG) == _pid) {
        _done = true;
        _code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return _done;
}

// Reading while waiting keeps a talkative child from blocking on a full pipe.
int ChildProcess::wait_exit(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!exited() && std::chrono::steady_clock::now() < until) _read(20);
    return _done ? _code : -1;
}

int run_program(std::vector<std::string> argv) {
    std::vector<char*> args = c_strings(argv);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool has_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace vxr::test

#pragma once
// The loopback stand-in servers (fake_servers.py) as a test fixture: started on a free port of 127.0.0.1,
// ended by its process id when the fixture goes, and by the kernel when the test process dies first (an
// abort must not leave a server holding ctest's output pipe open).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "net/http/http_client.h"
#include "platform/os/json.h"

namespace vxr::test {

class FakeServers {
public:
    FakeServers() {
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], 1);
            close(fds[0]);
            const std::string script = std::string(VXR_SOURCE_DIR) + "/tests/net/clip_sources/fake_servers.py";
            execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        std::size_t n = 0;
        while (n < sizeof buf - 1) {
            ssize_t r = read(fds[0], buf + n, 1);
            if (r <= 0 || buf[n] == '\n') break;
            ++n;
        }
        close(fds[0]);
        _port = std::atoi(buf);
    }
    ~FakeServers() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    int port() const { return _port; }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    // The server's counters (GET /stats), fetched with a client of the test's own.
    Json stats() const {
        HttpClient http;
        HttpRequest r;
        r.url = url("/stats");
        Json out;
        bool done = false;
        http.start(r, [&](const HttpReply& a) {
            out = json_parse(a.body).value_or(Json());
            done = true;
        });
        for (int i = 0; i < 500 && !done; ++i) http.poll(10);
        return out;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// Polls until `done` holds or about five seconds of polling have passed.
// Steps until `done` holds; the cap is wall time and generous, so a loaded machine only waits longer.
inline bool pump(const std::function<void()>& step, const std::function<bool()>& done, double cap_sec = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap_sec);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        step();
    }
    return done();
}

}  // namespace vxr::test

#pragma once
// A private Xvfb with one screen of `size` ("1280x800") on a display number it picks itself; display() is
// empty when none could start. The server ends with the object.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vxr::test {

// The display number an X server started with -displayfd writes (a number and a newline, once it accepts
// clients; it may come in pieces), as ":N"; empty when the server ended first. Closes `fd`.
inline std::string read_display_fd(int fd) {
    std::string number;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') number += c;
    ::close(fd);
    return !number.empty() && c == '\n' ? ":" + number : "";
}

class XvfbServer {
public:
    explicit XvfbServer(const std::string& size = "1280x800") {
        int fds[2];
        if (pipe(fds) != 0) return;
        ChildOptions opts;
        opts.keep_fd = fds[1];
        _server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                                     "-nolisten", "tcp"},
            opts);
        ::close(fds[1]);
        _display = read_display_fd(fds[0]);
    }
    const std::string& display() const { return _display; }

private:
    std::unique_ptr<ChildProcess> _server;
    std::string _display;
};

}  // namespace vxr::test

#include "tests/support/two_screens.h"

#include <unistd.h>

#include <csignal>
#include <fstream>

#include "tests/support/xvfb_server.h"

namespace vxr::test {

namespace {

// The dummy driver gives one output per screen it may drive (DUMMY0, DUMMY1, ...); the virtual desktop is
// made wide enough for two side by side. The monitor's ranges accept every mode xrandr is asked for.
std::string config(int w, int h) {
    return "Section \"Device\"\n"
           "    Identifier \"dummy\"\n"
           "    Driver \"dummy\"\n"
           "    VideoRam 256000\n"
           "EndSection\n"
           "Section \"Monitor\"\n"
           "    Identifier \"monitor\"\n"
           "    HorizSync 5.0 - 1000.0\n"
           "    VertRefresh 5.0 - 200.0\n"
           "EndSection\n"
           "Section \"Screen\"\n"
           "    Identifier \"screen\"\n"
           "    Device \"dummy\"\n"
           "    Monitor \"monitor\"\n"
           "    DefaultDepth 24\n"
           "    SubSection \"Display\"\n"
           "        Depth 24\n"
           "        Virtual " + std::to_string(2 * w) + " " + std::to_string(h) + "\n"
           "    EndSubSection\n"
           "EndSection\n"
           "Section \"ServerFlags\"\n"
           "    Option \"AutoAddDevices\" \"false\"\n"
           "    Option \"AutoAddGPU\" \"false\"\n"
           "EndSection\n";
}

std::string mode_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

TwoScreenServer::TwoScreenServer(int width, int height) : _w(width), _h(height) {
    const std::string xorg = "/usr/lib/xorg/Xorg";
    if (::access(xorg.c_str(), X_OK) != 0 || !has_program("xrandr")) {
        _error = "Xorg or xrandr is missing: run scripts/setup";
        return;
    }
    const std::string conf = (_dir.path() / "two-screens.conf").string();
    std::ofstream(conf) << config(_w, _h);
    int fds[2];
    if (pipe(fds) != 0) {
        _error = "no pipe";
        return;
    }
    ChildOptions opts;
    opts.keep_fd = fds[1];
    opts.stdout_path = (_dir.path() / "server.out").string();
    opts.stderr_path = (_dir.path() / "server.err").string();
    _server = std::make_unique<ChildProcess>(
        std::vector<std::string>{xorg, "-config", conf, "-configdir", _dir.path().string(), "-logfile",
                                 (_dir.path() / "server.log").string(), "-noreset", "-nolisten", "tcp",
                                 "-novtswitch", "-keeptty", "-displayfd", std::to_string(fds[1])},
        opts);
    ::close(fds[1]);
    _display = read_display_fd(fds[0]);
    if (_display.empty()) {
        _error = "Xorg did not start: " + read_file(_dir.path() / "server.err");
        _server.reset();
        return;
    }
    const std::string mode = mode_name(_w, _h);
    if (xrandr({"--output", "DUMMY0", "--mode", mode}) != 0 || xrandr({"--addmode", "DUMMY1", mode}) != 0 ||
        !set_second(true)) {
        _error = "xrandr could not make the two screens";
        _display.clear();
        _server.reset();
    }
}

TwoScreenServer::~TwoScreenServer() {
    // Asked to end, the server removes its socket and lock file, so the number is free again at once.
    if (!_server) return;
    _server->signal(SIGTERM);
    _server->wait_exit(10'000);
}

int TwoScreenServer::xrandr(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"env", "DISPLAY=" + _display, "xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

bool TwoScreenServer::set_second(bool on) {
    const bool done = on ? xrandr({"--output", "DUMMY1", "--mode", mode_name(_w, _h), "--pos", std::to_string(_w) + "x0"}) == 0
                         : xrandr({"--output", "DUMMY1", "--off"}) == 0;
    // A full query makes the server look at its outputs again; until one comes, a client asking for the
    // current state (as SDL does when it starts) may still be told of the old one.
    return done && xrandr({"--query"}) == 0;
}

}  // namespace vxr::test

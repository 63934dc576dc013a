#pragma once
// A private X server with two screens side by side, for tests of the presentation display: Xorg on the
// dummy video driver (scripts/setup installs it), on a display number the server picks itself, DUMMY0 at
// 0,0 and DUMMY1 to its right, both width x height. The second screen can be switched off and on again
// while clients run, as a projector's cable is pulled and put back. Runs as root or not (the server
// binary is started directly, without the console wrapper). Stopped when the object goes.
//
//   test::TwoScreenServer x;
//   ASSERT_TRUE(x.ready()) << x.error();
//   ChildProcess app({VXR_BIN_DIR "/vxr"}, {.env = {"DISPLAY=" + x.display(), ...}});
//   x.set_second(false);
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vxr::test {

class TwoScreenServer {
public:
    explicit TwoScreenServer(int width = 1280, int height = 720);
    ~TwoScreenServer();

    bool ready() const { return !_display.empty(); }
    const std::string& display() const { return _display; }  // ":N"
    const std::string& error() const { return _error; }
    int width() const { return _w; }
    int height() const { return _h; }

    // DUMMY1 on at (width, 0), or off; true when xrandr did it.
    bool set_second(bool on);
    // Runs `xrandr` with these arguments on this server; its exit code.
    int xrandr(std::vector<std::string> args) const;

private:
    int _w, _h;
    TempDir _dir;
    std::unique_ptr<ChildProcess> _server;
    std::string _display;
    std::string _error;
};

}  // namespace vxr::test

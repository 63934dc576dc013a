// Two real app instances on one network: each in a network namespace of its own, joined by a bridge (the
// link's beacons are broadcast, which loopback does not carry), with distinct [link] names. They find each
// other, the main pulls the camera phone's picture and lays it over its output, and the camera phone takes
// the main's tempo and keeps its beat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using test::ChildOptions;
using test::ChildProcess;

int sh(const std::vector<std::string>& argv) { return test::run_program(argv); }

// Two namespaces, a veth pair into each, both ends on one bridge; torn down when it goes.
class TwoHosts {
public:
    TwoHosts() {
        const std::string id = std::to_string(::getpid() % 100000);
        _ns = {"vxa" + id, "vxb" + id};
        _br = "vxbr" + id;
        _ok = sh({"ip", "link", "add", _br, "type", "bridge"}) == 0 && sh({"ip", "link", "set", _br, "up"}) == 0;
        for (int i = 0; i < 2 && _ok; ++i) {
            const std::string ns = _ns[i], host_end = ns + "h", ns_end = ns + "n";
            const std::string addr = "10.231.7." + std::to_string(i + 1) + "/24";
            _ok = sh({"ip", "netns", "add", ns}) == 0 &&
                  sh({"ip", "link", "add", host_end, "type", "veth", "peer", "name", ns_end}) == 0 &&
                  sh({"ip", "link", "set", ns_end, "netns", ns}) == 0 &&
                  sh({"ip", "link", "set", host_end, "master", _br}) == 0 &&
                  sh({"ip", "link", "set", host_end, "up"}) == 0 &&
                  sh({"ip", "-n", ns, "addr", "add", addr, "dev", ns_end}) == 0 &&
                  sh({"ip", "-n", ns, "link", "set", ns_end, "up"}) == 0 &&
                  sh({"ip", "-n", ns, "link", "set", "lo", "up"}) == 0 &&
                  // The limited broadcast leaves through the one interface there is.
                  sh({"ip", "-n", ns, "route", "add", "default", "dev", ns_end}) == 0;
        }
    }
    ~TwoHosts() {
        for (const auto& ns : _ns) {
            sh({"ip", "link", "del", ns + "h"});
            sh({"ip", "netns", "del", ns});
        }
        sh({"ip", "link", "del", _br});
    }
    bool ok() const { return _ok; }
    const std::string& ns(int i) const { return _ns[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> _ns;
    std::string _br;
    bool _ok = false;
};

ChildProcess start_in(const std::string& ns, const test::TempDir& data) {
    ChildOptions opts;
    opts.env = {"XDG_DATA_HOME=" + data.path().string(), "HOME=" + data.path().string(), "SDL_AUDIODRIVER=dummy",
                "SDL_VIDEODRIVER=offscreen", "EGL_PLATFORM=surfaceless", "MESA_SHADER_CACHE_DISABLE=true",
                "LP_NUM_THREADS=2", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    opts.capture_stderr = true;
    return ChildProcess({"ip", "netns", "exec", ns, VXR_BIN_DIR "/vxr"}, opts);
}

}  // namespace

TEST(LinkE2e, TwoAppsOnABridgeFindEachOtherPullAPictureAndShareTheBeat) {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (!test::has_program("ip")) GTEST_SKIP() << "iproute2 is not installed (scripts/setup installs it)";
    TwoHosts net;
    ASSERT_TRUE(net.ok()) << "could not make the namespaces and the bridge";
    test::TempDir main_data, cam_data;
    main_data.write("vxr/settings.cfg",
                    "[deck]\nbpm = 133.0\n[help]\ntour_seen = true\n[link]\nenabled = true\nname = \"stage\"\n");
    cam_data.write("vxr/settings.cfg",
                   "[help]\ntour_seen = true\n[link]\nenabled = true\nrole = \"cam\"\nname = \"eye\"\n");
    ChildProcess main_app = start_in(net.ns(0), main_data);
    ChildProcess cam_app = start_in(net.ns(1), cam_data);
    ASSERT_TRUE(main_app.started());
    ASSERT_TRUE(cam_app.started());
    ASSERT_TRUE(main_app.wait_for("[link] built: stage as main", 60'000)) << main_app.output();
    ASSERT_TRUE(cam_app.wait_for("[link] built: eye as cam", 60'000)) << cam_app.output();
    // The main hears the camera phone and pulls its picture; it arrives and the layer shows it.
    EXPECT_TRUE(main_app.wait_for("[link] pull eye (10.231.7.2) stream 1", 60'000)) << main_app.output();
    EXPECT_TRUE(cam_app.wait_for("[link] camera on for the stream to 10.231.7.1", 30'000)) << cam_app.output();
    EXPECT_TRUE(main_app.wait_for("[link] peer slot LIVE", 60'000)) << main_app.output() << cam_app.output();
    // The camera phone takes the main's tempo and comes into step with its beat.
    EXPECT_TRUE(cam_app.wait_for("[beat] master bpm 133.0", 60'000)) << cam_app.output();
    EXPECT_TRUE(cam_app.wait_for("[beat] in step", 120'000)) << cam_app.output();
    main_app.signal(SIGTERM);
    cam_app.signal(SIGTERM);
    EXPECT_EQ(main_app.wait_exit(30'000), 0) << main_app.output();
    EXPECT_EQ(cam_app.wait_exit(30'000), 0) << cam_app.output();
}

}  // namespace vxr

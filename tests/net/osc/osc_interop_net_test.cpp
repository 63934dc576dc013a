// Interop with another implementation's tools: liblo's oscsend and oscdump, on loopback only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "net/osc/osc_input.h"
#include "net/osc/osc_output.h"

extern char** environ;

namespace vxr {
namespace {

// A child program whose standard output the test reads line by line; killed when the object goes.
class Child {
public:
    explicit Child(std::vector<std::string> argv) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&_pid, args[0], &fa, nullptr, args.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        _out = fds[0];
    }
    ~Child() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    bool started() const { return _pid > 0; }
    // Every complete line that arrives within `ms`.
    std::vector<std::string> lines(int ms) {
        pollfd p{_out, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            char buf[4096];
            ssize_t n = ::read(_out, buf, sizeof buf);
            if (n <= 0) break;
            _buf.append(buf, static_cast<std::size_t>(n));
            ms = 20;  // after data, only wait briefly for more
        }
        std::vector<std::string> out;
        std::size_t nl;
        while ((nl = _buf.find('\n')) != std::string::npos) {
            out.push_back(_buf.substr(0, nl));
            _buf.erase(0, nl + 1);
        }
        return out;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buf;
};

int run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint16_t free_udp_port() {
    UdpSocket s;
    s.open("127.0.0.1", 0);
    return s.local_port();
}

bool has_tool(const char* name) { return run({"sh", "-c", std::string("command -v ") + name + " >/dev/null"}) == 0; }

TEST(OscInterop, OscsendReachesOurReceiver) {
    if (!has_tool("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) not installed";
    FakeClock clock;
    OscInput in(clock, "127.0.0.1");
    ASSERT_EQ(in.listen(0), NetError::OK);
    std::vector<OscMessage> got;
    in.message.connect([&](std::string a, std::vector<OscArg> args) { got.push_back({a, args}); });
    std::string port = std::to_string(in.local_port());
    ASSERT_EQ(run({"oscsend", "127.0.0.1", port, "/vxr/seq/slot", "ifs", "-3", "0.25", "B lane"}), 0);
    ASSERT_EQ(run({"oscsend", "127.0.0.1", port, "/vxr/tap"}), 0);
    for (int i = 0; i < 100 && got.size() < 2; ++i) {
        pollfd p{in.fd(), POLLIN, 0};
        ::poll(&p, 1, 20);
        in.process(0.016);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(osc_format_message(got[0]), "/vxr/seq/slot ,ifs -3 0.25 \"B lane\"");
    EXPECT_EQ(got[1].address, "/vxr/tap");
    EXPECT_TRUE(got[1].args.empty());
}

TEST(OscInterop, OscdumpDecodesOurBundles) {
    if (!has_tool("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
    std::uint16_t port = free_udp_port();
    Child dump({"oscdump", "-L", std::to_string(port)});
    ASSERT_TRUE(dump.started());
    FakeClock clock{0};
    OscOutput out(clock);
    out.snapshot = [] {
        return OscSnapshot{{"/vxr/out/xfade", 0.25}, {"/vxr/out/count", std::int64_t{-7}},
                           {"/vxr/out/clip", std::string("a b")}, {"/vxr/out/rec", false}};
    };
    out.set_targets("127.0.0.1:" + std::to_string(port));
    std::vector<std::string> lines;
    // oscdump binds a moment after it starts: every keyframe re-sends until it has heard one.
    for (int i = 0; i < 100 && lines.size() < 4; ++i) {
        clock.advance_sec(1.0);
        out.process(1.0);
        for (auto& l : dump.lines(50)) lines.push_back(l);
    }
    ASSERT_GE(lines.size(), 4u);
    auto has = [&](const std::string& s) {
        for (const auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("/vxr/out/xfade f 0.250000"));
    EXPECT_TRUE(has("/vxr/out/count i -7"));
    EXPECT_TRUE(has("/vxr/out/clip s \"a b\""));
    EXPECT_TRUE(has("/vxr/out/rec i 0"));
}

TEST(OscInterop, OurDumpToolPrintsWhatOscsendSends) {
    if (!has_tool("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) not installed";
    std::uint16_t port = free_udp_port();
    Child dump({std::string(VXR_BIN_DIR) + "/vxr-osc-dump", std::to_string(port)});
    ASSERT_TRUE(dump.started());
    std::vector<std::string> lines;
    for (int i = 0; i < 50 && lines.empty(); ++i) {
        run({"oscsend", "127.0.0.1", std::to_string(port), "/vxr/xfade", "fsi", "0.5", "hi", "12"});
        lines = dump.lines(100);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "/vxr/xfade ,fsi 0.5 \"hi\" 12");
}

}  // namespace
}  // namespace vxr

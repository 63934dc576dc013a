// Interop with another implementation's tools: liblo's oscsend and oscdump, on loopback only.
#include <gtest/gtest.h>
#include <poll.h>

#include "net/osc/osc_input.h"
#include "net/osc/osc_output.h"
#include "tests/support/child_process.h"

namespace vxr {
namespace {

using test::ChildProcess;
using test::run_program;

// Port 0 lets the system pick a free port. The socket is local to the function and nothing holds
// the number afterwards, so callers start the program that will bind it straight away.
std::uint16_t free_udp_port() {
    UdpSocket s;
    s.open("127.0.0.1", 0);
    return s.local_port();
}

TEST(OscInterop, OscsendReachesOurReceiver) {
    if (!test::has_program("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) not installed";
    FakeClock clock;
    OscInput in(clock, "127.0.0.1");
    ASSERT_EQ(in.listen(0), NetError::OK);
    std::vector<OscMessage> got;
    in.message.connect([&](std::string a, std::vector<OscArg> args) { got.push_back({a, args}); });
    std::string port = std::to_string(in.local_port());
    ASSERT_EQ(run_program({"oscsend", "127.0.0.1", port, "/vxr/seq/slot", "ifs", "-3", "0.25", "B lane"}), 0);
    ASSERT_EQ(run_program({"oscsend", "127.0.0.1", port, "/vxr/tap"}), 0);
    // Waits for at most about 2 seconds, 100 polls of 20 ms, since the two sends are separate
    // datagrams and may not be read in the same round.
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
    if (!test::has_program("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
    std::uint16_t port = free_udp_port();
    ChildProcess dump({"oscdump", "-L", std::to_string(port)});
    ASSERT_TRUE(dump.started());
    FakeClock clock{0};
    OscOutput out(clock);
    // A double, an integer, a string and a bool, to cover each argument type sent; the bool is
    // expected back from oscdump as an i of 0.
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
    // Looks for the text anywhere in a line, so whatever oscdump prints around a message does not
    // matter, nor do the order of lines and repeats from later keyframes.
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
    if (!test::has_program("oscsend")) GTEST_SKIP() << "oscsend (liblo-tools) not installed";
    std::uint16_t port = free_udp_port();
    ChildProcess dump({std::string(VXR_BIN_DIR) + "/vxr-osc-dump", std::to_string(port)});
    ASSERT_TRUE(dump.started());
    std::vector<std::string> lines;
    for (int i = 0; i < 50 && lines.empty(); ++i) {
        // Sent again each round, because the tool may not have bound its port yet and a datagram
        // sent before that is lost. The exit code is not checked here; only printed output ends
        // the loop early.
        run_program({"oscsend", "127.0.0.1", std::to_string(port), "/vxr/xfade", "fsi", "0.5", "hi", "12"});
        lines = dump.lines(100);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "/vxr/xfade ,fsi 0.5 \"hi\" 12");
}

}  // namespace
}  // namespace vxr

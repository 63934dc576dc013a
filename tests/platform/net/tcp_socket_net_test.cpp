/*
 * Runs TcpServer and TcpStream against each other over real loopback sockets, covering line
 * cutting, buffer caps, closed peers and refused connections. Pair sets up a connected client and
 * its accepted stream. The predicates given to spin do the work as well as the checking: they
 * poll, accept, read or flush on each turn.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

namespace vxr {
namespace {

// Waits (on the socket, not on a timer) until `done` holds; false after about two seconds.
template <typename F>
bool spin(int fd, F done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        pollfd p{fd, POLLIN | POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return done();
}

struct Pair {
    TcpServer server;
    TcpStream client;
    TcpStream accepted;
    // The ASSERT_ macros return from the enclosing function without a value, so this setup cannot
    // sit in a constructor.
    void open() {
        ASSERT_TRUE(server.listen("127.0.0.1", 0));
        ASSERT_TRUE(client.connect("127.0.0.1", server.local_port()));
        ASSERT_TRUE(spin(client.fd(), [&] { return client.poll_status() == TcpStatus::CONNECTED; }));
        ASSERT_TRUE(spin(client.fd(), [&] {
            if (auto s = server.accept()) accepted = std::move(*s);
            return accepted.is_open();
        }));
        EXPECT_EQ(accepted.remote_ip(), "127.0.0.1");
    }
};

TEST(TcpStream, CutsLinesAcrossWritesAndReadsWhatCameBeforeClose) {
    Pair p;
    p.open();
    ASSERT_TRUE(p.client.queue_output("one\ntw"));
    ASSERT_TRUE(p.client.flush());
    ASSERT_TRUE(spin(p.accepted.fd(), [&] { return p.accepted.read_available().bytes > 0 || p.accepted.buffered_input() >= 6; }));
    EXPECT_EQ(p.accepted.take_line(), std::optional<std::string>("one"));
    EXPECT_EQ(p.accepted.take_line(), std::nullopt);  // "tw" waits for its LF
    ASSERT_TRUE(p.client.queue_output("o\r\nthree\n"));
    ASSERT_TRUE(p.client.flush());
    p.client.close();  // closing right after the write loses nothing
    bool eof = false;
    ASSERT_TRUE(spin(p.accepted.fd(), [&] { return (eof = eof || p.accepted.read_available().eof); }));
    EXPECT_EQ(p.accepted.status(), TcpStatus::CLOSED);
    // The earlier "tw" joins "o\r": lines are cut at the LF alone and the CR stays in the text.
    // Both lines can still be taken after the status is CLOSED.
    EXPECT_EQ(p.accepted.take_line(), std::optional<std::string>("two\r"));
    EXPECT_EQ(p.accepted.take_line(), std::optional<std::string>("three"));
    EXPECT_EQ(p.accepted.buffered_input(), 0u);
}

TEST(TcpStream, BuffersAreBounded) {
    Pair p;
    p.open();
    p.client.set_limits(100, 10);
    EXPECT_TRUE(p.client.queue_output("0123456789"));
    EXPECT_FALSE(p.client.queue_output("x"));  // would pass the cap: refused whole
    EXPECT_EQ(p.client.buffered_output(), 10u);

    p.accepted.set_limits(64, 64);
    std::string big(1000, 'a');
    TcpStream& c = p.client;
    // Raised so that 1000 more bytes fit behind the 10 still queued; 1010 then go out against an
    // input cap of 64.
    c.set_limits(100, 100000);
    ASSERT_TRUE(c.queue_output(big));
    ASSERT_TRUE(c.flush());
    // The comparison is for equality, so a read that overshot 64 would never satisfy it.
    ASSERT_TRUE(spin(p.accepted.fd(), [&] { p.accepted.read_available(); return p.accepted.buffered_input() == 64; }));
    p.accepted.read_available();
    EXPECT_EQ(p.accepted.buffered_input(), 64u);  // stops reading at its cap
}

TEST(TcpStream, WritingToAClosedPeerFailsWithoutSignal) {
    Pair p;
    p.open();
    p.accepted.close();
    std::string chunk(65536, 'z');
    bool failed = false;
    // The first flush after the peer closes may still succeed, because the kernel can take the
    // bytes before the reset comes back, so this writes until one fails.
    ASSERT_TRUE(spin(p.client.fd(), [&] {
        p.client.queue_output(chunk);
        failed = !p.client.flush();
        return failed;
    }));  // reaching here at all means no SIGPIPE killed the process
    EXPECT_EQ(p.client.status(), TcpStatus::ERROR);
}

TEST(TcpStream, RefusedAndInvalidConnections) {
    TcpServer probe;
    ASSERT_TRUE(probe.listen("127.0.0.1", 0));
    std::uint16_t dead_port = probe.local_port();
    probe.close();  // nothing listens there now

    TcpStream s;
    // A refusal may show at once from connect() or later through poll_status(); both ways must end
    // in the same status and error.
    if (s.connect("127.0.0.1", dead_port)) {
        ASSERT_TRUE(spin(s.fd(), [&] { return s.poll_status() != TcpStatus::CONNECTING; }));
    }
    EXPECT_EQ(s.status(), TcpStatus::ERROR);
    EXPECT_EQ(s.error(), ECONNREFUSED);

    TcpStream bad;
    EXPECT_FALSE(bad.connect("stage.local", 4850));  // names are never resolved
    EXPECT_EQ(bad.error(), EINVAL);
    TcpServer srv;
    EXPECT_FALSE(srv.listen("::1", 0));
}

}  // namespace
}  // namespace vxr

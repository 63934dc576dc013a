/*
 * Drives a LinkControl over real loopback sockets while its time comes from a fake clock. The
 * fixture listens on a port the system picks, records signals as lines of text in `events`, and
 * lets a test edit `listed`, the table behind the peer lookup. A test writes bytes or calls a
 * sender, then runs process() frames until the expected events, log text or connection counts
 * appear. Time limits and log limits move with clock.advance_sec(), whereas ::poll() only gives
 * the kernel some real time.
 */
#include "net/link/link_control.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "platform/os/log.h"

namespace vxr {
namespace {

// A TCP connection from a chosen loopback source address (127.0.0.0/8 is all ours), closed when it goes.
struct FromAddress {
    // -1 means no socket is held, and the destructor then closes nothing.
    int fd = -1;
    FromAddress(const std::string& source, std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &a.sin_addr);
        // The port is still 0 here, so the system picks a source port; the address is what
        // matters, because the listener tells peers apart by it.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // From here on the same struct describes the destination. It can be reused because bind()
        // has already taken the source address out of it.
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    // Leaves -1 behind in the moved-from object. Without that, a growing vector would close each
    // descriptor as it destroyed the old elements, and the connections would be gone.
    FromAddress(FromAddress&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    ~FromAddress() {
        if (fd >= 0) ::close(fd);
    }
};

// A channel listening on loopback, a peer table the test edits, and signal recorders.
struct ControlFixture : ::testing::Test {
    // Declared before `ctl`, which is built on it: members are destroyed in reverse order, so the
    // clock outlives the channel.
    FakeClock clock;
    // Held by pointer so that a test can free the channel from inside one of its own signals.
    std::unique_ptr<LinkControl> ctl = std::make_unique<LinkControl>(clock, "127.0.0.1");
    std::set<std::string> listed = {"127.0.0.1"};
    std::vector<std::string> events;

    void SetUp() override {
        // The lookup reads `listed` at the moment it is asked, so an insert or a clear takes
        // effect without telling the channel.
        ctl->set_peer_lookup([this](const std::string& ip) { return listed.count(ip) > 0; });
        // Port 0 lets the system choose a free port, which the tests read back with local_port();
        // runs side by side do not collide.
        ASSERT_EQ(ctl->listen(0), NetError::OK);
        ctl->stream_requested.connect([this](int s, std::string ip, int port, double fps, double q, std::string codec,
                                             std::string transport) {
            char buf[200];
            // %g drops trailing zeros, so a rate of 24.0 is recorded as "24" and 0.75 stays
            // "0.75"; the expected texts rely on this.
            std::snprintf(buf, sizeof buf, "start %d %s %d %g %g %s %s", s, ip.c_str(), port, fps, q, codec.c_str(),
                          transport.c_str());
            events.push_back(buf);
        });
        ctl->stream_stopped.connect([this](int s, std::string ip) { events.push_back("stop " + std::to_string(s) + " " + ip); });
        ctl->beat_received.connect([this](double bpm, int beat, int bar, double phase) {
            char buf[100];
            std::snprintf(buf, sizeof buf, "beat %g %d %d %g", bpm, beat, bar, phase);
            events.push_back(buf);
        });
        ctl->seq_received.connect([this](std::string lane, std::string op, int slot, bool on, std::string at) {
            events.push_back("seq " + lane + " " + op + " " + std::to_string(slot) + " " + (on ? "on" : "off") + " " + at);
        });
        ctl->peer_hello.connect([this](std::string n, std::string r) { events.push_back("hello " + n + " " + r); });
        ctl->peer_stats.connect([this](Json j) { events.push_back("stats " + json_dump(j)); });
    }

    // Frames until `done` holds; loopback is quick, the poll only keeps a slow run from failing.
    template <typename F>
    bool frames_until(F done, LinkControl* c = nullptr) {
        // Gives up after 200 frames, about one second of waiting, and returns false. The loop
        // leaves `clock` alone, so no time limit of the channel can run out while a test waits
        // here.
        for (int i = 0; i < 200; ++i) {
            (c ? c : ctl.get())->process(0.016);
            // Checked after process(), so at least one frame runs even when the condition already
            // holds.
            if (done()) return true;
            ::poll(nullptr, 0, 5);
        }
        return false;
    }

    // Returns when the client's side of the handshake is over. The kernel does that without the
    // channel, which has yet to take the connection in process(); tests that need it counted wait
    // for peer_count() first.
    TcpStream connect_raw() {
        TcpStream s;
        EXPECT_TRUE(s.connect("127.0.0.1", ctl->local_port()));
        for (int i = 0; i < 200 && s.poll_status() == TcpStatus::CONNECTING; ++i) ::poll(nullptr, 0, 5);
        return s;
    }
    void write(TcpStream& s, const std::string& bytes) {
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(s.queue_output(bytes));
        ASSERT_TRUE(s.flush());
    }
};

TEST_F(ControlFixture, LinesAcrossWritesBecomeSignalsInOrder) {
    TcpStream s = connect_raw();
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 1; }));
    // The write stops inside the word "seq", so the channel has to keep the tail `{"t":"se` across
    // frames and join it to the next write. Two events are expected now, not three.
    write(s, "{\"t\":\"beat\",\"bpm\":120,\"beat\":4,\"bar\":1,\"phase\":0.5}\n{\"t\":\"stop\",\"stream\":1}\n{\"t\":\"se");
    ASSERT_TRUE(frames_until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0], "beat 120 4 1 0.5");
    EXPECT_EQ(events[1], "stop 1 127.0.0.1");
    // Covers a line ended by \r\n and an empty line. The empty one adds no event, which is why the
    // total below is four.
    write(s, "q\",\"lane\":\"b\",\"op\":\"slot\",\"slot\":3,\"at\":\"now\"}\r\n\n{\"t\":\"hello\",\"name\":\"td1\",\"role\":\"td\"}\n");
    s.close();  // closing right after the write loses none of it
    // Waiting for the count to reach 0 as well makes sure the close was noticed, and that both
    // lines were still delivered before it.
    ASSERT_TRUE(frames_until([&] { return events.size() == 4 && ctl->peer_count() == 0; }));
    EXPECT_EQ(events[2], "seq b slot 3 off now");
    EXPECT_EQ(events[3], "hello td1 td");
}

TEST_F(ControlFixture, StartDefaultsAndDestinationRules) {
    listed.insert("127.0.0.2");
    TcpStream s = connect_raw();
    write(s, "{\"t\":\"start\"}\n"                                           // empty ip: the requester itself
             "{\"t\":\"start\",\"ip\":\"127.0.0.2\",\"port\":4851,\"fps\":30,\"quality\":0.5,\"codec\":\"h264\"}\n"
             "{\"t\":\"start\",\"ip\":\"203.0.113.9\",\"port\":4851}\n");   // a third address: refused
    // Starts before the first frame. The three lines are waiting in the socket until then, so the
    // refusal cannot be missed.
    LogCapture log;
    ASSERT_TRUE(frames_until([&] { return events.size() == 2 && log.contains("refused"); }));
    // The port was left out and reaches the handler as 0; the channel does not fill one in, unlike
    // the ip, which becomes the requester's address.
    EXPECT_EQ(events[0], "start 0 127.0.0.1 0 24 0.75 jpeg tcp");
    EXPECT_EQ(events[1], "start 0 127.0.0.2 4851 30 0.5 h264 tcp");
    EXPECT_TRUE(log.contains("[LinkControl] 'start' from 127.0.0.1 to 203.0.113.9 refused — not the requester or a listed peer"))
        << log.text();
}

TEST_F(ControlFixture, UnknownSendersAreRefusedForEveryType) {
    LogCapture log;
    listed.clear();
    TcpStream s = connect_raw();
    // The table is empty, so the connection is refused as it is taken, before any line is read,
    // and it never joins the count.
    ASSERT_TRUE(frames_until([&] { return log.contains("refused"); }));
    EXPECT_TRUE(log.contains("[LinkControl] connection from 127.0.0.1 refused — not a listed peer")) << log.text();
    EXPECT_EQ(ctl->peer_count(), 0);

    // A peer that drops out of the table while connected is refused from then on.
    listed.insert("127.0.0.1");
    TcpStream t = connect_raw();
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 1; }));
    listed.clear();
    // Refusals are logged at most once a second on this clock. Without the step, the refusal
    // already logged above could hold back the one awaited below.
    clock.advance_sec(2);
    for (const char* line : {"{\"t\":\"beat\",\"bpm\":1}\n", "{\"t\":\"seq\",\"op\":\"auto\",\"on\":true}\n",
                             "{\"t\":\"start\"}\n", "{\"t\":\"stats\"}\n", "{\"t\":\"hello\"}\n", "{\"t\":\"stop\"}\n"})
        write(t, line);
    // With the clock standing still, the limit may let one line speak for all six messages, so the
    // first or the last type sent will do.
    ASSERT_TRUE(frames_until([&] { return log.contains("'stop' from 127.0.0.1 refused") || log.contains("'beat' from 127.0.0.1 refused"); }));
    // A few more frames, so that a line still on its way would have its chance to raise an event
    // before the check for none.
    for (int i = 0; i < 5; ++i) ctl->process(0.016);
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlFixture, HostileLinesAreLoggedAndTheConnectionSurvives) {
    TcpStream s = connect_raw();
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 1; }));
    // The rows fail at different depths. 1e999 overflows a double, so the whole line is malformed,
    // while "fast" is valid JSON and only the field is refused. The escape byte in the second row
    // must come out as the text \x1b. The type of 60000 letters stays below the 65536-byte line
    // limit and so gets as far as the type check.
    struct Case {
        std::string line;
        std::string log;
    } cases[] = {
        {"[1,2]", "[LinkControl] skipping malformed control line: [1,2]"},
        {"{\"t\":\"x\\u001b[2J\"}", "[LinkControl] unknown control message type 'x\\x1b[2J'"},
        {"{\"t\":\"srt_disarm\"}", "[LinkControl] unknown control message type 'srt_disarm'"},
        {"{\"t\":\"beat\",\"bpm\":\"fast\"}", "[LinkControl] refusing 'beat' from 127.0.0.1: \"bpm\" is not a number"},
        {"{\"t\":\"seq\",\"op\":\"slot\",\"slot\":9}", "[LinkControl] refusing 'seq' from 127.0.0.1: slot 9 outside 1..6"},
        {"{\"t\":\"beat\",\"bpm\":1e999}", "[LinkControl] skipping malformed control line: {\"t\":\"beat\",\"bpm\":1e999}"},
        {"{\"t\":\"" + std::string(60000, 'q') + "\"}", "unknown control message type 'qqqq"},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps a match from coming from an earlier row, and makes the
        // size check below measure this row alone.
        LogCapture log;
        clock.advance_sec(1.5);  // past the one-line-a-second limit of refusals
        write(s, c.line + "\n");
        ASSERT_TRUE(frames_until([&] { return log.contains(c.log); })) << c.line.substr(0, 40) << "\n" << log.text();
        EXPECT_LT(log.text().size(), 400u);  // a long text is cut in the log
    }
    // No row may raise a signal, and one bad line must not cost the sender its connection.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ctl->peer_count(), 1);
}

TEST_F(ControlFixture, ALineWithoutEndIsBoundedAtSixtyFourKilobytes) {
    TcpStream a = connect_raw(), b = connect_raw();
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 2; }));
    // Gives the sending side room for 1 << 20 = 1048576 bytes, so that the limit being tested is
    // the receiver's and not the sender's own.
    a.set_limits(1 << 20, 1 << 20);
    b.set_limits(1 << 20, 1 << 20);
    write(a, std::string(65536, 'x'));
    write(b, std::string(65537, 'x'));
    LogCapture log;
    // One connection has to go. The 65537 in the log says it was `b`, and the write on `a` below
    // shows that exactly 65536 bytes are still allowed.
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 1; }));
    EXPECT_TRUE(log.contains("[LinkControl] peer sent 65537 bytes with no newline — dropping connection"));
    write(a, "\n{\"t\":\"stop\",\"stream\":2}\n");  // the 65536-byte line is malformed, the next one is fine
    ASSERT_TRUE(frames_until([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], "stop 2 127.0.0.1");
}

TEST_F(ControlFixture, IdleConnectionFlood) {
    // Listed strangers (each announced under a name of its own) open idle connections by the dozen.
    for (const char* ip : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) listed.insert(ip);
    LogCapture log;
    // Owns the sockets until the test ends, so any connection that disappears was closed by the
    // channel.
    std::vector<FromAddress> idle;
    // Hosts 2 to 5 match the addresses listed above. Each tries four connections more than one
    // address may hold, so the limit per address is met as well as the total.
    for (int host = 2; host <= 5; ++host)
        for (std::size_t i = 0; i < LinkControl::MAX_CONNECTIONS_PER_ADDRESS + 4; ++i) {
            idle.emplace_back("127.0.0." + std::to_string(host), ctl->local_port());
            ctl->process(0.016);  // taken as they come, as each frame does
        }
    ASSERT_TRUE(frames_until([&] { return log.contains("from that address already held"); })) << log.text();
    // Together the four addresses fill the whole table, which is the state the beats below have to
    // get through.
    EXPECT_EQ(static_cast<std::size_t>(ctl->peer_count()), LinkControl::MAX_CONNECTIONS);

    // The main's beats still get in: a full table makes room for an address that holds less.
    LinkControl main_side(clock, "127.0.0.1");
    for (int beat = 1; beat <= 3; ++beat) {
        main_side.send_beat("127.0.0.1", ctl->local_port(), 120, beat, 0, 0);
        // Both ends need frames: frames_until() runs the receiver and the lambda runs the sender.
        // Waiting for each beat before sending the next fixes their order, since separate
        // connections may arrive in any order.
        ASSERT_TRUE(frames_until([&] {
            main_side.process(0.016);
            return events.size() == static_cast<std::size_t>(beat);
        })) << log.text();
    }
    EXPECT_EQ(events.back(), "beat 120 3 0 0");

    // Connections that never send a whole line are closed once their time is up.
    clock.advance_sec(LinkControl::IDLE_LINE_SECS + 0.5);
    // All of them must be gone, including any that main_side opened. The log check spells out 5 s,
    // so changing IDLE_LINE_SECS means changing that text too.
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 0; }));
    EXPECT_TRUE(log.contains("closed — no complete line in 5 s")) << log.text();
}

TEST_F(ControlFixture, SendersReachAListeningPeerOneLinePerConnection) {
    // The sender has a clock of its own that is never advanced, so no message can time out in a
    // slow run.
    FakeClock clock2;
    LinkControl sender(clock2, "127.0.0.1");
    int port = ctl->local_port();
    // The ip is sent empty, and the receiver reports the requester's address in its place.
    sender.request_stream("127.0.0.1", port, 1, "", 4851, 30.0, 0.5, "h264");
    sender.send_stop("127.0.0.1", port, 1);
    sender.send_beat("127.0.0.1", port, 128.0, 8, 2, 0.75);
    sender.send_seq_slot("127.0.0.1", port, "b", 4, "now");
    sender.send_seq_auto("127.0.0.1", port, "a", true);
    sender.send_srt_disarm("127.0.0.1", port);  // goes out; this app does not act on it
    // Counted before any frame has run: the calls only start the connections, one for each
    // message, and process() finishes them.
    EXPECT_EQ(sender.outgoing_count(), 6);
    ASSERT_TRUE(frames_until([&] {
        sender.process(0.016);
        // Six messages but five events, because the disarm raises no signal; the outgoing count of
        // 0 shows that it left all the same.
        return events.size() == 5 && sender.outgoing_count() == 0;
    }));
    // A multiset, unlike a set, would also show a message delivered twice. The auto line carries
    // the default slot 1 and the default time "bar".
    std::multiset<std::string> got(events.begin(), events.end());  // separate connections: any order
    EXPECT_EQ(got, (std::multiset<std::string>{"start 1 127.0.0.1 4851 30 0.5 h264 tcp", "stop 1 127.0.0.1",
                                               "beat 128 8 2 0.75", "seq b slot 4 off now", "seq a auto 1 on bar"}));
}

TEST_F(ControlFixture, StatsGoBackOverAcceptedConnections) {
    TcpStream s = connect_raw();
    // The broadcast goes to connections already taken, so sending before this point could reach
    // nobody.
    ASSERT_TRUE(frames_until([&] { return ctl->peer_count() == 1; }));
    // The object has no "t"; broadcast_stats() adds it, as the check on the reply shows.
    ctl->broadcast_stats(Json{{"fps", 30}, {"name", "bad\xff"}});  // invalid UTF-8 must not throw
    std::optional<std::string> line;
    ASSERT_TRUE(frames_until([&] {
        s.read_available();
        // take_line() gives nothing until a newline has arrived, so a reply that comes in pieces
        // just takes more rounds.
        return (line = s.take_line()).has_value();
    }));
    auto j = json_parse(*line);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["t"], "stats");
    EXPECT_EQ((*j)["fps"], 30);

    // A peer that never reads loses its connection once its buffer is full, and only that.
    std::string big(200000, 'x');
    LogCapture log;
    // `s` stays open but is not read any more. The kernel's buffers swallow the first rounds, then
    // the channel's own buffer fills up. The bound of 1000 rounds, 200 MB of padding, ends the
    // loop if the connection is never dropped.
    for (int i = 0; i < 1000 && ctl->peer_count() == 1; ++i) {
        ctl->broadcast_stats(Json{{"pad", big}});
        ctl->process(0.016);
    }
    EXPECT_EQ(ctl->peer_count(), 0);
    EXPECT_TRUE(log.contains("[LinkControl] peer 127.0.0.1 is not reading its stats — dropping connection"));
}

TEST(LinkControl, SendFailuresAreLoggedAndTimeOutOnTheClock) {
    FakeClock clock;
    LinkControl sender(clock, "127.0.0.1");
    LogCapture log;

    // Listening and closing again yields a port number that nobody listens on, so the connection
    // there is refused.
    TcpServer probe;
    ASSERT_TRUE(probe.listen("127.0.0.1", 0));
    int dead = probe.local_port();
    probe.close();
    sender.send_beat("127.0.0.1", dead, 120, 0, 0, 0);
    // A refused connection comes to light in process(), so the message stays counted as outgoing
    // until a frame sees the failure.
    for (int i = 0; i < 200 && sender.outgoing_count() > 0; ++i) {
        sender.process(0.016);
        ::poll(nullptr, 0, 5);
    }
    EXPECT_TRUE(log.contains("[LinkControl] beat -> 127.0.0.1:" + std::to_string(dead) +
                             " failed (connection refused or dropped)")) << log.text();

    // A host name is not a numeric address and fails inside the call itself, so the log is checked
    // without a frame in between.
    sender.send_stop("stage.local", 4850, 0);
    EXPECT_TRUE(log.contains("[LinkControl] stop to stage.local:4850 failed to connect (Invalid argument)"));

    // A listener whose queue is full never completes the handshake: the message waits, then times out.
    TcpServer full;
    ASSERT_TRUE(full.listen("127.0.0.1", 0, 0));
    std::vector<TcpStream> fillers(8);
    // Nobody accepts these eight. They use up the listener's queue, so the sender's handshake
    // after them stays unanswered.
    for (auto& f : fillers) f.connect("127.0.0.1", full.local_port());
    sender.send_seq_slot("127.0.0.1", full.local_port(), "a", 2);
    sender.process(0.016);
    // The checks at 2.9 s and 2.9 + 0.2 = 3.1 s lie on either side of the time limit. Since the
    // clock is the fake one, neither costs real waiting.
    clock.advance_sec(2.9);
    sender.process(0.016);
    EXPECT_EQ(sender.outgoing_count(), 1);  // 2.9 s: still waiting
    clock.advance_sec(0.2);
    sender.process(0.016);
    EXPECT_EQ(sender.outgoing_count(), 0);
    EXPECT_TRUE(log.contains("[LinkControl] seq_slot -> 127.0.0.1:" + std::to_string(full.local_port()) + " timed out"))
        << log.text();
}

TEST_F(ControlFixture, AHandlerMayFreeTheChannel) {
    // Runs beside the fixture's recorder and destroys the channel while its signal is being
    // emitted, inside process().
    ctl->beat_received.connect([this](double, int, int, double) { ctl.reset(); });
    TcpStream s = connect_raw();
    // Calls go through a plain pointer because `ctl` becomes null in the middle of process().
    LinkControl* raw = ctl.get();
    for (int i = 0; i < 200 && raw->peer_count() == 0; ++i) {
        raw->process(0.016);
        ::poll(nullptr, 0, 5);
    }
    // Two beats in one write: after the first has freed the channel, the second must not be
    // delivered, hence the single event below.
    write(s, "{\"t\":\"beat\"}\n{\"t\":\"beat\"}\n");
    // `ctl` is tested before each use of `raw`, which points to freed memory once the handler has
    // run.
    for (int i = 0; i < 200 && ctl; ++i) {
        raw->process(0.016);
        if (ctl) ::poll(nullptr, 0, 5);
    }
    EXPECT_FALSE(ctl);
    EXPECT_EQ(events.size(), 1u);
}

TEST(LinkControl, ListenFailureIsLogged) {
    FakeClock clock;
    LinkControl a(clock, "127.0.0.1"), b(clock, "127.0.0.1");
    ASSERT_EQ(a.listen(0), NetError::OK);
    EXPECT_TRUE(a.is_listening());
    LogCapture log;
    // `a` still holds the port, so the second listen must both return the error and log the
    // system's text for it.
    EXPECT_EQ(b.listen(a.local_port()), NetError::ALREADY_IN_USE);
    EXPECT_TRUE(log.contains("[LinkControl] listen on " + std::to_string(a.local_port()) + " failed (Address already in use)"));
    a.stop();
    EXPECT_FALSE(a.is_listening());
}

}  // namespace
}  // namespace vxr

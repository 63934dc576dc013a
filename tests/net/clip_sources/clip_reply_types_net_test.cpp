// JSON replies of the wrong shape from a real socket on loopback: each wrong entry is refused, the rest
// shown, and nothing throws.
#include <gtest/gtest.h>

#include "net/clips/clip_browser.h"
#include "net/clips/clip_server.h"
#include "platform/net/tcp_socket.h"
#include "platform/os/log.h"
#include "tests/net/clip_sources/fake_server.h"

namespace vxr {
namespace {

// Answers every request it takes with one fixed JSON body.
class FixedReplyServer {
public:
    explicit FixedReplyServer(std::string body) : _body(std::move(body)) { EXPECT_TRUE(_server.listen("127.0.0.1", 0)); }
    int port() const { return _server.local_port(); }
    void step() {
        while (auto s = _server.accept()) _open.push_back({std::move(*s), false});
        for (auto it = _open.begin(); it != _open.end();) {
            TcpRead rd = it->stream.read_available();
            while (auto line = it->stream.take_line()) {
                if (*line == "\r" && !it->answered) {  // the blank line that ends the request's head
                    it->answered = true;
                    it->stream.queue_output("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                            "Connection: close\r\nContent-Length: " +
                                            std::to_string(_body.size()) + "\r\n\r\n" + _body);
                }
            }
            it->stream.flush();
            const bool done = rd.eof || rd.error || (it->answered && it->stream.buffered_output() == 0);
            it = done ? _open.erase(it) : it + 1;
        }
    }

private:
    std::string _body;
    TcpServer _server;
    struct Open {
        TcpStream stream;
        bool answered = false;
    };
    std::vector<Open> _open;
};

TEST(ClipServerNet, ClipNameNotText) {
    FixedReplyServer srv(R"({"clips":[{"name":12345},{"name":"ok.mp4","size_mb":"big"},)"
                         R"({"name":"fine.mp4","size_mb":2,"downloading":7},{"name":"good.mp4","size_mb":3}]})");
    HttpClient http;
    ClipServerAddress a;
    a.ip = "127.0.0.1";
    a.port = srv.port();
    ClipServer server(http, a);
    LogCapture log;
    ClipBrowser browser(server);  // asks for the list as it is made
    ASSERT_TRUE(test::pump([&] { srv.step(); http.poll(5); }, [&] { return browser.rows().size() == 1; }));
    EXPECT_EQ(browser.status_label()->text(), "1 CLIP");
    EXPECT_TRUE(log.contains("[ClipServer] 3 clip entries refused (\"name\" is not a text)")) << log.text();
    EXPECT_EQ(browser.announced_bytes("good.mp4"), 3 * 1048576 + 1048576);
    EXPECT_EQ(browser.announced_bytes("ok.mp4"), -1);
}

}  // namespace
}  // namespace vxr

// Feeds arbitrary bytes through the control channel's TCP framing, over a socketpair, in pieces: the lines
// cut plus what stays buffered are exactly the bytes sent, no line holds an LF, the buffer keeps to its
// bound, and each line goes through the control-line parser.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/link/link_control.h"
#include "platform/net/tcp_socket.h"

namespace {

struct Pair {
    int writer = -1;
    vxr::TcpStream reader;
    Pair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) std::abort();
        writer = fds[0];
        reader = vxr::TcpStream::adopt(fds[1], "127.0.0.2");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Pair pair;
    constexpr std::size_t CAP = 4097;
    pair.reader.clear_input();
    pair.reader.set_limits(CAP, 4096);
    std::string sent, cut;
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = std::min<std::size_t>(size - at - 1, data[at] % 97 + 1);
        if (n == 0) break;
        if (::write(pair.writer, data + at + 1, n) != static_cast<ssize_t>(n)) std::abort();
        sent.append(reinterpret_cast<const char*>(data + at + 1), n);
        at += n + 1;
        for (;;) {
            vxr::TcpRead r = pair.reader.read_available();
            while (auto line = pair.reader.take_line()) {
                if (line->find('\n') != std::string::npos) std::abort();
                (void)vxr::LinkControl::parse_line(*line);
                cut += *line + "\n";
            }
            if (pair.reader.buffered_input() > CAP) std::abort();
            if (pair.reader.buffered_input() == CAP) {
                // The channel drops such a connection; here the bytes are set aside and reading goes on.
                cut += sent.substr(cut.size(), pair.reader.buffered_input());
                pair.reader.clear_input();
                continue;
            }
            if (r.bytes == 0) break;
        }
    }
    if (sent.compare(0, cut.size(), cut) != 0 || sent.size() - cut.size() != pair.reader.buffered_input()) std::abort();
    return 0;
}

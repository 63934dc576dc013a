// vxr-osc-dump PORT: prints every OSC message our receiver decodes on UDP PORT (all interfaces), one per
// line as `address ,types arg arg ...` (texts in double quotes), until interrupted. Refused datagrams
// are reported on stderr by the receiver's own log lines.
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/osc/osc_input.h"
#include "platform/os/log.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxr-osc-dump PORT\n");
        return 2;
    }
    char* end = nullptr;
    long port = std::strtol(argv[1], &end, 10);
    if (!end || *end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "vxr-osc-dump: PORT must be 1..65535, not '%s'\n", argv[1]);
        return 2;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    vxr::SystemClock clock;
    vxr::OscInput input(clock);
    if (input.listen(static_cast<int>(port)) != vxr::NetError::OK) {
        std::fprintf(stderr, "vxr-osc-dump: cannot listen on udp %ld\n", port);
        return 1;
    }
    input.message.connect([](const std::string& address, const std::vector<vxr::OscArg>& args) {
        std::string line = vxr::osc_format_message(vxr::OscMessage{address, args});
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    // The receiver is polled like a frame loop; waiting on its socket stands in for the frame wait.
    while (!g_stop) {
        pollfd p{input.fd(), POLLIN, 0};
        ::poll(&p, 1, 200);
        input.process(0.0);
    }
    return 0;
}

#pragma once
// DdpOutput: drives a 64 x 64 RGB LED panel with DDP version 1 over UDP. Each due frame (send_fps a
// second at most, held on average where it does not divide the frame rate) it reads a 64 x 64 picture
// and sends it as nine datagrams, the last marked PUSH; once a second it asks the panel for its JSON
// status. The picture is the active source read directly when it is exactly 64 x 64, else the scaler's
// output (its two stages run only while they are needed).
//
// Safety: the target is an IPv4 literal; `auto_retarget` moves the target only to the address a reply
// actually came from; replies are drained at most DRAIN_PER_FRAME a frame; failures and refused replies
// are logged at most once a second. Main thread only: process() once a frame decides and starts a due
// frame, on_frame_drawn() after the frame has been drawn reads and sends it.
//
//   DdpOutput ddp(clock);
//   ddp.set_source(&deck_output);                  // a DdpPictureSource
//   ddp.target_ip = "192.168.1.50";
//   ddp.set_enabled(true);
//   each frame: ddp.process(dt); ... draw ...; ddp.on_frame_drawn();
#include <cstdint>
#include <memory>
#include <string>

#include "net/ddp/ddp_packet.h"
#include "net/ddp/ddp_source.h"
#include "platform/net/log_limiter.h"
#include "platform/net/udp_socket.h"
#include "platform/os/json.h"
#include "platform/scene/clock.h"
#include "platform/scene/signal.h"

namespace vxr {

class DdpOutput {
public:
    // How much of a late frame the next due time may make up: one show frame at 60 frames a second.
    static constexpr double PACE_SLACK_SEC = 0.0175;
    enum class Mode { MIRROR = 0, INDEPENDENT = 1 };
    using FitMode = DdpFitMode;

    static constexpr int DDP_PORT = 4048;
    static constexpr int PANEL_WIDTH = 64;         // px
    static constexpr int PANEL_HEIGHT = 64;        // px
    static constexpr int INTERMEDIATE_SIZE = 256;  // px, each side
    static constexpr std::size_t FRAME_BYTES = PANEL_WIDTH * PANEL_HEIGHT * 3;
    static constexpr int DRAIN_PER_FRAME = 64;  // count of replies read per frame at most

    // `bind_ip` is where replies come back (any free port); `broadcast_ip` is where discover() asks.
    explicit DdpOutput(const Clock& clock, std::string bind_ip = "0.0.0.0",
                       std::string broadcast_ip = "255.255.255.255",
                       std::unique_ptr<DdpScaler> scaler = std::make_unique<CpuDdpScaler>());
    ~DdpOutput();
    DdpOutput(const DdpOutput&) = delete;
    DdpOutput& operator=(const DdpOutput&) = delete;

    std::string target_ip = "192.168.1.50";  // takes effect when the socket opens again
    int target_port = DDP_PORT;
    int ddp_device_id = DDP_ID_DEFAULT;
    double send_fps = 60.0;  // below 1 counts as 1
    bool flip_vertical = false;
    bool swap_red_blue = false;
    bool auto_retarget = false;

    void set_source(DdpPictureSource* source);
    void set_independent_source(DdpPictureSource* source);
    void set_mode(Mode mode);
    Mode mode() const { return _mode; }
    void set_enabled(bool on);
    bool enabled() const { return _enabled; }
    void set_fit_mode(FitMode fit);
    FitMode fit_mode() const { return _fit; }

    int get_frames_sent() const { return _frames_sent; }
    Json get_panel_status() const { return _status; }
    double get_status_age() const;
    void reset_counters();
    void discover();
    std::uint16_t local_port() const { return _socket.local_port(); }

    void process(double delta_sec);
    void on_frame_drawn();

    Signal<std::string> output_failed;
    Signal<int> frame_sent;

    // The RGB bytes of one panel frame from a 64 x 64 image (flip and swap applied); empty if not 64 x 64.
    static std::vector<std::uint8_t> panel_bytes(const Image& im, bool flip_vertical, bool swap_red_blue);

private:
    bool _open_socket();
    void _rebind();
    DdpPictureSource* _active() const;
    void _poll_replies(double now);
    void _send_frame();

    const Clock& _clock;
    std::string _bind_ip, _broadcast_ip;
    std::unique_ptr<DdpScaler> _scaler;
    bool _stages_built = false;
    DdpPictureSource* _mirror = nullptr;
    DdpPictureSource* _independent = nullptr;
    Mode _mode = Mode::MIRROR;
    FitMode _fit = FitMode::SQUASH;
    bool _enabled = false;
    bool _applying = false;
    UdpSocket _socket;
    std::uint8_t _sequence = 0;
    double _next_frame_sec = 0.0;
    bool _in_flight = false;
    int _frames_sent = 0;
    Json _status = Json::object();
    double _status_sec = -1.0;
    double _next_status_sec = 0.0;
    LogLimiter _send_log{1000}, _reply_log{1000};
};

}  // namespace vxr

#pragma once
// VideoLink: the native video-link component (H.264 encode and send, receive and decode into a GPU
// texture, over the "tcp" or "srt" transport), as the link sender and receiver call it.
// Does: declare the calls. An answer of std::nullopt means the component lacks that call ("no answer"):
// callers treat it as not supported, and the probe calls are tested exactly that way. The component is
// "not present" when the owner hands a null VideoLink* (the desktop without a stand-in, a test).
// Does not: choose a codec or a wire format; that is each implementation's business.
// Main thread only: every call, and the frame_geometry signal, which is emitted from pump_frame().
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/scene/signal.h"

namespace vxr {

// Key-value statistics record: PluginSendStats {fps, encode_ms, kbps, frames_sent, frames_dropped,
// convert_ms}; PluginReceiveStats {last_frame_msec (-1 none), frames_ok, fps, decode_ms, kbps,
// frames_dropped}. A missing key reads 0 (see link_stat).
using LinkRecord = std::map<std::string, double>;
double link_stat(const LinkRecord& r, const std::string& key, double fallback = 0.0);
// A counter from a record as a whole number: 0 when missing, negative or not finite; capped far above use.
long link_count(const LinkRecord& r, const std::string& key);

// The receive slots: one per transport, so one component serves a peer picture and an SRT pull at once.
inline constexpr const char* RECEIVE_SLOT_TCP = "tcp";
inline constexpr const char* RECEIVE_SLOT_SRT = "srt";

class VideoLink {
public:
    virtual ~VideoLink() = default;

    // Sending: transport, start, one call per tick, stop.
    virtual std::optional<LinkRecord> get_send_stats() = 0;                          // probe
    virtual std::optional<bool> set_send_transport(const std::string& transport) = 0; // probe
    virtual std::optional<bool> start_send_gpu(const std::string& ip, int port, int width, int height,
                                               double fps, int bitrate_bps) = 0;    // probe
    virtual void set_send_texture(unsigned gl_name, int width, int height) = 0;
    virtual std::optional<bool> start_send(const std::string& ip, int port, int width, int height, double fps,
                                           int bitrate_bps) = 0;
    // 8-bit RGB, width * height * 3 bytes; the component copies what it keeps and returns at once.
    virtual void push_frame(const std::uint8_t* rgb, std::size_t size, int width, int height) = 0;
    virtual void stop_send() = 0;

    // Receiving, per slot: start, pump_frame every frame, statistics at most every 100 ms, stop.
    virtual std::optional<bool> start_receive(int port, unsigned texture, int width, int height) = 0;
    virtual std::optional<bool> start_receive_srt(const std::string& host, int port, int ctrl_port,
                                                  unsigned texture, int width, int height) = 0;  // probe
    virtual std::optional<bool> is_receiving_slot(const std::string& slot) = 0;                  // probe
    virtual void stop_receive_slot(const std::string& slot) = 0;
    virtual std::optional<LinkRecord> get_stats_slot(const std::string& slot) = 0;
    // Older whole-component calls, used when is_receiving_slot gives no answer.
    virtual std::optional<bool> is_receiving() = 0;
    virtual void stop_receive() = 0;
    virtual std::optional<LinkRecord> get_stats() = 0;
    virtual void pump_frame() = 0;

    // Only pictures from this sender address are taken on the slot; empty = any (probe; an addition so
    // that a stranger cannot put pictures on the output).
    virtual std::optional<bool> set_receive_peer(const std::string& slot, const std::string& ip) = 0;

    // The show controller's latency window for later SRT sockets, 10..4000 ms (probe).
    virtual std::optional<bool> set_srt_latency(int ms) = 0;

    // The size of the picture received on a slot. The slot is carried so that two receivers on one
    // component never resize each other's textures.
    Signal<int, int, std::string> frame_geometry;
};

}  // namespace vxr

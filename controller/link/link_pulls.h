#pragma once
// LinkPulls: whom a main watches. A new camera peer is pulled unless a live deck picture is being watched;
// every PULL_TICK_SEC, while nothing is received and the performer has not stopped a camera peer, the first
// camera peer heard (skipping older-generation senders) is pulled, one per tick; the rows' buttons pull and
// stop by hand. The tripwire catches older-generation senders that put JPEG on the H.264 port: they are
// stopped and skipped until they come back as new peers. Main thread.
//
//   LinkPulls pulls(nodes, settings, ports, status, apply_alphas, ensure_td);
//   beacon.peer_appeared -> pulls.on_peer_appeared(name);   every 3 s: pulls.on_tick();
#include <functional>
#include <string>

#include "controller/link/link_nodes.h"
#include "controller/settings/settings_file.h"

namespace vxr {

class StatusLine;

class LinkPulls {
public:
    static constexpr double PULL_TICK_SEC = 3.0;
    static constexpr double H264_FPS = 60.0;  // asked of an H.264 sender
    static constexpr double JPEG_FPS = 24.0;  // asked of a JPEG sender
    static constexpr double QUALITY = 0.75;

    // `apply_alphas`: the layers' opacities after a slot changed hands; `ensure_td`: the td receiver made
    // when missing (false: it cannot be).
    LinkPulls(LinkNodes& nodes, const LinkSettings& settings, const LinkPorts& ports, StatusLine& status,
              std::function<void()> apply_alphas, std::function<bool()> ensure_td);

    // A peer heard for the first time (its flash included).
    void on_peer_appeared(const std::string& name);
    // The tripwire first.
    void on_tick();
    void drain_tripwire();
    void pull_from(const std::string& name, const LinkPeer& peer, int stream_id);
    // A row's pull button ("CAM", "DECK", "PULL").
    void press_pull(const std::string& name, int stream_id, const std::string& caption);
    // A row's "STOP".
    void press_stop(const std::string& name);

private:
    // Stream 0 when the peer is the slot's and the slot watched stream 0, else stream 1 (its camera).
    int _auto_stream(const LinkPeer& peer) const;
    bool _auto_allowed() const;

    LinkNodes& _n;
    const LinkSettings& _s;
    const LinkPorts& _ports;
    StatusLine& _status;
    std::function<void()> _apply_alphas;
    std::function<bool()> _ensure_td;
};

}  // namespace vxr

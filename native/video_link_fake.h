/*
 * Stands in for the video-link component by recording calls and returning scripted answers, with
 * no network, codec or texture work. A test sets the public answer fields, runs the sender or
 * receiver against the object, then inspects `calls` and the counters. The only behaviour it
 * models is the receiving state per slot: an accepted start switches a slot on, a stop switches it
 * off, and the is_receiving calls report it. A call scripted as lacking is still logged, so a test
 * can see that it was tried.
 */
#pragma once
// FakeVideoLink: a scriptable VideoLink for tests of the link sender and receiver. Each call appends one
// line to `calls` ("start_send_gpu 10.0.0.2:4853 1280x720 24 4000000") and gives the answer scripted in
// its field; std::nullopt scripts "the component lacks this call". Main thread only, like the real one.
#include <cstdio>
#include <string>
#include <vector>

#include "native/video_link.h"

namespace vxr {

class FakeVideoLink final : public VideoLink {
public:
    // Scripted answers (defaults: a full, willing component).
    std::optional<LinkRecord> send_stats = LinkRecord{{"fps", 0.0}};
    std::optional<bool> send_transport_srt = true;  // the answer for "srt"; "tcp" always answers true
    // Scripted apart from send_cpu, so a test can refuse the GPU path and let start_send succeed.
    // False is a refusal, std::nullopt a call that does not exist.
    std::optional<bool> send_gpu = true;
    std::optional<bool> send_cpu = true;
    std::optional<bool> receive = true;
    std::optional<bool> receive_srt = true;
    bool slot_api = true;                      // false: is_receiving_slot gives no answer
    // A test may also write this directly, for instance to make a running slot drop out without a
    // stop call.
    std::map<std::string, bool> receiving;     // what is_receiving_slot / is_receiving report per slot
    std::map<std::string, LinkRecord> receive_stats;  // per slot; the legacy get_stats reads "tcp"
    std::optional<bool> receive_peer = true;
    std::optional<bool> srt_latency;          // none by default: an older component

    // In call order, so a test can check sequence as well as presence.
    std::vector<std::string> calls;
    std::string last_transport;
    int pushed_frames = 0;
    int pumps = 0;

    // Matches from the start of a line only. "start_send" therefore also matches "start_send_gpu
    // ..."; add the trailing space, "start_send ", to tell them apart. "stop_receive" has no
    // arguments and so no space, and also matches "stop_receive_slot ...": compare whole lines for
    // that one.
    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::optional<LinkRecord> get_send_stats() override {
        calls.push_back("get_send_stats");
        return send_stats;
    }
    std::optional<bool> set_send_transport(const std::string& t) override {
        calls.push_back("set_send_transport " + t);
        // Kept even when the scripted answer refuses the transport.
        last_transport = t;
        return t == "srt" ? send_transport_srt : std::optional<bool>(true);
    }
    std::optional<bool> start_send_gpu(const std::string& ip, int port, int w, int h, double fps,
                                       int bps) override {
        calls.push_back("start_send_gpu " + _dest(ip, port, w, h, fps, bps));
        return send_gpu;
    }
    void set_send_texture(unsigned name, int w, int h) override {
        calls.push_back("set_send_texture " + std::to_string(name) + " " + std::to_string(w) + "x" +
                        std::to_string(h));
    }
    std::optional<bool> start_send(const std::string& ip, int port, int w, int h, double fps, int bps) override {
        calls.push_back("start_send " + _dest(ip, port, w, h, fps, bps));
        return send_cpu;
    }
    // The pixels are never read; the logged size lets a test compare it with width * height * 3.
    void push_frame(const std::uint8_t*, std::size_t size, int w, int h) override {
        calls.push_back("push_frame " + std::to_string(size) + " " + std::to_string(w) + "x" + std::to_string(h));
        ++pushed_frames;
    }
    void stop_send() override { calls.push_back("stop_send"); }

    std::optional<bool> start_receive(int port, unsigned tex, int w, int h) override {
        calls.push_back("start_receive " + std::to_string(port) + " " + std::to_string(tex) + " " +
                        std::to_string(w) + "x" + std::to_string(h));
        // A refusal or a missing answer leaves the slot as it was, so a slot that was already on
        // stays on.
        if (receive.value_or(false)) receiving["tcp"] = true;
        return receive;
    }
    std::optional<bool> start_receive_srt(const std::string& host, int port, int ctrl, unsigned tex, int w,
                                          int h) override {
        calls.push_back("start_receive_srt " + host + ":" + std::to_string(port) + " ctrl " + std::to_string(ctrl) +
                        " " + std::to_string(tex) + " " + std::to_string(w) + "x" + std::to_string(h));
        if (receive_srt.value_or(false)) receiving["srt"] = true;
        return receive_srt;
    }
    std::optional<bool> is_receiving_slot(const std::string& slot) override {
        calls.push_back("is_receiving_slot " + slot);
        // Only this query goes silent; stop_receive_slot and get_stats_slot keep working, and the
        // caller is expected to turn to is_receiving.
        if (!slot_api) return std::nullopt;
        // A slot never started is inserted as false, so the answer is a plain no, not
        // std::nullopt.
        return receiving[slot];
    }
    void stop_receive_slot(const std::string& slot) override {
        calls.push_back("stop_receive_slot " + slot);
        receiving[slot] = false;
    }
    std::optional<LinkRecord> get_stats_slot(const std::string& slot) override {
        calls.push_back("get_stats_slot " + slot);
        // An unscripted slot answers an empty record, in which link_stat finds no key and returns
        // its fallback.
        return receive_stats[slot];
    }
    std::optional<bool> is_receiving() override {
        calls.push_back("is_receiving");
        // The whole-component calls share the "tcp" entry with the slot calls, so an "srt" slot
        // that is on does not show here.
        return receiving["tcp"];
    }
    void stop_receive() override {
        calls.push_back("stop_receive");
        receiving["tcp"] = false;
    }
    std::optional<LinkRecord> get_stats() override {
        calls.push_back("get_stats");
        return receive_stats["tcp"];
    }
    // Counted but not logged, so `calls` holds no trace of it. No frame_geometry is emitted
    // either; a test that needs one emits the signal itself.
    void pump_frame() override { ++pumps; }
    std::optional<bool> set_receive_peer(const std::string& slot, const std::string& ip) override {
        calls.push_back("set_receive_peer " + slot + " " + ip);
        return receive_peer;
    }
    std::optional<bool> set_srt_latency(int ms) override {
        calls.push_back("set_srt_latency " + std::to_string(ms));
        return srt_latency;
    }

private:
    // Shared by both send starts so that their lines differ only in the call name. %g drops
    // trailing zeros: 24.0 is logged as "24", 29.97 as "29.97". Text beyond the buffer is cut off.
    static std::string _dest(const std::string& ip, int port, int w, int h, double fps, int bps) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s:%d %dx%d %g %d", ip.c_str(), port, w, h, fps, bps);
        return buf;
    }
};

}  // namespace vxr

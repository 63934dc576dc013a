#pragma once
// ClipServer: the client of the clip server on the local network: its clip list, its storage figures and
// deleting a clip, as small JSON requests; the clip files themselves are fetched by the controller from
// clip_url(). One instance for the run; replies complete inside poll() on the main thread, in any order.
// Every JSON request has a connect and a total timeout and a body cap, so a server that accepts and
// never answers, or answers without end, ends as a failure instead of holding a request for ever.
//
//   ClipServer server(http);                    // the fixed address below
//   server.clips_loaded.connect([](const Json& clips) { ... });
//   server.fetch_clips();
#include <string>

#include "net/clips/clip_reply.h"
#include "net/http/http_client.h"
#include "platform/os/json.h"
#include "platform/scene/signal.h"

namespace vxr {

struct ClipServerAddress {
    // The clip server's fixed place on the performance network: the address our server box takes on its
    // own access point. No setting changes it; tests give their loopback server here.
    std::string ip = "192.168.50.10";
    int port = 8765;
    // Timeouts and the cap of a JSON reply.
    double connect_timeout_sec = 5.0;
    double total_timeout_sec = 15.0;
    std::size_t body_cap = std::size_t{8} << 20;
};

// A failed request in words: "no answer from the clip server", "timed out", "HTTP 404".
std::string clip_server_failure_text(HttpResult result, int status);

class ClipServer {
public:
    explicit ClipServer(HttpClient& http, ClipServerAddress address = {});

    const std::string& base_url() const { return _base; }
    // base_url + "/clips/" + the percent-encoded file name.
    std::string clip_url(const std::string& filename) const;

    void fetch_clips();                          // clips_loaded or request_failed("/clips", …)
    void delete_clip(const std::string& name);   // clip_deleted or request_failed("/clips/DELETE", …)
    void fetch_storage();                        // storage_updated or request_failed("/storage", …)
    std::size_t in_flight() const { return _in_flight; }
    const ClipServerAddress& address() const { return _addr; }

    Signal<Json> clips_loaded;                   // a list of objects
    Signal<std::string, double> clip_deleted;    // file name, freed MB
    Signal<Json> storage_updated;                // the whole reply object
    Signal<std::string, std::string> request_failed;  // endpoint, error

private:
    void _request(const std::string& method, const std::string& path, const std::string& endpoint,
                  std::function<void(const Json&)> handler);

    HttpClient& _http;
    ClipServerAddress _addr;
    std::string _base;
    std::size_t _in_flight = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vxr

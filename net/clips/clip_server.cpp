/*
 * Sends the clip server calls through one request function and reports their outcomes as signals.
 * The public calls differ in method, path and handler; transport errors, statuses from 400 up and
 * bodies that are not JSON objects end in request_failed before the handler runs.
 */
#include "net/clips/clip_server.h"

#include <cstdio>

#include "platform/os/log.h"

namespace vxr {

std::string clip_server_failure_text(HttpResult result, int status) {
    switch (result) {
        // OK means the exchange itself completed, so the status is what failed, as in "HTTP 404".
        case HttpResult::OK: return "HTTP " + std::to_string(status);
        case HttpResult::CANT_RESOLVE:
        case HttpResult::CANT_CONNECT:
        case HttpResult::CUT: return "no answer from the clip server";
        default: return http_result_text(result);
    }
}

ClipServer::ClipServer(HttpClient& http, ClipServerAddress address) : _http(http), _addr(std::move(address)) {
    _base = "http://" + _addr.ip + ":" + std::to_string(_addr.port);
}

std::string ClipServer::clip_url(const std::string& filename) const {
    return _base + "/clips/" + percent_encode(filename);
}

void ClipServer::_request(const std::string& method, const std::string& path, const std::string& endpoint,
                          std::function<void(const Json&)> handler) {
    HttpRequest r;
    r.method = method;
    r.url = _base + path;
    r.headers = {"Content-Type: application/json"};
    r.connect_timeout_sec = _addr.connect_timeout_sec;
    r.total_timeout_sec = _addr.total_timeout_sec;
    r.body_cap = _addr.body_cap;
    // The HTTP client holds the callback and may run it after this object is gone. The expired
    // token then stops it before it touches the counter or a signal.
    std::weak_ptr<int> alive = _alive;
    HttpResult why = HttpResult::OK;
    auto done = [this, alive, endpoint, handler](const HttpReply& a) {
        if (alive.expired()) return;
        // Counted down before any signal goes out, so a listener reading in_flight() does not
        // count the finished request.
        --_in_flight;
        if (a.result != HttpResult::OK || a.status >= 400) {
            request_failed.emit(endpoint, clip_server_failure_text(a.result, a.status));
            return;
        }
        auto j = json_parse(a.body);
        // A reply that is JSON but not an object is as useless as one that is not JSON: say so rather
        // than leave the screen waiting.
        if (!j || !j->is_object()) {
            request_failed.emit(endpoint, "JSON parse error");
            return;
        }
        handler(*j);
    };
    // A zero return means the request did not start: the failure is emitted within the caller's
    // own call, and the count is not raised.
    if (_http.start(r, done, &why) == 0) {
        request_failed.emit(endpoint, std::string("request error: ") + http_result_text(why));
        return;
    }
    ++_in_flight;
}

void ClipServer::fetch_clips() {
    _request("GET", "/clips", "/clips", [this](const Json& j) {
        const ClipList list = clip_list_from_reply(j);
        if (!list.ok) return request_failed.emit("/clips", "JSON parse error");
        // Refused entries only reach the log; the entries that passed are still sent on.
        if (list.refused > 0) log_line("ClipServer", "%d clip entries refused (%s)", list.refused, list.why.c_str());
        clips_loaded.emit(list.clips);
    });
}

void ClipServer::delete_clip(const std::string& name) {
    _request("DELETE", "/clips/" + percent_encode(name), "/clips/DELETE", [this, name](const Json& j) {
        // The server's own "deleted" name wins over the one asked for. A reply of {} to deleting
        // a.mp4 emits "a.mp4" and 0.0.
        std::string deleted = name;
        if (auto it = j.find("deleted"); it != j.end() && it->is_string()) deleted = it->get<std::string>();
        double freed = 0.0;
        if (auto it = j.find("freed_mb"); it != j.end() && it->is_number()) freed = it->get<double>();
        clip_deleted.emit(deleted, freed);
    });
}

void ClipServer::fetch_storage() {
    // Passed on whole and unchecked beyond being an object, so listeners must test the keys they
    // read.
    _request("GET", "/storage", "/storage", [this](const Json& j) { storage_updated.emit(j); });
}

}  // namespace vxr

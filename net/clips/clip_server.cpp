#include "net/clips/clip_server.h"

#include <cstdio>

namespace vxr {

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
    std::weak_ptr<int> alive = _alive;
    HttpResult why = HttpResult::OK;
    auto done = [this, alive, endpoint, handler](const HttpReply& a) {
        if (alive.expired()) return;
        --_in_flight;
        char buf[64];
        if (a.result != HttpResult::OK || a.status >= 400) {
            std::snprintf(buf, sizeof buf, "HTTP %d / result %d", a.status, static_cast<int>(a.result));
            request_failed.emit(endpoint, buf);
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
    if (_http.start(r, done, &why) == 0) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "Request error: %d", static_cast<int>(why));
        request_failed.emit(endpoint, buf);
        return;
    }
    ++_in_flight;
}

void ClipServer::fetch_clips() {
    _request("GET", "/clips", "/clips", [this](const Json& j) {
        auto it = j.find("clips");
        if (it == j.end() || it->is_null()) return clips_loaded.emit(Json::array());
        if (!it->is_array()) return request_failed.emit("/clips", "JSON parse error");
        Json clips = Json::array();
        for (const Json& c : *it) {
            if (c.is_object()) clips.push_back(c);  // entries that are not objects are skipped
        }
        clips_loaded.emit(clips);
    });
}

void ClipServer::delete_clip(const std::string& name) {
    _request("DELETE", "/clips/" + percent_encode(name), "/clips/DELETE", [this, name](const Json& j) {
        std::string deleted = name;
        if (auto it = j.find("deleted"); it != j.end() && it->is_string()) deleted = it->get<std::string>();
        double freed = 0.0;
        if (auto it = j.find("freed_mb"); it != j.end() && it->is_number()) freed = it->get<double>();
        clip_deleted.emit(deleted, freed);
    });
}

void ClipServer::fetch_storage() {
    _request("GET", "/storage", "/storage", [this](const Json& j) { storage_updated.emit(j); });
}

}  // namespace vxr

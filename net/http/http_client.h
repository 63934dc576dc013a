#pragma once
// HttpClient: the HTTP(S) requests of the clip sources, on libcurl's multi interface, polled once a frame.
// Does: requests whose reply body is kept in memory up to a cap (JSON answers: connect and total timeouts),
// and downloads that stream to a temporary file in the destination's folder and are renamed over the
// destination only when whole and answered 200. A download is bounded three ways: its size (what the
// listing announced), the free space it leaves on its disk, and its progress (less than
// MIN_PROGRESS_BYTES_PER_SEC over `stall_sec` ends it). Anything else (a cut, another status, a bound
// passed, a cancel) removes the temporary file and leaves the old one.
// Only http and https, no redirects followed, certificates verified. Headers are never logged.
// Does not: cookies, retries, proxies of its own, threads. Main thread; completions run inside poll().
//
//   HttpClient http;
//   HttpRequest r; r.url = "http://127.0.0.1:8765/clips";
//   http.start(r, [](const HttpReply& a) { ... a.status, a.body ... });
//   each frame: http.poll();
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vxr {

// Our own numbering of a request's transport result ("result %d" in error texts). OK is zero.
enum class HttpResult {
    OK = 0,
    CANT_RESOLVE = 1,   // the host name is unknown
    CANT_CONNECT = 2,   // refused, unreachable
    TIMED_OUT = 3,      // connect or total timeout, or a download that stalled
    TOO_LARGE = 4,      // the body passed its cap
    WRITE_FAILED = 5,   // the temporary file could not be written (a full disk)
    TLS_FAILED = 6,     // the certificate or the handshake
    CUT = 7,            // the connection ended before the whole body
    REFUSED_URL = 8,    // a scheme other than http or https, or a malformed address
    CANCELLED = 9,
    OTHER = 10,
    NO_ROOM = 11,       // a download would leave less free space than its reserve
};
const char* http_result_text(HttpResult r);

// The free space a download leaves on its disk, the same reserve the recorder keeps.
inline constexpr std::int64_t DOWNLOAD_KEEP_FREE_BYTES = std::int64_t{512} << 20;
// A download slower than this on average over its `stall_sec` window counts as making no progress.
inline constexpr long MIN_PROGRESS_BYTES_PER_SEC = 1024;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent for POST, PUT and DELETE with a body
    // In-memory replies: the body is cut (TOO_LARGE) past this many bytes.
    std::size_t body_cap = std::size_t{8} << 20;
    double connect_timeout_sec = 5.0;
    double total_timeout_sec = 15.0;  // in-memory replies only
    // A download when set: the body goes to a temporary file beside `dest`, renamed over it on 200.
    std::filesystem::path dest;
    double stall_sec = 30.0;  // a download without progress for this long ends as TIMED_OUT
    std::int64_t max_bytes = -1;  // a download whose body passes this ends as TOO_LARGE; -1 = no cap
    std::int64_t keep_free_bytes = DOWNLOAD_KEEP_FREE_BYTES;  // less left on the disk ends it as NO_ROOM
};

struct HttpReply {
    HttpResult result = HttpResult::OK;
    int status = 0;              // the HTTP status, 0 when none arrived
    std::string body;            // in-memory replies (empty for downloads)
    std::filesystem::path path;  // a download that landed: its destination
    bool ok() const { return result == HttpResult::OK && status == 200; }
};

// Why a download did not land, in words for its row: "larger than announced", "disk nearly full",
// "no progress", "HTTP 404", …
std::string download_failure_text(const HttpReply& reply);

class HttpClient {
public:
    using Done = std::function<void(const HttpReply&)>;
    using Id = std::uint64_t;

    HttpClient();
    ~HttpClient();  // cancels what runs (temporary files removed), no completion called
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; 0 when it cannot start, with the reason in *error (never calls done then).
    Id start(const HttpRequest& request, Done done, HttpResult* error = nullptr);
    // Stops a running request; its completion is not called and a download's temporary file goes.
    void cancel(Id id);
    bool running(Id id) const { return _jobs.count(id) != 0; }
    std::size_t in_flight() const { return _jobs.size(); }
    // Bytes received and announced (-1 while the size is not known) of a running request.
    std::int64_t received(Id id) const;
    std::int64_t expected(Id id) const;

    // Moves every request along; completions run here. `wait_ms` > 0 waits that long for activity
    // (tests and tools; the frame loop passes 0).
    void poll(int wait_ms = 0);

    struct Job;  // one request in flight (http_client.cpp)

private:
    void _finish(Job& job, int curl_code);
    void* _multi = nullptr;
    Id _next = 1;
    std::map<Id, std::unique_ptr<Job>> _jobs;
};

// Percent-encoding of UTF-8 bytes: every byte other than letters, digits, "-", "_", "." and "~" as "%XX"
// with upper-case hexadecimal digits.
std::string percent_encode(const std::string& text);
// The reverse; "+" stays "+"; a malformed escape is kept as it stands.
std::string percent_decode(const std::string& text);

// True for an http(s) URL whose host is 127.0.0.0/8, "localhost" or [::1].
bool is_loopback_url(const std::string& url);
// The host of an http(s) URL, lower-cased, without port; empty when it is not one.
std::string url_host(const std::string& url);
// The scheme of a URL, lower-cased ("https"), empty when it has none.
std::string url_scheme(const std::string& url);

}  // namespace vxr

/*
 * Runs HTTP requests on one curl multi handle and hands each finished reply to its completion.
 * start() builds a Job, which owns the curl handle, the headers and a download's temporary file,
 * and files it in _jobs by id. poll() drives the transfers: curl passes the body to to_memory or
 * to_file, whose flags on the Job later tell map_code why a block was refused. _finish then
 * settles the result and moves a whole download into place. Destroying a Job releases what it
 * still owns, so each early way out cleans up alike.
 */
#include "net/http/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/os/temp_files.h"

namespace vxr {
namespace fs = std::filesystem;

const char* http_result_text(HttpResult r) {
    switch (r) {
        case HttpResult::OK: return "ok";
        case HttpResult::CANT_RESOLVE: return "host unknown";
        case HttpResult::CANT_CONNECT: return "cannot connect";
        case HttpResult::TIMED_OUT: return "timed out";
        case HttpResult::TOO_LARGE: return "reply too large";
        case HttpResult::WRITE_FAILED: return "cannot write the file";
        case HttpResult::TLS_FAILED: return "secure connection failed";
        case HttpResult::CUT: return "connection cut";
        case HttpResult::REFUSED_URL: return "address refused";
        case HttpResult::CANCELLED: return "cancelled";
        case HttpResult::OTHER: return "transfer failed";
        case HttpResult::NO_ROOM: return "disk nearly full";
    }
    return "unknown";
}

// A result of OK means the transfer itself worked, so for a download that did not land the status
// is the trouble: 404 reads "HTTP 404".
std::string download_failure_text(const HttpReply& a) {
    switch (a.result) {
        case HttpResult::OK: return "HTTP " + std::to_string(a.status);
        case HttpResult::TOO_LARGE: return "larger than announced";
        case HttpResult::TIMED_OUT: return "no progress";
        default: return http_result_text(a.result);
    }
}

// Curl holds raw pointers to this object (the write target) and to body_out, so a Job stays at one
// heap address from start() until its handle is cleaned up. Moving the unique_ptr does not move
// it.
struct HttpClient::Job {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body_out;  // kept alive for CURLOPT_POSTFIELDS
    Done done;
    HttpReply reply;
    std::size_t cap = 0;
    bool capped = false;
    // Downloads.
    fs::path dest;
    fs::path temp;
    int fd = -1;
    bool write_failed = false;
    std::int64_t max_bytes = -1, keep_free_bytes = 0;
    // written counts the bytes accepted so far; next_space_check is the count at which room_left
    // asks the disk again, 0 so that the first block is checked.
    std::int64_t written = 0, next_space_check = 0;
    bool too_big = false, no_room = false;

    // A handle that was added must have left the multi handle by now, which cancel(), poll() and
    // the client's destructor see to. temp is non-empty only while this job owns the file, so a
    // landed download loses nothing here.
    ~Job() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) {
            std::error_code ec;
            fs::remove(temp, ec);
        }
    }
};

namespace {

size_t to_memory(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    const size_t bytes = size * n;
    // Checked before the append, so a body may fill cap exactly but is not held past it: with cap
    // 100 and 90 bytes held, 10 more fit and 11 end the transfer.
    if (job->reply.body.size() + bytes > job->cap) {
        job->capped = true;
        return 0;  // curl ends the transfer with a write error
    }
    job->reply.body.append(data, bytes);
    return bytes;
}

constexpr std::int64_t SPACE_CHECK_BYTES = std::int64_t{1} << 20;  // free space is looked at every MiB

// False when the disk under the download would keep less than its reserve once the rest has come (the
// announced rest when the size is known, else this block).
bool room_left(HttpClient::Job& job, std::int64_t incoming) {
    if (job.keep_free_bytes <= 0 || job.written < job.next_space_check) return true;
    job.next_space_check = job.written + SPACE_CHECK_BYTES;
    struct statvfs v {};
    if (::fstatvfs(job.fd, &v) != 0) return true;
    const auto avail = static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
    curl_off_t announced = -1;
    curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // An unknown size leaves announced at -1, so just this block counts. With 300 MiB announced
    // and 100 MiB written, 200 MiB must fit above the reserve: for a reserve of 512 MiB, avail has
    // to be at least 712 MiB.
    const std::int64_t rest = announced > job.written ? announced - job.written : incoming;
    return avail - rest >= job.keep_free_bytes;
}

size_t to_file(char* data, size_t size, size_t n, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    size_t bytes = size * n, done = 0;
    if (job->max_bytes >= 0 && job->written + static_cast<std::int64_t>(bytes) > job->max_bytes) {
        job->too_big = true;
        return 0;  // curl ends the transfer with a write error
    }
    if (!room_left(*job, static_cast<std::int64_t>(bytes))) {
        job->no_room = true;
        return 0;
    }
    job->written += static_cast<std::int64_t>(bytes);
    // write() may take only part of a block or be interrupted by a signal, so the loop goes on
    // from done until the whole block is out.
    while (done < bytes) {
        ssize_t w = ::write(job->fd, data + done, bytes - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            job->write_failed = true;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    return bytes;
}

HttpResult map_code(int code, const HttpClient::Job& job) {
    switch (static_cast<CURLcode>(code)) {
        case CURLE_OK: return HttpResult::OK;
        case CURLE_COULDNT_RESOLVE_HOST: return HttpResult::CANT_RESOLVE;
        case CURLE_COULDNT_CONNECT: return HttpResult::CANT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT: return HttpResult::TIMED_OUT;
        // A callback that returns 0 ends up here whatever its reason; the flags on the job tell a
        // passed cap or a threatened reserve from a real write failure.
        case CURLE_WRITE_ERROR:
            if (job.capped || job.too_big) return HttpResult::TOO_LARGE;
            if (job.no_room) return HttpResult::NO_ROOM;
            return HttpResult::WRITE_FAILED;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return HttpResult::TLS_FAILED;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR: return HttpResult::CUT;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return HttpResult::REFUSED_URL;
        default: return HttpResult::OTHER;
    }
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient() {
    global_init();
    _multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Curl wants easy handles taken out before they are cleaned up, and the multi handle freed
    // last, so the jobs are cleared between the two steps.
    for (auto& [id, job] : _jobs) curl_multi_remove_handle(static_cast<CURLM*>(_multi), job->easy);
    _jobs.clear();
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

// Ids count from 1, so the 0 returned on failure is never a real request. A return through fail
// after the job exists destroys it, and with it the handle and a temporary file already made.
HttpClient::Id HttpClient::start(const HttpRequest& r, Done done, HttpResult* error) {
    auto fail = [&](HttpResult why) -> Id {
        if (error) *error = why;
        return 0;
    };
    const std::string scheme = url_scheme(r.url);
    if ((scheme != "http" && scheme != "https") || url_host(r.url).empty()) return fail(HttpResult::REFUSED_URL);
    if (!_multi) return fail(HttpResult::OTHER);
    auto job = std::make_unique<Job>();
    job->id = _next++;
    job->done = std::move(done);
    job->cap = r.body_cap;
    job->easy = curl_easy_init();
    if (!job->easy) return fail(HttpResult::OTHER);
    CURL* e = job->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore comes back with its own 3xx status, and a download answered that way
    // does not land because _finish wants 200.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout_sec * 1000));
    // The id travels with the handle, not a pointer to the job, so poll() can look it up and
    // notice that the job was cancelled meanwhile.
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(job->id)));
    for (const std::string& h : r.headers) job->headers = curl_slist_append(job->headers, h.c_str());
    if (job->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job->headers);
    if (r.method == "POST") {
        job->body_out = r.body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job->body_out.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->body_out.size()));
    } else if (r.method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.dest.empty()) {
        // The one temporary name: hidden, so no scan takes it for a clip, and swept at start when a kill left it.
        job->dest = r.dest;
        std::string templ = temp_template(r.dest);
        // mkstemp fills in the template in place and opens the new file. temp is set only once
        // that worked, so a failure leaves the destructor no name to remove.
        job->fd = ::mkstemp(templ.data());
        if (job->fd < 0) return fail(HttpResult::WRITE_FAILED);
        job->temp = templ;
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, to_file);
        job->max_bytes = r.max_bytes;
        job->keep_free_bytes = r.keep_free_bytes;
        // A trickle of a few bytes a second is no progress: it would hold the download open for ever.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, MIN_PROGRESS_BYTES_PER_SEC);
        // Curl counts whole seconds here and takes 0 as no limit, so a stall_sec of 0.5, cut to 0
        // by the cast, is raised to 1.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(r.stall_sec)));
    } else {
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, to_memory);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout_sec * 1000));
    }
    curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get());
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), e) != CURLM_OK) return fail(HttpResult::OTHER);
    const Id id = job->id;
    _jobs.emplace(id, std::move(job));
    return id;
}

void HttpClient::cancel(Id id) {
    auto it = _jobs.find(id);
    if (it == _jobs.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), it->second->easy);
    _jobs.erase(it);  // the job's destructor removes a temporary file
}

std::int64_t HttpClient::received(Id id) const {
    auto it = _jobs.find(id);
    if (it == _jobs.end()) return 0;
    curl_off_t n = 0;
    curl_easy_getinfo(it->second->easy, CURLINFO_SIZE_DOWNLOAD_T, &n);
    return n;
}

std::int64_t HttpClient::expected(Id id) const {
    auto it = _jobs.find(id);
    if (it == _jobs.end()) return -1;
    curl_off_t n = -1;
    curl_easy_getinfo(it->second->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n);
    return n;
}

// Runs before the easy handle is cleaned up, as the status is read from it. In-memory replies have
// fd -1 and are done once status and result are set.
void HttpClient::_finish(Job& job, int code) {
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    job.reply.status = static_cast<int>(status);
    job.reply.result = map_code(code, job);
    if (job.fd < 0) return;
    bool whole = job.reply.result == HttpResult::OK && job.reply.status == 200;
    // Flushed before the rename, so that the final name is not given to data that has yet to reach
    // the disk.
    if (whole && ::fsync(job.fd) != 0) {
        whole = false;
        job.reply.result = HttpResult::WRITE_FAILED;
    }
    ::close(job.fd);
    job.fd = -1;
    if (!whole) return;  // the job's destructor removes the temporary file
    std::error_code ec;
    // Within one file system the rename replaces an old file in one step: a reader opens the old
    // file or the new one, not a part.
    fs::rename(job.temp, job.dest, ec);
    if (ec) {
        job.reply.result = HttpResult::WRITE_FAILED;
        return;
    }
    job.temp.clear();
    job.reply.path = job.dest;
}

void HttpClient::poll(int wait_ms) {
    auto* m = static_cast<CURLM*>(_multi);
    // Nothing in flight: the multi handle has nothing to do, and this runs every frame.
    if (!m || _jobs.empty()) return;
    int running = 0;
    if (wait_ms > 0) curl_multi_poll(m, nullptr, 0, wait_ms, nullptr);
    curl_multi_perform(m, &running);
    // Ids and codes are copied out because a message from curl_multi_info_read is no longer valid
    // once its handle is removed.
    std::vector<std::pair<Id, int>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        finished.emplace_back(static_cast<Id>(reinterpret_cast<std::uintptr_t>(priv)), msg->data.result);
    }
    // Completions run after the multi handle is read, so a handler may start or cancel requests.
    for (auto [id, code] : finished) {
        auto it = _jobs.find(id);
        // An earlier completion in this loop may have cancelled this request.
        if (it == _jobs.end()) continue;
        std::unique_ptr<Job> job = std::move(it->second);
        _jobs.erase(it);
        curl_multi_remove_handle(m, job->easy);
        _finish(*job, code);
        HttpReply reply = std::move(job->reply);
        Done done = std::move(job->done);
        // The job goes before the completion runs: its handle is freed, an unlanded file is
        // removed, and running() already answers false for this id.
        job.reset();
        if (done) done(reply);
    }
}

// Works byte by byte, so the UTF-8 bytes C3 A9 become "%C3%A9". The unsigned char matters: a
// negative value would make hex[c >> 4] read before the table.
std::string percent_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percent_decode(const std::string& text) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters, so "%4" at the end stays as text. "%2F" gives 2 *
        // 16 + 15 = 47, the slash.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = val(text[i + 1]), lo = val(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string url_scheme(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    for (char& c : s) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string url_host(const std::string& url) {
    const std::string scheme = url_scheme(url);
    if (scheme != "http" && scheme != "https") return {};
    std::size_t start = url.find("://") + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string auth = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = auth.rfind('@'); at != std::string::npos) auth = auth.substr(at + 1);
    std::string host;
    // An IPv6 address has colons of its own, so it is cut at the bracket and not at the first
    // colon. The brackets stay, as is_loopback_url compares with them.
    if (!auth.empty() && auth[0] == '[') {
        auto close = auth.find(']');
        if (close == std::string::npos) return {};
        host = auth.substr(0, close + 1);
    } else {
        host = auth.substr(0, auth.find(':'));
    }
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool is_loopback_url(const std::string& url) {
    const std::string h = url_host(url);
    return h == "localhost" || h == "[::1]" || h.rfind("127.", 0) == 0;
}

}  // namespace vxr

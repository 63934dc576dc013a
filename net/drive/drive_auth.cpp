/*
 * Signs the user in to an OAuth 2.0 service through the system browser and hands out access
 * tokens, renewing them when they near expiry. A sign-in opens a loopback listener and a consent
 * page; frame() must then be called regularly to pick up the browser's redirect, whose code is
 * exchanged for tokens. Exchange and refresh share one request slot, and its kind decides how the
 * reply is read. Callers who need a token while a request is running wait in one queue, which is
 * emptied on success and on failure alike.
 */
#include "net/drive/drive_auth.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "net/drive/pkce.h"
#include "net/drive/redirect_query.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// Outside text for a log line: printable ASCII only, short.
std::string log_safe(const std::string& s) {
    // Each byte outside printable ASCII becomes one '?', so line breaks cannot forge log lines;
    // output stops at 64 characters.
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= 64) break;
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}

// The content is inserted as it stands, so outside text must be escaped by the caller first.
std::string page(const std::string& content) {
    return "<!doctype html><html><body style=\"font-family:sans-serif;background:#0b0d12;color:#dde;"
           "text-align:center;padding-top:60px\">" +
           content + "</body></html>";
}

bool secure_or_loopback(const std::string& url) {
    return url_scheme(url) == "https" || (url_scheme(url) == "http" && is_loopback_url(url));
}

}  // namespace

DriveAuth::DriveAuth(HttpClient& http, DriveAuthConfig config, DriveTokenStore& store, UrlOpener open_url,
                     UnixClock now)
    : _http(http), _cfg(std::move(config)), _store(store), _open(std::move(open_url)), _clock(std::move(now)) {
    // This address is provisional: begin_auth() replaces it with the port the listener really got.
    _redirect_uri = "http://127.0.0.1:" + std::to_string(_cfg.redirect_port);
    _tokens = _store.load();
    if (!_tokens.refresh_token.empty()) log_line("DriveAuth", "restored refresh token");
}

DriveAuth::~DriveAuth() {
    // Cancels a running request, since its callback refers to this object.
    if (_request) _http.cancel(_request);
}

void DriveAuth::begin_auth() {
    // A token request in flight also blocks a new sign-in, not just an open consent page.
    if (_waiting || _kind != Kind::NONE) {
        log_line("DriveAuth", "auth already in progress");
        return;
    }
    _listener = std::make_unique<TcpServer>();
    // The range is tested before the cast, which would otherwise wrap 65536 to port 0.
    if (_cfg.redirect_port < 0 || _cfg.redirect_port > 65535 ||
        !_listener->listen("127.0.0.1", static_cast<std::uint16_t>(_cfg.redirect_port))) {
        const int err = _listener->error();
        _listener.reset();
        char buf[80];
        std::snprintf(buf, sizeof buf, "could not open local port %d (err %d)", _cfg.redirect_port, err);
        return _fail(buf);
    }
    // With a configured port of 0 the system picks a free one, so the address must be built after
    // listen() succeeds.
    _redirect_uri = "http://127.0.0.1:" + std::to_string(_listener->local_port());
    // The verifier stays here and only its hash goes into the URL; the exchange later sends the
    // verifier itself to prove that both steps come from the same client. The state value ties the
    // redirect to this attempt.
    _verifier = make_code_verifier();
    _state = make_state();
    const std::string url = _cfg.auth_endpoint + "?" +
                            form_encode({{"client_id", _cfg.client_id},
                                         {"redirect_uri", _redirect_uri},
                                         {"response_type", "code"},
                                         {"scope", _cfg.scope},
                                         {"code_challenge", pkce_challenge(_verifier)},
                                         {"code_challenge_method", "S256"},
                                         {"state", _state},
                                         {"access_type", "offline"},
                                         {"prompt", "consent"}});
    // Must be set before the browser is opened: the callback may run inside that call, and it
    // ignores its result unless a flow is waiting.
    _waiting = true;
    _deadline = _clock() + AUTH_TIMEOUT;
    log_line("DriveAuth", "opening consent page; listening on %s", _redirect_uri.c_str());
    // The consent page shows as opened only once a browser took it.
    const int flow = ++_flow;
    auto on_browser = [this, flow](bool ok) {
        if (flow != _flow || !_waiting) return;  // that flow has ended meanwhile
        if (!ok) return _fail("could not open the browser");
        auth_started.emit();
    };
    if (!_open || !_open(url, on_browser, std::weak_ptr<void>(_alive))) return _fail("could not open the browser");
}

void DriveAuth::_stop_listener() {
    _conn.reset();
    _listener.reset();
}

void DriveAuth::frame() {
    if (!_waiting) return;
    const double now = _clock();
    if (now > _deadline) return _fail("timed out waiting for browser approval");
    // Connections are handled one at a time; the next is accepted only after the current one has
    // been dropped.
    if (!_conn && _listener) {
        if (auto c = _listener->accept()) {
            _conn.emplace(std::move(*c));
            _conn->set_limits(REQUEST_LINE_MAX, 1 << 16);
            _conn_since = now;
        }
    }
    if (!_conn) return;
    TcpRead r = _conn->read_available();
    // The line is taken before the end-of-stream test below, so a browser that sends its request
    // and closes at once is still served.
    if (auto line = _conn->take_line()) {
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return _handle_request_line(*line);
    }
    // A connection that closed, failed, filled its buffer or idled without a request line gives way to
    // the next one, so a speculative connection never holds the flow.
    if (r.eof || r.error || _conn->buffered_input() >= REQUEST_LINE_MAX || now - _conn_since > CONNECTION_IDLE_SEC) {
        _conn.reset();
    }
}

void DriveAuth::_answer(const std::string& body_html) {
    if (!_conn) return;
    // Content-Length counts bytes, and body.size() gives just that for UTF-8 text such as the
    // check mark.
    const std::string body = page(body_html);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    _conn->queue_output(head + body);
    _conn->flush();
    _conn->shutdown_write();
    // Closing a socket with unread input can make TCP reset the connection and lose the page, so
    // request headers that have already arrived are read off first.
    _conn->read_available();
    _conn.reset();
}

void DriveAuth::_handle_request_line(const std::string& line) {
    std::map<std::string, std::string> params = redirect_query_params(line);
    // Browsers also ask for things like an icon; such requests get a short answer, and the
    // listener keeps waiting for the real redirect.
    if (!params.count("code") && !params.count("error")) {
        _answer("ignored");
        return;
    }
    std::string failure;
    // A missing state parameter reads as an empty string. The second test stops it from matching
    // when no state has been made. This check precedes the error branch, so an error text is used
    // only when the state matches.
    if (!constant_time_equal(params["state"], _state) || _state.empty()) {
        failure = "state mismatch (possible CSRF) \u2014 try again";
    } else if (params.count("error")) {
        failure = "access denied: " + params["error"];
    }
    if (!failure.empty()) {
        // The failure may contain the error text from the query, so it is escaped for the page.
        _answer(html_escape(failure));
        return _fail(failure);
    }
    _answer("<h2>VXR linked \u2713</h2><p>You can close this tab and return to the app.</p>");
    // The listener and the waiting flag go before the exchange starts: the redirect is used once,
    // the browser timeout no longer applies, and a late browser callback is ignored.
    _stop_listener();
    _waiting = false;
    const std::string code = params["code"];
    std::vector<std::pair<std::string, std::string>> f = {{"client_id", _cfg.client_id}};
    if (!_cfg.client_secret.empty()) f.emplace_back("client_secret", _cfg.client_secret);
    // OAuth requires the redirect address here to equal the one in the consent URL, which is why
    // the port actually bound was kept.
    f.insert(f.end(), {{"code", code},
                       {"code_verifier", _verifier},
                       {"grant_type", "authorization_code"},
                       {"redirect_uri", _redirect_uri}});
    // A refresh in flight gives way to the exchange; its callers are served by the exchange's token.
    if (_kind == Kind::REFRESH) {
        _http.cancel(_request);
        _request = 0;
        _kind = Kind::NONE;
        _refreshing = false;
    }
    _post(Kind::EXCHANGE, form_encode(f));
}

bool DriveAuth::_post(Kind kind, const std::string& body) {
    HttpRequest r;
    r.method = "POST";
    r.url = _cfg.token_endpoint;
    r.headers = {"Content-Type: application/x-www-form-urlencoded"};
    r.body = body;
    r.connect_timeout_sec = _cfg.connect_timeout_sec;
    r.total_timeout_sec = _cfg.total_timeout_sec;
    r.body_cap = 1 << 16;
    // This default is what gets reported when the address test below fails and start() is not
    // called.
    HttpResult why = HttpResult::REFUSED_URL;
    std::weak_ptr<int> alive = _alive;
    HttpClient::Id id = 0;
    // Tokens travel only over TLS (or to a loopback test server).
    if (secure_or_loopback(r.url)) {
        // The weak pointer is tested first, so a reply that arrives after destruction does not
        // touch this object.
        id = _http.start(r, [this, alive](const HttpReply& a) {
            if (!alive.expired()) _on_reply(a);
        }, &why);
    }
    // An id of 0 means nothing was started. _fail() then also answers the queued callers, so
    // callers of this method need no error handling of their own.
    if (id == 0) {
        log_line("DriveAuth", "request error %d for %s", static_cast<int>(why), log_safe(r.url).c_str());
        char buf[40];
        std::snprintf(buf, sizeof buf, "network error (%d)", static_cast<int>(why));
        _fail(buf);
        return false;
    }
    _kind = kind;
    _request = id;
    return true;
}

void DriveAuth::ensure_token(TokenCallback cb) {
    // The callback may run before this method returns, as here, or later from a reply. A token
    // within EXPIRY_SKEW of its expiry counts as expired, so it does not run out while in use.
    if (!_tokens.access_token.empty() && _now() < _tokens.expiry_unix - EXPIRY_SKEW) {
        return cb(_tokens.access_token, "");
    }
    // An exchange will bring a fresh token, so the caller waits for it even when no refresh token
    // is held yet.
    if (_kind == Kind::EXCHANGE) {
        _waiters.push_back(std::move(cb));
        return;
    }
    if (_tokens.refresh_token.empty()) {
        cb("", "not authorized");
        auth_required.emit();
        return;
    }
    _waiters.push_back(std::move(cb));
    // Further callers join the refresh under way; one reply serves them together.
    if (_refreshing) return;
    _refreshing = true;
    std::vector<std::pair<std::string, std::string>> f = {{"client_id", _cfg.client_id}};
    if (!_cfg.client_secret.empty()) f.emplace_back("client_secret", _cfg.client_secret);
    f.insert(f.end(), {{"refresh_token", _tokens.refresh_token}, {"grant_type", "refresh_token"}});
    _post(Kind::REFRESH, form_encode(f));
}

bool DriveAuth::_store_tokens(const std::optional<TokenReply>& t, bool exchange) {
    // A reply with a key of the wrong type is no answer at all.
    if (!t) return false;
    const std::string& access = t->access_token;
    const std::string& refresh = t->refresh_token;
    // A reply without an access token (or, for a sign-in, without any refresh token) is a failure, not a
    // success that leaves the performer signed out or holding a stale token.
    if (access.empty()) return false;
    // A sign-in reply may omit the refresh token if an earlier one is held; that one is then kept.
    if (exchange && refresh.empty() && _tokens.refresh_token.empty()) return false;
    double expires = 3600;
    // A missing, zero or negative lifetime leaves the default of 3600 seconds. Larger values are
    // capped at 365 days, 31536000 seconds, which also keeps the cast to an integer in range.
    if (const double v = t->expires_in_sec.value_or(0); v > 0) expires = std::min(v, 365.0 * 86400);
    _tokens.access_token = access;
    _tokens.expiry_unix = _now() + static_cast<std::int64_t>(expires);
    if (!refresh.empty()) _tokens.refresh_token = refresh;
    _store.save(_tokens);
    return true;
}

void DriveAuth::_on_reply(const HttpReply& a) {
    const Kind kind = _kind;
    // The slot is freed before any signal or callback runs, so a handler can start a new request
    // from within it.
    _kind = Kind::NONE;
    _request = 0;
    if (kind == Kind::NONE) return;
    const std::optional<TokenReply> reply = parse_token_reply(a.body);
    char buf[96];
    if (a.result != HttpResult::OK) {
        log_line("DriveAuth", "transport failure result=%d code=%d kind=%d", static_cast<int>(a.result), a.status,
                 static_cast<int>(kind));
        return _fail(std::string("network error: ") + http_result_text(a.result));
    }
    std::string error = reply ? reply->error : std::string();
    if (kind == Kind::EXCHANGE) {
        if (a.status == 200 && _store_tokens(reply, true)) {
            log_line("DriveAuth", "authorized via loopback flow");
            authorized.emit();
            _serve_waiters(_tokens.access_token, "");
            return;
        }
        // Only the error name: the reply of a token endpoint may carry tokens.
        log_line("DriveAuth", "token exchange HTTP %d error=%s", a.status, log_safe(error).c_str());
        std::snprintf(buf, sizeof buf, "token exchange failed (HTTP %d)", a.status);
        return _fail(buf);
    }
    // Cleared before the waiters are served, so that a callback asking again can start another
    // refresh.
    _refreshing = false;
    if (a.status == 200 && _store_tokens(reply, false)) {
        log_line("DriveAuth", "access token refreshed");
        _serve_waiters(_tokens.access_token, "");
        return;
    }
    if (error.empty()) {
        std::snprintf(buf, sizeof buf, "HTTP %d", a.status);
        error = buf;
    }
    log_line("DriveAuth", "refresh failed: %s", log_safe(error).c_str());
    // This OAuth error means the refresh token is expired or revoked, so retrying is pointless:
    // the tokens are erased, in the store too, and a new sign-in is asked for. Other errors keep
    // the tokens, and a later ensure_token() can try again.
    if (error == "invalid_grant") {
        _tokens = DriveTokens{};
        _store.save(_tokens);
        _serve_waiters("", "auth_required");
        auth_required.emit();
        return;
    }
    _serve_waiters("", "refresh failed: " + log_safe(error));
}

void DriveAuth::_serve_waiters(const std::string& token, const std::string& error) {
    std::vector<TokenCallback> w;
    // Swapping the queue out first lets a callback call ensure_token() again: its new entry lands
    // in the empty queue and does not disturb this loop.
    w.swap(_waiters);
    for (auto& cb : w) {
        if (cb) cb(token, error);
    }
}

void DriveAuth::_fail(const std::string& message) {
    // Ends whatever is running, including a refresh begun while the browser was open; when the
    // sign-in times out, callers waiting on that refresh receive the same message. The waiting
    // flag and request slot are reset before auth_failed is emitted, so a handler may call
    // begin_auth() right away.
    if (_request) _http.cancel(_request);
    _request = 0;
    _kind = Kind::NONE;
    _stop_listener();
    _waiting = false;
    auth_failed.emit(message);
    _refreshing = false;
    if (!_waiters.empty()) _serve_waiters("", message);
}

}  // namespace vxr

#pragma once
// DriveAuth: signing the performer into the cloud drive and handing out access tokens. The sign-in is
// the authorisation-code flow for an installed app with PKCE (S256) and a loopback redirect: the consent
// page opens in the system browser, a listener on 127.0.0.1 only takes the browser's redirect, and the
// code is exchanged for a refresh token and an access token. ensure_token() answers with a current
// access token, refreshing it when it is within EXPIRY_SKEW of its end; one refresh serves every caller
// waiting meanwhile (and callers that ask during a code exchange are served by the exchange's token).
// The tokens persist in DriveTokenStore (sealed); no token, code or secret is ever logged.
// Main thread: frame() polls the listener once a frame; the token requests complete in HttpClient::poll().
//
//   DriveAuth auth(http, config, store, opener);
//   auth.ensure_token([](const std::string& token, const std::string& error) { ... });
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/drive/drive_replies.h"
#include "net/drive/token_store.h"
#include "platform/os/json.h"
#include "net/http/http_client.h"
#include "platform/net/tcp_socket.h"
#include "platform/scene/signal.h"

namespace vxr {

// The service's settings. The client id and secret come from the settings file ([clip_sources]);
// the defaults are placeholders that the service refuses until a registered client's values are set.
struct DriveAuthConfig {
    std::string client_id = "YOUR_CLIENT_ID.apps.googleusercontent.com";
    std::string client_secret = "YOUR_CLIENT_SECRET";
    std::string auth_endpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string token_endpoint = "https://oauth2.googleapis.com/token";
    std::string scope = "https://www.googleapis.com/auth/drive.readonly";
    int redirect_port = 8910;  // tests give 0: any free port, and the redirect address follows it
    double connect_timeout_sec = 10.0;
    double total_timeout_sec = 30.0;
};

class DriveAuth {
public:
    static constexpr int REDIRECT_PORT = 8910;
    static constexpr const char* REDIRECT_URI = "http://127.0.0.1:8910";
    static constexpr double AUTH_TIMEOUT = 240.0;      // s
    static constexpr std::int64_t EXPIRY_SKEW = 60;    // s
    static constexpr double CONNECTION_IDLE_SEC = 5.0;  // a connection without a request line is dropped
    static constexpr std::size_t REQUEST_LINE_MAX = 8192;  // bytes

    using TokenCallback = std::function<void(const std::string& token, const std::string& error)>;
    using UnixClock = std::function<double()>;  // seconds since 1970
    // Opens the address in the system browser: false when it could not start; otherwise `done(ok)` follows
    // on the main thread while `owner` lives, ok when a browser took the address.
    using UrlOpener = std::function<bool(const std::string& url, std::function<void(bool ok)> done,
                                         std::weak_ptr<void> owner)>;

    DriveAuth(HttpClient& http, DriveAuthConfig config, DriveTokenStore& store, UrlOpener open_url,
              UnixClock now);
    ~DriveAuth();

    bool is_authorized() const { return !_tokens.refresh_token.empty(); }
    void begin_auth();
    void ensure_token(TokenCallback cb);
    void invalidate_access() { _tokens.expiry_unix = 0; }
    // Once a frame: the listener while a flow waits.
    void frame();

    bool waiting() const { return _waiting; }
    std::string redirect_uri() const { return _redirect_uri; }
    const DriveAuthConfig& config() const { return _cfg; }

    Signal<> auth_started;
    Signal<> authorized;
    Signal<std::string> auth_failed;
    Signal<> auth_required;

private:
    enum class Kind { NONE = 0, EXCHANGE = 1, REFRESH = 2 };
    void _fail(const std::string& message);
    void _stop_listener();
    void _answer(const std::string& body_html);
    void _handle_request_line(const std::string& line);
    bool _post(Kind kind, const std::string& body);
    void _on_reply(const HttpReply& reply);
    bool _store_tokens(const std::optional<TokenReply>& reply, bool need_refresh_token);
    void _serve_waiters(const std::string& token, const std::string& error);
    std::int64_t _now() const { return static_cast<std::int64_t>(_clock()); }

    HttpClient& _http;
    DriveAuthConfig _cfg;
    DriveTokenStore& _store;
    UrlOpener _open;
    UnixClock _clock;
    DriveTokens _tokens;
    std::string _redirect_uri;

    int _flow = 0;  // counts sign-ins, so a browser's late answer finds whether its flow still waits
    std::string _verifier;
    std::string _state;
    std::unique_ptr<TcpServer> _listener;
    std::optional<TcpStream> _conn;
    double _conn_since = 0;
    bool _waiting = false;
    double _deadline = 0;
    Kind _kind = Kind::NONE;
    HttpClient::Id _request = 0;
    bool _refreshing = false;
    std::vector<TokenCallback> _waiters;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vxr

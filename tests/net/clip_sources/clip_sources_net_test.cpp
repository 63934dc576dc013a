// The clip sources against loopback stand-ins: the clip server's API, the OAuth endpoints and the drive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "net/clips/clip_server.h"
#include "net/drive/drive_auth.h"
#include "net/drive/drive_client.h"
#include "net/drive/pkce.h"
#include "net/drive/secret_key_store.h"
#include "platform/net/tcp_socket.h"
#include "platform/os/files.h"
#include "platform/os/log.h"
#include "platform/os/temp_files.h"
#include "tests/net/clip_sources/fake_server.h"

namespace vxr {
namespace {
namespace fs = std::filesystem;
using test::FakeServers;
using test::pump;

// The process id keeps runs side by side apart. Whatever an earlier process with the same id left
// behind is removed first, so a test begins with an empty folder.
fs::path temp_dir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("vxr_cs_" + std::string(name) + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& p) {
    std::string s;
    read_file(p, s);
    return s;
}

ClipServerAddress loopback(const FakeServers& s) {
    ClipServerAddress a;
    a.ip = "127.0.0.1";
    a.port = s.port();
    return a;
}

TEST(ClipServerNet, ListsDeletesAndReadsStorage) {
    FakeServers srv;
    ASSERT_GT(srv.port(), 0);
    HttpClient http;
    ClipServer server(http, loopback(srv));
    Json clips, storage;
    std::string deleted;
    double freed = -1;
    // Counts the replies of all three kinds together, because they may arrive in any order.
    int got = 0;
    server.clips_loaded.connect([&](const Json& c) { clips = c; ++got; });
    server.storage_updated.connect([&](const Json& s) { storage = s; ++got; });
    server.clip_deleted.connect([&](const std::string& n, double mb) { deleted = n; freed = mb; ++got; });
    server.fetch_clips();
    server.fetch_storage();
    server.delete_clip("x y.mp4");
    ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return got == 3; }));
    ASSERT_EQ(clips.size(), 2u);  // the entry that is not an object is skipped
    EXPECT_EQ(clips[0]["name"], "a b.mp4");
    EXPECT_EQ(storage["used_mb"], 10.5);
    EXPECT_EQ(deleted, "x y.mp4");
    EXPECT_DOUBLE_EQ(freed, 3.25);
    EXPECT_EQ(srv.stats()["deleted"][0], "x y.mp4");  // the percent-encoded path decoded by the server
    // The whole name is one path segment: the space becomes %20, the slash %2F instead of starting
    // a new segment, and ä its two UTF-8 bytes C3 A4.
    EXPECT_EQ(server.clip_url("a b/ä.mp4"), server.base_url() + "/clips/a%20b%2F%C3%A4.mp4");

    // A delete reply without its keys reports the name asked for and nothing freed.
    got = 0;
    server.delete_clip("bare.mp4");
    ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return got == 1; }));
    EXPECT_EQ(deleted, "bare.mp4");
    EXPECT_DOUBLE_EQ(freed, 0.0);
}

TEST(ClipServerNet, CapsHugeBodiesAndTimesOutSilentServers) {
    FakeServers srv;
    HttpClient http;
    // A 100 MB JSON body ends at the cap.
    HttpRequest r;
    r.url = srv.url("/huge");
    HttpReply huge;
    bool done = false;
    http.start(r, [&](const HttpReply& a) { huge = a; done = true; });
    ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return done; }));
    EXPECT_EQ(huge.result, HttpResult::TOO_LARGE);
    EXPECT_LE(huge.body.size(), r.body_cap);

    // A server that accepts and never answers: the clip list fails with the transport's timeout.
    TcpServer silent;
    // Nobody calls accept here. The system completes the handshake for a listening socket, so the
    // client connects and then waits for a reply that never comes.
    ASSERT_TRUE(silent.listen("127.0.0.1", 0));
    ClipServerAddress a;
    a.ip = "127.0.0.1";
    a.port = silent.local_port();
    // This limit runs on real time, so a small value keeps the test short.
    a.total_timeout_sec = 0.3;
    ClipServer server(http, a);
    std::string endpoint, error;
    server.request_failed.connect([&](const std::string& e, const std::string& why) { endpoint = e; error = why; });
    server.fetch_clips();
    // The error text doubles as the done flag: it is empty until request_failed fires.
    ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return !error.empty(); }));
    EXPECT_EQ(endpoint, "/clips");
    EXPECT_EQ(error, "timed out");
}

TEST(HttpDownloadNet, LandsOnlyWhenWholeAndAnswered200) {
    FakeServers srv;
    HttpClient http;
    const fs::path dir = temp_dir("dl");
    struct Case {
        const char* name;
        bool lands;
        HttpResult result;
    };
    // cut.mp4 breaks off part-way and is a failed transfer. missing.mp4 is a complete transfer of
    // an error reply, so its result is OK and only its status keeps it from landing.
    for (const Case& c : {Case{"good.mp4", true, HttpResult::OK}, Case{"cut.mp4", false, HttpResult::CUT},
                          Case{"missing.mp4", false, HttpResult::OK}}) {
        SCOPED_TRACE(c.name);
        const fs::path dest = dir / c.name;
        // The old file shows whether a failure touches the destination. Its 8 bytes cannot be
        // mistaken for the 100000 of the finished clip.
        write_file_atomic(dest, "old clip");
        HttpRequest r;
        r.url = srv.url(std::string("/clips/") + c.name);
        r.dest = dest;
        HttpReply reply;
        bool done = false;
        ASSERT_NE(http.start(r, [&](const HttpReply& a) { reply = a; done = true; }), 0u);
        ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return done; }));
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(slurp(dest).size(), c.lands ? 100000u : 8u);  // a failure leaves the old file as it was
        std::size_t files = 0;
        for (auto& e : fs::directory_iterator(dir)) files += is_temp_name(e.path().filename().string());
        EXPECT_EQ(files, 0u);  // and no partial file
    }
    fs::remove_all(dir);
}

TEST(HttpDownloadNet, BoundedBySizeFreeSpaceAndProgress) {
    FakeServers srv;
    HttpClient http;
    const fs::path dir = temp_dir("bounds");
    // good.mp4 has 100000 bytes: a limit of 60000 stops it, while a limit of exactly 100000 lets
    // it through. A reserve of 2^60 bytes is more than the disk has free. trickle.mp4 is never
    // silent for 2 s and still times out, so a lone byte now and then does not count as progress.
    struct Case {
        const char* what;
        const char* name;
        std::function<void(HttpRequest&)> bound;
        HttpResult result;
        const char* says;
    } cases[] = {
        {"past the listing's size", "good.mp4", [](HttpRequest& r) { r.max_bytes = 60000; }, HttpResult::TOO_LARGE,
         "larger than announced"},
        {"past the free-space reserve", "good.mp4",
         [](HttpRequest& r) { r.keep_free_bytes = std::int64_t{1} << 60; }, HttpResult::NO_ROOM, "disk nearly full"},
        {"a byte every half second", "trickle.mp4", [](HttpRequest& r) { r.stall_sec = 2; }, HttpResult::TIMED_OUT,
         "no progress"},
        {"within every bound", "good.mp4", [](HttpRequest& r) { r.max_bytes = 100000; }, HttpResult::OK, "HTTP 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dest = dir / c.name;
        write_file_atomic(dest, "old clip");
        HttpRequest r;
        r.url = srv.url(std::string("/clips/") + c.name);
        r.dest = dest;
        c.bound(r);
        HttpReply reply;
        bool done = false;
        ASSERT_NE(http.start(r, [&](const HttpReply& a) { reply = a; done = true; }), 0u);
        ASSERT_TRUE(pump([&] { http.poll(10); }, [&] { return done; }));
        EXPECT_EQ(reply.result, c.result);
        // A request that completed is described by its status, hence "HTTP 200" in the row that
        // succeeds.
        EXPECT_EQ(download_failure_text(reply), c.says);
        EXPECT_EQ(slurp(dest).size(), c.result == HttpResult::OK ? 100000u : 8u);
        // Counts every entry and not just temporary names, so a leftover of any name is noticed.
        // The one entry is dest itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no part file
        // The cases share the folder. Without this removal trickle.mp4 would still be there in the
        // last case and the count would be 2.
        fs::remove(dest);
    }
    fs::remove_all(dir);
}

TEST(HttpDownloadNet, AFullDiskLeavesTheOldFileAndNoPartial) {
    FakeServers srv;
    HttpClient http;
    const fs::path dir = temp_dir("full");
    const fs::path dest = dir / "big.mp4";
    write_file_atomic(dest, "old clip");
    // A file-size limit below the clip stands in for a full disk: the writes fail part-way.
    struct sigaction ignore {}, before {};
    // A write past the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, as it does on a full disk.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again afterwards.
    rlimit small = old;
    small.rlim_cur = 30000;
    setrlimit(RLIMIT_FSIZE, &small);
    HttpRequest r;
    r.url = srv.url("/clips/big.mp4");
    r.dest = dest;
    HttpReply reply;
    bool done = false;
    http.start(r, [&](const HttpReply& a) { reply = a; done = true; });
    // The outcome is not asserted here: a failed ASSERT returns at once, and the limit and the
    // ignored signal would stay in force for later tests in this process. It is checked after both
    // are put back.
    pump([&] { http.poll(10); }, [&] { return done; });
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_TRUE(done);
    EXPECT_EQ(reply.result, HttpResult::WRITE_FAILED);
    EXPECT_EQ(slurp(dest), "old clip");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(DriveTokenStoreUnit, KeysLiveOutsideTheDataFolder) {
    const fs::path dir = temp_dir("keys");
    // The key file: under the config folder, owner-only, the same key on the next run.
    EnvLookup env = [&](const std::string& n) -> std::optional<std::string> {
        // Other variables read as unset, so the path depends on this one alone and not on the
        // environment of the machine.
        if (n == "XDG_CONFIG_HOME") return (dir / "config").string();
        return std::nullopt;
    };
    const fs::path file = key_file_path(env);
    EXPECT_EQ(file, dir / "config" / "vxr" / "drive_store.key");
    // The folder is new, so the first store finds no file and has to make the key. The second
    // store object shares nothing with it but the path, so an equal key was read from disk.
    auto k1 = FileKeyStore(file).key();
    ASSERT_TRUE(k1);
    EXPECT_EQ(FileKeyStore(file).key(), k1);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file-type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The secret service through its client: a stand-in that keeps the secret in a file and notes its
    // arguments; the key travels on the pipe, never on the command line.
    const fs::path tool = dir / "secret-tool";
    // lookup prints the saved secret, or exits with 1 while there is none; store takes the secret
    // from standard input. The arguments are appended on each call, so the log covers the first
    // run and the second.
    std::ofstream(tool) << "#!/bin/sh\necho \"$@\" >> '" << (dir / "args").string() << "'\n"
                        << "case \"$1\" in lookup) cat '" << (dir / "secret").string() << "' 2>/dev/null || exit 1;;\n"
                        << "store) cat > '" << (dir / "secret").string() << "';; esac\n";
    fs::permissions(tool, fs::perms::owner_all);
    auto s1 = SecretServiceKeyStore(tool.string()).key();
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->size(), 32u);
    EXPECT_EQ(SecretServiceKeyStore(tool.string()).key(), s1);
    // Searches for the secret as the client received it, so the check holds whatever encoding the
    // key has on the pipe.
    EXPECT_EQ(slurp(dir / "args").find(slurp(dir / "secret").substr(0, 16)), std::string::npos);
    // A client that fails gives no key, and the fallback takes the file.
    FallbackKeyStore both(std::make_unique<SecretServiceKeyStore>("/nonexistent/secret-tool"),
                          std::make_unique<FileKeyStore>(file));
    EXPECT_EQ(both.key(), k1);
    fs::remove_all(dir);
}

TEST(DriveAuthUnit, PkceMatchesTheRfcVector) {
    // RFC 7636 Appendix B.
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // RFC 7636 allows a verifier of 43 to 128 characters.
    EXPECT_EQ(make_code_verifier().size(), 64u);
    EXPECT_EQ(make_state().size(), 22u);
    // A SHA-256 digest has 32 bytes, which make 43 base64url characters without padding, whatever
    // the length of the verifier.
    EXPECT_EQ(pkce_challenge(make_code_verifier()).size(), 43u);
}

// Holds what a DriveAuth works with, and replaces the browser and the clock: the opener notes the
// address and reports success at once, and time stands still until a test changes now. The keys
// and the store outlive each DriveAuth, so a second make() on the same rig acts as a restart of
// the app.
struct AuthRig {
    explicit AuthRig(FakeServers& srv, const fs::path& dir) : store(dir / "drive_auth.cfg", keys) {
        cfg.client_id = "cid";
        cfg.client_secret = "csecret";
        cfg.auth_endpoint = srv.url("/auth");
        cfg.token_endpoint = srv.url("/token");
        // Port 0 lets the system choose a free port, so a test does not collide with other
        // listeners. redirect_uri() tells which one it was.
        cfg.redirect_port = 0;
    }
    std::unique_ptr<DriveAuth> make() {
        // Both lambdas keep the rig's address, so the result must not outlive the rig.
        return std::make_unique<DriveAuth>(http, cfg, store,
            [this](const std::string& u, const std::function<void(bool)>& done, const std::weak_ptr<void>&) {
                opened.push_back(u);
                done(true);
                return true;
            },
            [this] { return now; });
    }
    // Declared before store, which is built on it.
    MemoryKeyStore keys;
    DriveTokenStore store;
    DriveAuthConfig cfg;
    HttpClient http;
    std::vector<std::string> opened;
    // The time in seconds that DriveAuth sees. Tokens saved with expiry 0 are therefore out of
    // date, and those with 2'000'000 are still good.
    double now = 1'000'000;
};

// The browser stand-in: follows the consent address to the fake consent page, which names the redirect;
// `state` replaces the redirect's state when set.
std::string browse(HttpClient& browser, DriveAuth& auth, HttpClient& http, const std::string& consent,
                   const std::string& state = "") {
    std::string redirect, page;
    bool done = false;
    HttpRequest r;
    r.url = consent;
    browser.start(r, [&](const HttpReply& a) {
        // A reply that does not parse counts as an empty object and gives an empty address, not an
        // exception.
        redirect = json_parse(a.body).value_or(Json::object()).value("redirect", "");
        done = true;
    });
    pump([&] { browser.poll(10); }, [&] { return done; });
    // Keeps the address up to and including "state=" (6 characters) and puts the given value after
    // it. Anything that followed is dropped.
    if (!state.empty()) redirect = redirect.substr(0, redirect.find("state=") + 6) + state;
    done = false;
    r.url = redirect;
    browser.start(r, [&](const HttpReply& a) { page = a.body; done = true; });
    // Three parties must move in turn: auth takes in the redirect and answers with the page,
    // browser carries that request, and http carries the token exchange that auth starts. Without
    // frame() the browser would wait for a page that nobody sends.
    pump([&] {
        auth.frame();
        browser.poll(5);
        http.poll(5);
    }, [&] { return done; });
    return page;
}

TEST(DriveAuthNet, SignsInThroughTheBrowserAndSealsTheTokens) {
    FakeServers srv;
    const fs::path dir = temp_dir("auth");
    AuthRig rig(srv, dir);
    auto auth = rig.make();
    LogCapture log;
    bool authorized = false;
    auth->authorized.connect([&] { authorized = true; });
    auth->begin_auth();
    // The opener runs inside begin_auth, so the address is there without a pump.
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_NE(rig.opened[0].find("code_challenge_method=S256"), std::string::npos);
    // The address is percent-encoded inside the query. The search ends at the colon (%3A) because
    // the port differs from run to run.
    EXPECT_NE(rig.opened[0].find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
    HttpClient browser;
    const std::string page = browse(browser, *auth, rig.http, rig.opened[0]);
    EXPECT_NE(page.find("linked"), std::string::npos);
    // The page can reach the browser while the token exchange is still under way, so authorized is
    // waited for separately.
    ASSERT_TRUE(pump([&] { rig.http.poll(10); }, [&] { return authorized; }));  // the server checked S256
    EXPECT_TRUE(auth->is_authorized());
    std::string token;
    // A token that has not expired is handed over inside the call, so the check below needs no
    // pump.
    auth->ensure_token([&](const std::string& t, const std::string&) { token = t; });
    EXPECT_EQ(token, "AT-1");

    // On disk: owner-only, and no token in the clear; nor in any log line.
    const std::string bytes = slurp(dir / "drive_auth.cfg");
    EXPECT_EQ(bytes.find("RT-1"), std::string::npos);
    EXPECT_EQ(bytes.find("AT-1"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((dir / "drive_auth.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(log.text().find("RT-1"), std::string::npos);
    EXPECT_EQ(log.text().find("csecret"), std::string::npos);
    // A restart reads it back.
    auto again = rig.make();
    // The new object shares only the store and the keys with the first one, so what it knows was
    // saved by the sign-in.
    EXPECT_TRUE(again->is_authorized());
    fs::remove_all(dir);
}

TEST(DriveAuthNet, RefusesAWrongState) {
    FakeServers srv;
    const fs::path dir = temp_dir("state");
    AuthRig rig(srv, dir);
    auto auth = rig.make();
    std::string failed;
    auth->auth_failed.connect([&](const std::string& m) { failed = m; });
    auth->begin_auth();
    ASSERT_EQ(rig.opened.size(), 1u);
    HttpClient browser;
    const std::string page = browse(browser, *auth, rig.http, rig.opened[0], "forged");
    // The app learns the reason from the signal and the person at the browser from the page. The
    // flow ends there and does not wait for a better redirect.
    EXPECT_EQ(failed, "state mismatch (possible CSRF) \u2014 try again");
    EXPECT_NE(page.find("state mismatch"), std::string::npos);
    EXPECT_FALSE(auth->waiting());
    EXPECT_EQ(srv.stats()["exchange"], 0);  // no token request
    EXPECT_FALSE(auth->is_authorized());
    fs::remove_all(dir);
}

TEST(DriveAuthNet, OneRefreshServesEveryWaiterInOrder) {
    FakeServers srv;
    const fs::path dir = temp_dir("refresh");
    AuthRig rig(srv, dir);
    // Expiry 0 is long past at now = 1'000'000, so AT-old may not be handed out and the first
    // caller sets off a refresh.
    rig.store.save(DriveTokens{"RT-1", "AT-old", 0});
    auto auth = rig.make();
    std::vector<std::string> got;
    // Nothing is polled between the two calls, so the second caller arrives while the first one's
    // refresh is pending. The number marks who was served first, and joining token and error would
    // make a failure show in the comparison.
    auth->ensure_token([&](const std::string& t, const std::string& e) { got.push_back("1:" + t + e); });
    auth->ensure_token([&](const std::string& t, const std::string& e) { got.push_back("2:" + t + e); });
    ASSERT_TRUE(pump([&] { rig.http.poll(10); }, [&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"1:AT-2", "2:AT-2"}));
    EXPECT_EQ(srv.stats()["refresh"], 1);
    // The refresh reply carried no refresh token: the old one stays.
    EXPECT_TRUE(auth->is_authorized());

    // A rejected refresh token signs out and writes the emptied store.
    rig.store.save(DriveTokens{"RT-dead", "", 0});
    // Made after the save, so it starts out with RT-dead.
    auto dead = rig.make();
    std::string error;
    bool required = false;
    dead->auth_required.connect([&] { required = true; });
    dead->ensure_token([&](const std::string&, const std::string& e) { error = e; });
    ASSERT_TRUE(pump([&] { rig.http.poll(10); }, [&] { return !error.empty(); }));
    EXPECT_EQ(error, "auth_required");
    EXPECT_TRUE(required);
    EXPECT_FALSE(dead->is_authorized());
    // If the rejected token stayed in the store, the next start would read it and take the account
    // for signed in.
    EXPECT_TRUE(rig.store.load().refresh_token.empty());
    fs::remove_all(dir);
}

TEST(DriveAuthNet, AnIdleConnectionGivesWayAndAFlowTimesOut) {
    FakeServers srv;
    const fs::path dir = temp_dir("idle");
    AuthRig rig(srv, dir);
    auto auth = rig.make();
    bool authorized = false;
    std::string failed;
    auth->authorized.connect([&] { authorized = true; });
    auth->auth_failed.connect([&](const std::string& m) { failed = m; });
    auth->begin_auth();
    // The port is the number after the last colon. stoi stops at the first character that is not a
    // digit, so a path after it would not matter.
    const int port = std::stoi(auth->redirect_uri().substr(auth->redirect_uri().rfind(':') + 1));
    // A speculative connection that never sends a request line is dropped after its idle limit.
    TcpStream idle;
    ASSERT_TRUE(idle.connect("127.0.0.1", static_cast<std::uint16_t>(port)));
    // The pauses take about 40 ms of real time, but now does not move, so the connection does not
    // age before the jump below.
    for (int i = 0; i < 20; ++i) {  // a few frames for the listener to take it in
        auth->frame();
        usleep(2000);
    }
    // One second past the idle limit. The jump has to stay below AUTH_TIMEOUT, or the whole flow
    // would end and not just this connection.
    rig.now += DriveAuth::CONNECTION_IDLE_SEC + 1;
    HttpClient browser;
    browse(browser, *auth, rig.http, rig.opened.at(0));
    ASSERT_TRUE(pump([&] { rig.http.poll(10); }, [&] { return authorized; }));
    EXPECT_TRUE(failed.empty());

    // A second flow that nobody answers ends at the deadline with its listener closed.
    auto other = rig.make();
    other->auth_failed.connect([&](const std::string& m) { failed = m; });
    other->begin_auth();
    ASSERT_TRUE(other->waiting());
    // Changing now sets off nothing by itself; the deadline is noticed in the frame() call that
    // follows.
    rig.now += DriveAuth::AUTH_TIMEOUT + 1;
    other->frame();
    EXPECT_EQ(failed, "timed out waiting for browser approval");
    EXPECT_FALSE(other->waiting());
    TcpStream late;
    // The scheme, the loopback address and the colon take 17 characters, so the port starts at
    // index 17.
    late.connect("127.0.0.1", static_cast<std::uint16_t>(std::stoi(other->redirect_uri().substr(17))));
    // The connect does not block, so its outcome is polled for at most 50 x 2 ms = 100 ms. A
    // refusal ends the loop sooner.
    for (int i = 0; i < 50 && late.poll_status() == TcpStatus::CONNECTING; ++i) usleep(2000);
    EXPECT_NE(late.poll_status(), TcpStatus::CONNECTED);
    fs::remove_all(dir);
}

TEST(DriveTokenStoreUnit, SealsAPlainStoreFoundAtStart) {
    const fs::path dir = temp_dir("plain");
    const fs::path path = dir / "drive_auth.cfg";
    write_file_atomic(path, "[drive]\nrefresh_token = \"RT-plain\"\naccess_token = \"AT-plain\"\nexpiry_unix = 5\n");
    MemoryKeyStore keys;
    DriveTokenStore store(path, keys);
    DriveTokens t = store.load();
    EXPECT_EQ(t.refresh_token, "RT-plain");
    EXPECT_EQ(t.expiry_unix, 5);
    // load() itself has rewritten the file: it returned the plain tokens, and neither can be found
    // on disk afterwards.
    EXPECT_EQ(slurp(path).find("RT-plain"), std::string::npos);
    EXPECT_EQ(slurp(path).find("AT-plain"), std::string::npos);
    // This second load reads the sealed form and has to give the same token as the plain one.
    EXPECT_EQ(store.load().refresh_token, "RT-plain");
    // Without a key store the plain copy goes, and nothing is written in its place.
    write_file_atomic(path, "[drive]\nrefresh_token = \"RT-plain\"\n");
    MemoryKeyStore none;
    none.absent = true;
    DriveTokenStore keyless(path, none);
    // The token is still handed out for this run. Only the copy on disk goes, so the next start
    // will find none.
    EXPECT_EQ(keyless.load().refresh_token, "RT-plain");
    EXPECT_FALSE(fs::exists(path));
    // t still holds the tokens of the first load. With no key to seal them, save() reports false
    // and does not write them in the clear.
    EXPECT_FALSE(keyless.save(t));
    EXPECT_FALSE(fs::exists(path));
    fs::remove_all(dir);
}

// A drive client that is already signed in. The order of the steps counts: the tokens are saved
// first, so that the DriveAuth made next finds them, and the client is built on that. The expiry
// of 2'000'000 lies ahead of the rig's now, so requests go out with AT-1 and need no refresh.
struct DriveRig {
    DriveRig(FakeServers& srv, const fs::path& dir) : auth_rig(srv, dir) {
        auth_rig.store.save(DriveTokens{"RT-1", "AT-1", 2'000'000});
        auth = auth_rig.make();
        DriveClientConfig c;
        c.api_base = srv.url();
        c.data_dir = dir;
        drive = std::make_unique<DriveClient>(auth_rig.http, *auth, c);
    }
    // Token requests and drive requests share one HttpClient, so a single poll moves both.
    void step() {
        auth_rig.http.poll(10);
        drive->frame();
    }
    // Destroyed from the bottom up: drive goes before the auth it was given, and auth before the
    // rig whose store and clock it uses.
    AuthRig auth_rig;
    std::unique_ptr<DriveAuth> auth;
    std::unique_ptr<DriveClient> drive;
};

TEST(DriveClientNet, ListsPagesAndFiltersToFoldersAndVideos) {
    FakeServers srv;
    const fs::path dir = temp_dir("list");
    DriveRig rig(srv, dir);
    std::vector<DriveItem> items;
    std::string listed;
    rig.drive->folder_listed.connect([&](const std::string& f, const std::vector<DriveItem>& i) { listed = f; items = i; });
    rig.drive->list_folder("paged");
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return !listed.empty(); }));
    // The wait ends at the first signal, so that one signal already carries the entries of the
    // three pages together.
    ASSERT_EQ(items.size(), 5u);  // three pages, in order
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i].id, "P" + std::to_string(i));
    listed.clear();
    rig.drive->list_folder("root");
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return !listed.empty(); }));
    ASSERT_EQ(items.size(), 4u);  // the text file is left out
    EXPECT_TRUE(items[0].is_folder);
    EXPECT_EQ(items[1].size, 2097152);
    // An id that would change the query is refused before any request.
    std::string failed;
    rig.drive->list_failed.connect([&](const std::string&, const std::string& m) { failed = m; });
    // The quotes in this id would end the quoted value inside the search query. The refusal is
    // reported inside the call, so no pump is needed.
    rig.drive->list_folder("x' or '1'='1");
    EXPECT_EQ(failed, "bad folder id");
    fs::remove_all(dir);
}

TEST(DriveClientNet, A401RefreshesTheTokenAndRetriesOnce) {
    FakeServers srv;
    const fs::path dir = temp_dir("retry");
    DriveRig rig(srv, dir);
    // A token the server no longer takes, though it has not expired by the clock.
    rig.auth_rig.store.save(DriveTokens{"RT-1", "revoked", 2'000'000});
    // The client from the rig's constructor was given the auth replaced here. A new client has to
    // be built on the new auth before step() is called.
    rig.auth = rig.auth_rig.make();
    DriveClientConfig c;
    c.api_base = srv.url();
    c.data_dir = dir;
    rig.drive = std::make_unique<DriveClient>(rig.auth_rig.http, *rig.auth, c);
    std::vector<DriveItem> items;
    bool listed = false;
    rig.drive->folder_listed.connect([&](const std::string&, const std::vector<DriveItem>& i) { items = i; listed = true; });
    rig.drive->list_folder("paged");
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return listed; }));
    EXPECT_EQ(items.size(), 5u);  // each entry once
    // The refused listing led to one refresh and was then sent again with the new token.
    EXPECT_EQ(srv.stats()["refresh"], 1);
    fs::remove_all(dir);
}

TEST(DriveClientNet, DownloadsIntoTheClipsFolderAndKeepsTheTokenHome) {
    FakeServers srv;
    const fs::path dir = temp_dir("drive_dl");
    DriveRig rig(srv, dir);
    std::string done_path, failed;
    rig.drive->download_done.connect([&](const std::string&, const std::string& p) { done_path = p; });
    rig.drive->download_failed.connect([&](const std::string&, const std::string& m) { failed = m; });
    rig.drive->download_file("V2", "outro.mp4");
    rig.drive->download_file("V2", "outro.mp4");  // already running: nothing new starts
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return !done_path.empty(); }));
    EXPECT_EQ(done_path, (dir / "clips" / "outro.mp4").string());
    EXPECT_EQ(slurp(done_path).size(), 100000u);
    // media_auth has one entry for each media request the server saw, so a size of 1 shows that
    // the repeated call sent nothing.
    EXPECT_EQ(srv.stats()["media_auth"].size(), 1u);
    // Downloaded before: done at once, no request.
    done_path.clear();
    rig.drive->download_file("V2", "outro.mp4");
    EXPECT_FALSE(done_path.empty());
    EXPECT_EQ(srv.stats()["media_auth"].size(), 1u);
    // A clip of the same name that the drive did not bring is never replaced: the download goes beside it,
    // and asking again finds it there.
    std::ofstream(dir / "clips" / "mine.mp4") << "the performer's own";
    done_path.clear();
    rig.drive->download_file("V2", "mine.mp4");
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return !done_path.empty(); }));
    // The number goes before the extension, so the file still ends in .mp4.
    EXPECT_EQ(done_path, (dir / "clips" / "mine (2).mp4").string());
    EXPECT_EQ(slurp(done_path).size(), 100000u);
    EXPECT_EQ(slurp((dir / "clips" / "mine.mp4").string()), "the performer's own");
    done_path.clear();
    rig.drive->download_file("V2", "mine.mp4");
    // No pump runs in between: the copy brought earlier is found and reported inside the call.
    EXPECT_EQ(done_path, (dir / "clips" / "mine (2).mp4").string());
    // A name with a separator is not downloaded.
    rig.drive->download_file("V3", "a/b.mp4");
    // A slash would put the file into a subfolder, so the name is refused, again inside the call.
    EXPECT_NE(failed.find("not a plain file name"), std::string::npos);

    // Thumbnails: the API host's link gets the token, a link on another host does not.
    Image a, b;
    int got = 0;
    rig.drive->fetch_thumbnail("V1", srv.url("/thumb/V1"), [&](const Image& im) { a = im; ++got; });
    // localhost leads to the same fake server under another host name, so its statistics show both
    // requests and can tell them apart by their token.
    rig.drive->fetch_thumbnail("V2", "http://localhost:" + std::to_string(srv.port()) + "/thumb/V2",
                               [&](const Image& im) { b = im; ++got; });
    ASSERT_TRUE(pump([&] { rig.step(); }, [&] { return got == 2; }));
    EXPECT_EQ(a.width, 128);
    EXPECT_EQ(a.height, 72);
    Json auths = srv.stats()["thumb_auth"];
    ASSERT_EQ(auths.size(), 2u);
    int with_token = 0;
    // rfind with position 0 matches only at the start of the header. The comparison adds 1 for a
    // token and 0 for none.
    for (const Json& h : auths) with_token += h.get<std::string>().rfind("Bearer", 0) == 0;
    EXPECT_EQ(with_token, 1);
    fs::remove_all(dir);
}

// A loopback server that answers every request with one status and one body, stepped beside the client.
struct StatusResponder {
    StatusResponder() { server.listen("127.0.0.1", 0); }
    // Takes in at most one connection per call, then serves the open ones. Streams stay in the
    // list after their reply, so they are not closed before the client has read it.
    void step() {
        if (auto s = server.accept()) open.push_back(std::move(*s));
        for (TcpStream& s : open) {
            s.read_available();
            std::string line;
            while (auto l = s.take_line()) line = *l;
            // line is the last one read in this call. The newline is already taken off, so a lone
            // "\r" is the blank line that ends the request head. answered() keeps a connection
            // from getting a second reply.
            if (line == "\r" && s.buffered_output() == 0 && !answered(s)) {
                s.queue_output("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n"
                               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               body);
                // Remembered by descriptor and not by address, because the streams move when the
                // vector grows.
                done.push_back(s.fd());
            }
            s.flush();
        }
    }
    bool answered(const TcpStream& s) const { return std::find(done.begin(), done.end(), s.fd()) != done.end(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.local_port()); }
    TcpServer server;
    std::vector<TcpStream> open;
    std::vector<int> done;
    // Status and body are read when a reply is queued, so a test sets them before the first
    // step().
    int status = 200;
    std::string body;
};

// Where each client draws the line between an answer and a failure: the clip server takes any status under
// 400 as an answer, the drive only 200.
TEST(HttpStatusNet, EachClientTellsAnAnswerFromAFailureByItsStatus) {
    // 399 and 400 lie on either side of the clip server's limit, and 200 and 399 on either side of
    // the drive's. 399 is the row where the two clients differ.
    struct Row {
        int status;
        bool clip_server_answer;
        bool drive_answer;
    };
    FakeServers srv;
    const fs::path dir = temp_dir("status");
    for (const Row& row : std::vector<Row>{{200, true, true}, {399, true, false}, {400, false, false},
                                          {404, false, false}, {500, false, false}}) {
        SCOPED_TRACE(row.status);
        StatusResponder responder;
        responder.status = row.status;
        // One body suits both clients, with a clip list for the one and an empty file list for the
        // other, so only the status can decide the outcome.
        responder.body = R"({"clips":[{"name":"a.mp4"}],"files":[]})";
        HttpClient http;
        ClipServerAddress a;
        a.ip = "127.0.0.1";
        a.port = responder.server.local_port();
        ClipServer server(http, a);
        int answers = 0, failures = 0;
        server.clips_loaded.connect([&](const Json&) { ++answers; });
        server.request_failed.connect([&](const std::string&, const std::string&) { ++failures; });
        server.fetch_clips();
        // The wait ends with exactly one signal, so no answer in the next check means that a
        // failure was reported.
        ASSERT_TRUE(pump([&] { responder.step(); http.poll(5); }, [&] { return answers + failures == 1; }));
        EXPECT_EQ(answers, row.clip_server_answer ? 1 : 0);

        DriveRig rig(srv, dir);
        // The rig's own client talks to srv. This one sends its API calls to the responder, while
        // auth keeps the sign-in endpoints of srv.
        DriveClientConfig c;
        c.api_base = responder.url();
        c.data_dir = dir;
        rig.drive = std::make_unique<DriveClient>(rig.auth_rig.http, *rig.auth, c);
        bool listed = false, failed = false;
        rig.drive->folder_listed.connect([&](const std::string&, const std::vector<DriveItem>&) { listed = true; });
        rig.drive->list_failed.connect([&](const std::string&, const std::string&) { failed = true; });
        rig.drive->list_folder("root");
        ASSERT_TRUE(pump([&] { responder.step(); rig.step(); }, [&] { return listed || failed; }));
        // One of the two flags ended the wait, so listed being false means that list_failed fired.
        EXPECT_EQ(listed, row.drive_answer);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vxr

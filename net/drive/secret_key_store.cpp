/*
 * Gets the 32-byte token store key by running the secret service's client as a child process and
 * exchanging the key with it as hex text. find() looks without making anything, and key() builds
 * on it, making and storing a new key when the answer is ABSENT. FallbackKeyStore decides from the
 * state find() gives whether the service or the key file supplies the key, so keeping FAILED,
 * ABSENT and UNAVAILABLE apart is what protects an existing key from being replaced.
 * desktop_key_store picks the arrangement from the environment.
 */
#include "net/drive/secret_key_store.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "net/drive/pkce.h"
#include "platform/os/log.h"

// POSIX leaves this declaration to the program; run() hands it on so the client inherits the
// session bus address.
extern char** environ;

namespace vxr {
namespace {

constexpr std::size_t KEY_LEN = 32;
// Name and value pairs, used alike for storing and looking up. Changing one makes a key stored
// earlier look ABSENT, and a new key would then be made.
const std::vector<std::string> ATTRS = {"application", "vxr", "item", "drive-token-store-key"};

struct RunResult {
    bool ran = false;  // the program started and ended by itself
    int exit_code = -1;
    std::string out, err;
};

// Reads a pipe to its end, keeping the first 4 KiB.
std::string drain(int fd) {
    std::string text;
    char buf[256];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        // Past the limit the loop still reads and discards, so a talkative child does not block on
        // a full pipe.
        if (text.size() < 4096) text.append(buf, static_cast<std::size_t>(r));
    }
    close(fd);
    return text;
}

// Runs argv without a shell, writes `input` to its stdin, gives its exit code, stdout and stderr.
RunResult run(const std::vector<std::string>& argv, const std::string& input) {
    RunResult res;
    int in[2], out[2], err[2];
    if (pipe(in) != 0) return res;
    if (pipe(out) != 0) {
        close(in[0]), close(in[1]);
        return res;
    }
    if (pipe(err) != 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return res;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // The child must not keep the parent's ends: holding the write end of its own stdin, it would
    // never see the input end.
    for (int fd : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&fa, fd);
    // The pointers borrow argv's strings, which outlive the spawn call; the closing null marks the
    // end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops the child's ends at once. While it held a write end of stdout or stderr,
    // drain() would wait forever for the end of the pipe.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]), close(out[0]), close(err[0]);
        return res;
    }
    std::size_t at = 0;
    while (at < input.size()) {
        ssize_t w = write(in[1], input.data() + at, input.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
    }
    // Closing is what tells the client that its input is complete, so it has to come before the
    // output is drained.
    close(in[1]);
    // The client writes little; stdout is read to its end before stderr, which a pipe's buffer holds.
    res.out = drain(out[0]);
    res.err = drain(err[0]);
    int status = 0;
    // Collects the child so it does not stay a zombie; a wait interrupted by a signal is repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal counts as not run and keeps the exit code -1, so callers test
    // `ran` before trusting the code.
    res.ran = WIFEXITED(status);
    res.exit_code = res.ran ? WEXITSTATUS(status) : -1;
    return res;
}

// Prepares the client's message for a failure reason that may be logged: one line, at most 160
// bytes, control characters turned into blanks.
std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 160) line.resize(160);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}

// A raw key may contain zero bytes or line breaks; hex carries it as plain text, 32 bytes becoming
// 64 characters.
std::string to_hex(const std::string& bytes) {
    static const char* h = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) s += h[c >> 4], s += h[c & 15];
    return s;
}

std::optional<std::string> from_hex(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    // Only a whole key is accepted, so cut or extended text fails instead of giving a key of
    // another length.
    if (t.size() != KEY_LEN * 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < t.size(); i += 2) {
        // Takes lower-case digits only, as to_hex writes them: "a7" gives 10 * 16 + 7 = 167, while
        // "A7" is refused.
        auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        int hi = v(t[i]), lo = v(t[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

bool on_path(const std::string& program, const EnvLookup& env) {
    auto path = env("PATH");
    if (!path) return false;
    std::size_t at = 0;
    while (at <= path->size()) {
        std::size_t colon = path->find(':', at);
        std::string dir = path->substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        // Empty entries, as in "/usr/bin::/bin", are passed over and not taken as the current
        // folder.
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return false;
}

}  // namespace

KeyLookup SecretServiceKeyStore::find() {
    if (!_key.empty()) return {KeyLookup::FOUND, _key, {}};
    std::vector<std::string> lookup = {_program, "lookup"};
    lookup.insert(lookup.end(), ATTRS.begin(), ATTRS.end());
    const RunResult r = run(lookup, "");
    if (!r.ran) return {KeyLookup::UNAVAILABLE, {}, "the secret service's client did not run"};
    // The client ends with 1 and says nothing when no item matches; anything it says is a failure of the
    // lookup itself (a locked keyring, a bus error), which must not be taken for "no key".
    if (r.exit_code == 0) {
        // The assignment inside the result also fills the cache, so later calls do not start the
        // client again.
        if (auto k = from_hex(r.out)) return {KeyLookup::FOUND, _key = *k, {}};
        return {KeyLookup::FAILED, {}, "the secret service's key is unreadable"};
    }
    if (r.exit_code == 1 && r.out.empty() && r.err.empty()) return {KeyLookup::ABSENT, {}, {}};
    const std::string why = r.err.empty() ? "exit " + std::to_string(r.exit_code) : first_line(r.err);
    return {KeyLookup::FAILED, {}, "the secret service's lookup failed: " + why};
}

// Looks first and makes a key only on ABSENT; in the other states without a key it records the
// reason for failure() and changes nothing.
std::optional<std::string> SecretServiceKeyStore::key() {
    _failure.clear();
    const KeyLookup found = find();
    if (found.state == KeyLookup::FOUND) return found.key;
    if (found.state != KeyLookup::ABSENT) {
        _failure = found.reason;
        return std::nullopt;
    }
    const std::string k = secure_random_bytes(KEY_LEN);
    // The generator reports failure as an empty string, which must not be stored as a key.
    if (k.size() != KEY_LEN) {
        _failure = "no random bytes for a key";
        return std::nullopt;
    }
    std::vector<std::string> store = {_program, "store", "--label=VXR drive token store key"};
    store.insert(store.end(), ATTRS.begin(), ATTRS.end());
    const RunResult r = run(store, to_hex(k));
    if (!r.ran || r.exit_code != 0) {
        _failure = "the secret service did not store the key" + (r.err.empty() ? "" : ": " + first_line(r.err));
        return std::nullopt;
    }
    // Cached only after the client reported success, so nothing is sealed with a key the service
    // did not keep.
    return _key = k;
}

std::optional<std::string> FallbackKeyStore::key() {
    _failure.clear();
    // find() and not key(): asking the service for a key here could create one before the file has
    // been checked.
    const KeyLookup first = _first->find();
    if (first.state == KeyLookup::FOUND) return first.key;
    // The service failed to answer: its key may still be there, so no key is made anywhere; only a key
    // the file already holds is used.
    if (first.state == KeyLookup::FAILED) {
        const KeyLookup second = _second->find();
        if (second.state == KeyLookup::FOUND) return second.key;
        _failure = first.reason;
        log_line("DriveAuth", "%s; nothing changed", first.reason.c_str());
        return std::nullopt;
    }
    if (first.state == KeyLookup::ABSENT) {
        // A key the file holds from a run without the service stays the key.
        if (const KeyLookup second = _second->find(); second.state == KeyLookup::FOUND) return second.key;
        // Neither place holds a key, so the service makes one; if it cannot store it, control
        // falls through to the file.
        if (auto k = _first->key()) return k;
    }
    // Reached when the client did not run or the service could not store a new key. The file store
    // then reads its key or creates one.
    if (auto k = _second->key()) return k;
    _failure = _second->failure();
    return std::nullopt;
}

std::unique_ptr<KeyStore> desktop_key_store(const EnvLookup& env) {
    // Built before the choice because both outcomes need it, either alone or as the second store.
    auto file = std::make_unique<FileKeyStore>(key_file_path(env));
    auto bus = env("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || bus->empty() || !on_path("secret-tool", env)) return file;
    return std::make_unique<FallbackKeyStore>(std::make_unique<SecretServiceKeyStore>(), std::move(file));
}

}  // namespace vxr

#include "net/drive/secret_key_store.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "net/drive/pkce.h"
#include "platform/os/log.h"

extern char** environ;

namespace vxr {
namespace {

constexpr std::size_t KEY_LEN = 32;
const std::vector<std::string> ATTRS = {"application", "vxr", "item", "drive-token-store-key"};

// Runs argv without a shell, writes `input` to its stdin, gives its stdout; nothing when it could not run
// or exited other than 0.
std::optional<std::string> run(const std::vector<std::string>& argv, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0) return std::nullopt;
    if (pipe(out) != 0) {
        close(in[0]), close(in[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return std::nullopt;
    }
    std::size_t at = 0;
    while (at < input.size()) {
        ssize_t w = write(in[1], input.data() + at, input.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
    }
    close(in[1]);
    std::string text;
    char buf[256];
    for (;;) {
        ssize_t r = read(out[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || text.size() > 4096) break;
        text.append(buf, static_cast<std::size_t>(r));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

std::string to_hex(const std::string& bytes) {
    static const char* h = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) s += h[c >> 4], s += h[c & 15];
    return s;
}

std::optional<std::string> from_hex(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    if (t.size() != KEY_LEN * 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < t.size(); i += 2) {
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
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return false;
}

}  // namespace

std::optional<std::string> SecretServiceKeyStore::key() {
    if (!_key.empty()) return _key;
    std::vector<std::string> lookup = {_program, "lookup"};
    lookup.insert(lookup.end(), ATTRS.begin(), ATTRS.end());
    if (auto text = run(lookup, "")) {
        if (auto k = from_hex(*text)) return _key = *k;
    }
    const std::string k = secure_random_bytes(KEY_LEN);
    if (k.size() != KEY_LEN) return std::nullopt;
    std::vector<std::string> store = {_program, "store", "--label=VXR drive token store key"};
    store.insert(store.end(), ATTRS.begin(), ATTRS.end());
    if (!run(store, to_hex(k))) return std::nullopt;
    return _key = k;
}

std::optional<std::string> FallbackKeyStore::key() {
    if (auto k = _first->key()) return k;
    return _second->key();
}

std::unique_ptr<KeyStore> desktop_key_store(const EnvLookup& env) {
    auto file = std::make_unique<FileKeyStore>(key_file_path(env));
    auto bus = env("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || bus->empty() || !on_path("secret-tool", env)) return file;
    return std::make_unique<FallbackKeyStore>(std::make_unique<SecretServiceKeyStore>(), std::move(file));
}

}  // namespace vxr

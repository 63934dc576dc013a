#pragma once
// DriveTokenStore: the cloud drive's tokens on disk (drive_auth.cfg: section "drive" with refresh_token,
// access_token and expiry_unix), sealed with AES-256-GCM under a key that lives outside the app's data
// folder, so a copy of the data folder shows no token. A plain store of the same layout found at load is
// read, sealed and written back in its place. Without a usable key nothing is written (the tokens last
// for the run only) and a warning says so once; a token is never written in the clear, never logged.
//
// KeyStore: where the 32-byte key is kept. FileKeyStore keeps it in an owner-only file under the user's
// config folder ($XDG_CONFIG_HOME/vxr/drive_store.key, else ~/.config/vxr/…), made on first use; a key
// file others may read is tightened when it is ours and refused when it is not.
//
//   FileKeyStore keys(key_file_path(system_env()));
//   DriveTokenStore store(data_dir / "drive_auth.cfg", keys);
//   DriveTokens t = store.load();  store.save(t);
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/folders.h"

namespace vxr {

struct DriveTokens {
    std::string refresh_token;
    std::string access_token;
    std::int64_t expiry_unix = 0;
};

// What asking a store for its key found, without making one.
struct KeyLookup {
    enum State { FOUND, ABSENT, FAILED, UNAVAILABLE } state = UNAVAILABLE;
    std::string key;     // FOUND
    std::string reason;  // FAILED, UNAVAILABLE
};

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The 32-byte key, made and kept on first use; nothing when no key can be had (failure() says why).
    // A key is made only when the store says it has none, never when asking it failed.
    virtual std::optional<std::string> key() = 0;
    const std::string& failure() const { return _failure; }

protected:
    std::string _failure;  // why the last key() gave nothing; empty after a key
};

class FileKeyStore : public KeyStore {
public:
    explicit FileKeyStore(std::filesystem::path file) : _file(std::move(file)) {}
    KeyLookup find();  // ABSENT when there is no file; never makes one
    std::optional<std::string> key() override;

private:
    std::filesystem::path _file;
};

// Tests: a key held in memory.
class MemoryKeyStore : public KeyStore {
public:
    std::optional<std::string> key() override;
    bool absent = false;  // answers nothing, as a machine with no key store
private:
    std::string _key;
};

// $XDG_CONFIG_HOME/vxr/drive_store.key (an absolute XDG_CONFIG_HOME only), else ~/.config/vxr/drive_store.key.
std::filesystem::path key_file_path(const EnvLookup& env);

// AES-256-GCM with a fresh nonce: "VXRSEAL1", the 12-byte nonce, the 16-byte tag, the cipher text.
std::string seal(const std::string& key, const std::string& plain);
std::optional<std::string> unseal(const std::string& key, const std::string& sealed);

class DriveTokenStore {
public:
    DriveTokenStore(std::filesystem::path path, KeyStore& keys) : _path(std::move(path)), _keys(keys) {}
    // Absent or unreadable: no tokens. A plain store is sealed in place when a key can be had.
    DriveTokens load();
    // False (nothing written) without a key or when the write fails.
    bool save(const DriveTokens& tokens);
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
    KeyStore& _keys;
};

}  // namespace vxr

#pragma once
// The token store's key in the desktop's secret service, through its command-line client (secret-tool,
// started without a shell, the key passed on a pipe, never on a command line), and the choice the app
// makes: the secret service where one runs, else the owner-only key file.
#include <memory>
#include <optional>
#include <string>

#include "net/drive/token_store.h"
#include "platform/os/folders.h"

namespace vxr {

class SecretServiceKeyStore : public KeyStore {
public:
    // `program`: the client to run (looked up on PATH); tests give a stand-in script.
    explicit SecretServiceKeyStore(std::string program = "secret-tool") : _program(std::move(program)) {}
    // ABSENT only when the client says no item matches; a lookup that fails is FAILED, never ABSENT, so
    // a locked keyring or a bus error never makes a new key over the old one.
    KeyLookup find();
    std::optional<std::string> key() override;

private:
    std::string _program;
    std::string _key;  // once read or made, kept for the run
};

// The secret service first, then the key file: the file when the service is not there or cannot store a
// key; when the service's lookup fails, only a key the file already holds, and otherwise nothing.
class FallbackKeyStore : public KeyStore {
public:
    FallbackKeyStore(std::unique_ptr<SecretServiceKeyStore> first, std::unique_ptr<FileKeyStore> second)
        : _first(std::move(first)), _second(std::move(second)) {}
    std::optional<std::string> key() override;

private:
    std::unique_ptr<SecretServiceKeyStore> _first;
    std::unique_ptr<FileKeyStore> _second;
};

// The secret service when a session bus is named in the environment and secret-tool is on PATH, falling
// back to the key file (key_file_path) when it answers nothing; otherwise the key file alone.
std::unique_ptr<KeyStore> desktop_key_store(const EnvLookup& env);

}  // namespace vxr

/*
 * Keeps the drive's tokens on disk in sealed form. Saving turns them into config text, seals that
 * with AES-256-GCM under the KeyStore's key and replaces the file atomically; loading runs the
 * same path backwards. The mark at the start of the file tells a sealed store from a plain one,
 * which load() converts as soon as it has read it. The key stores here report a missing key as an
 * empty optional, and file problems are also described through failure().
 */
#include "net/drive/token_store.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config_file.h"
#include "net/drive/pkce.h"
#include "platform/os/files.h"
#include "platform/os/log.h"

namespace vxr {
namespace fs = std::filesystem;
namespace {

constexpr const char* MAGIC = "VXRSEAL1";
// The sealed layout is mark, nonce, tag, ciphertext, so the ciphertext starts at byte 36. seal()
// and unseal() both cut by these lengths, and MAGIC_LEN must stay equal to the length of MAGIC.
constexpr std::size_t MAGIC_LEN = 8, NONCE_LEN = 12, TAG_LEN = 16, KEY_LEN = 32;

std::string to_text(const DriveTokens& t) {
    SectionedConfigFile f;
    f.set("drive", "refresh_token", ConfigValue(t.refresh_token));
    f.set("drive", "access_token", ConfigValue(t.access_token));
    f.set("drive", "expiry_unix", ConfigValue(t.expiry_unix));
    return f.to_text();
}

std::optional<DriveTokens> from_text(const std::string& text) {
    SectionedConfigFile f;
    // Text that does not parse or lacks the section is refused; a single missing key only falls
    // back to an empty text or 0.
    if (!f.parse(text).ok() || !f.has_section("drive")) return std::nullopt;
    DriveTokens t;
    t.refresh_token = f.get_text("drive", "refresh_token", "");
    t.access_token = f.get_text("drive", "access_token", "");
    t.expiry_unix = f.get_int("drive", "expiry_unix", 0);
    return t;
}

}  // namespace

KeyLookup FileKeyStore::find() {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // key(), which refuses it. Stopping here when nothing exists keeps a mere lookup from creating
    // a key.
    if (!fs::exists(fs::symlink_status(_file, ec))) return {KeyLookup::ABSENT, {}, {}};
    if (auto k = key()) return {KeyLookup::FOUND, *k, {}};
    return {KeyLookup::FAILED, {}, _failure};
}

std::optional<std::string> FileKeyStore::key() {
    _failure.clear();
    struct stat st {};
    // lstat describes the link itself, so a link to a regular file fails the plain-file test too.
    if (::lstat(_file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            _failure = "key file " + _file.string() + " is not a plain file";
            log_warn_once("drive-key-bad", "DriveAuth", "%s; the sign-in lasts this run only", _failure.c_str());
            return std::nullopt;
        }
        // A key others could read is no key: tightened when it is ours, refused when it is not.
        if ((st.st_mode & 077) != 0) {
            // Mode 0644 leaves 044 after the mask and is changed to 0600; a file of another owner
            // is refused without trying.
            if (st.st_uid != ::geteuid() || ::chmod(_file.c_str(), 0600) != 0) {
                _failure = "key file " + _file.string() + " is open to others and not ours to tighten";
                log_warn_once("drive-key-open", "DriveAuth", "%s; the sign-in lasts this run only", _failure.c_str());
                return std::nullopt;
            }
            log_line("DriveAuth", "key file %s was open to others; now owner-only", _file.c_str());
        }
    }
    std::string k;
    // A key is exactly 32 raw bytes, with no line break or encoding.
    if (read_file(_file, k) && k.size() == KEY_LEN) return k;
    // Something is there but is not a usable key. It is left alone, since writing a new key over
    // it would be irreversible.
    if (fs::exists(_file)) {
        _failure = "key file " + _file.string() + " is not a key";
        log_warn_once("drive-key-bad", "DriveAuth", "key file %s is not a key; the sign-in lasts this run only",
                      _file.c_str());
        return std::nullopt;
    }
    // Only a missing file leads here, so a new key does not replace an old one.
    k = secure_random_bytes(KEY_LEN);
    // The folder has to exist before the write, and the length test keeps a failed generator's
    // empty result out of the file.
    if (!ensure_private_folder(_file.parent_path()) || k.size() != KEY_LEN ||
        !write_file_atomic(_file, k, FileMode::OWNER_ONLY)) {
        _failure = "key file " + _file.string() + " cannot be written";
        return std::nullopt;
    }
    return k;
}

std::optional<std::string> MemoryKeyStore::key() {
    if (absent) return std::nullopt;
    // Made on first use and then repeated, so data sealed through this object can be opened
    // through it again.
    if (_key.empty()) _key = secure_random_bytes(KEY_LEN);
    return _key;
}

fs::path key_file_path(const EnvLookup& env) {
    fs::path base;
    // An unset, empty or relative value is ignored in favour of the home folder. With "/data/cfg"
    // the result is "/data/cfg/vxr/drive_store.key".
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty() && fs::path(*x).is_absolute()) {
        base = *x;
    } else {
        base = home_folder(env) / ".config";
    }
    return base / "vxr" / "drive_store.key";
}

std::string seal(const std::string& key, const std::string& plain) {
    if (key.size() != KEY_LEN) return {};
    // Each call needs a fresh nonce: GCM loses both secrecy and tamper protection when one repeats
    // under the same key.
    const std::string nonce = secure_random_bytes(NONCE_LEN);
    if (nonce.size() != NONCE_LEN) return {};
    std::string out(MAGIC);
    out += nonce;
    // The extra 16 bytes are room for one more block; the buffer is cut to the real length once
    // the total is known.
    std::string tag(TAG_LEN, '\0'), cipher(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    // The order matters: choose the cipher, set the nonce length, then give key and nonce. The
    // update with a null output feeds the mark in as associated data, so the tag covers it
    // although it stays readable. The chain stops at the first failure.
    bool ok = c && EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) == 1 &&
              EVP_EncryptInit_ex(c, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
              EVP_EncryptUpdate(c, nullptr, &len, reinterpret_cast<const unsigned char*>(MAGIC), MAGIC_LEN) == 1 &&
              EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1;
    // `len` now holds the count from the ciphertext update, which overwrote the one from the
    // associated data.
    total = len;
    ok = ok && EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
    total += len;
    // The tag exists only after the final step, so it is fetched last.
    ok = ok && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, TAG_LEN, tag.data()) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) return {};
    cipher.resize(static_cast<std::size_t>(total));
    return out + tag + cipher;
}

std::optional<std::string> unseal(const std::string& key, const std::string& sealed) {
    // The shortest valid input is 8 + 12 + 16 = 36 bytes, a sealed empty text.
    if (key.size() != KEY_LEN || sealed.size() < MAGIC_LEN + NONCE_LEN + TAG_LEN ||
        sealed.compare(0, MAGIC_LEN, MAGIC) != 0) {
        return std::nullopt;
    }
    const std::string nonce = sealed.substr(MAGIC_LEN, NONCE_LEN);
    std::string tag = sealed.substr(MAGIC_LEN + NONCE_LEN, TAG_LEN);
    const std::string cipher = sealed.substr(MAGIC_LEN + NONCE_LEN + TAG_LEN);
    std::string plain(cipher.size() + 16, '\0');
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = c && EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) == 1 &&
              EVP_DecryptInit_ex(c, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
              EVP_DecryptUpdate(c, nullptr, &len, reinterpret_cast<const unsigned char*>(MAGIC), MAGIC_LEN) == 1 &&
              EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(plain.data()), &len,
                                reinterpret_cast<const unsigned char*>(cipher.data()),
                                static_cast<int>(cipher.size())) == 1;
    total = len;
    // The expected tag must be set before the final step, which does the checking. A different
    // key, or a change to the mark, nonce, tag or ciphertext, makes it fail.
    ok = ok && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, TAG_LEN, tag.data()) == 1 &&
         EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(c);
    // Decrypted bytes are already in the buffer before the tag is checked, so nothing may be
    // returned ahead of this test.
    if (!ok) return std::nullopt;
    plain.resize(static_cast<std::size_t>(total));
    return plain;
}

DriveTokens DriveTokenStore::load() {
    std::string bytes, why;
    if (!read_file(_path, bytes, &why)) {
        // Missing is the usual first run; anything else in the file's place is refused, once.
        if (std::error_code ec; fs::exists(_path, ec))
            log_warn_once("drive-tokens-unreadable:" + _path.string(), "DriveAuth",
                          "token store %s cannot be read (%s); not used", _path.c_str(), why.c_str());
        return {};
    }
    std::optional<std::string> key = _keys.key();
    // A file shorter than the mark compares unequal and is tried as a plain store.
    if (bytes.compare(0, MAGIC_LEN, MAGIC) == 0) {
        if (!key) {
            // The sealed file is kept because a later run may get the key again, for instance once
            // a keyring is unlocked.
            log_line("DriveAuth", "token store left as it is: %s",
                     _keys.failure().empty() ? "no key" : _keys.failure().c_str());
            return {};
        }
        std::optional<std::string> plain = unseal(*key, bytes);
        if (!plain) {
            log_line("DriveAuth", "token store cannot be opened (another key?); sign in again");
            return {};
        }
        // Contents that open but do not parse count as no tokens, the same as a first run.
        return from_text(*plain).value_or(DriveTokens{});
    }
    // A plain store: read it, then put the sealed form in its place (or remove it when no key can be had),
    // so no token stays in the clear.
    std::optional<DriveTokens> t = from_text(bytes);
    // Neither sealed nor a readable plain store: the file stays untouched and no tokens are
    // returned.
    if (!t) return {};
    // save() writes to the same path, so success replaces the plain text. On failure the file is
    // removed, but the tokens are still returned and serve this run.
    if (!save(*t)) {
        std::error_code ec;
        fs::remove(_path, ec);
        log_line("DriveAuth", "plain token store removed; the sign-in lasts this run only");
    } else {
        log_line("DriveAuth", "token store moved to the protected form");
    }
    return *t;
}

// The key is fetched and the text sealed before the file is touched, so a failure in either leaves
// an existing store as it was. False means the tokens were not stored.
bool DriveTokenStore::save(const DriveTokens& tokens) {
    std::optional<std::string> key = _keys.key();
    if (!key) {
        log_warn_once("drive-no-key", "DriveAuth", "no key (%s): the sign-in is kept for this run only",
                      _keys.failure().empty() ? "no key store" : _keys.failure().c_str());
        return false;
    }
    const std::string sealed = seal(*key, to_text(tokens));
    if (sealed.empty()) return false;
    return write_file_atomic(_path, sealed, FileMode::OWNER_ONLY);
}

}  // namespace vxr

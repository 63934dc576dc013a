/*
 * Makes and encodes the values a sign-in sends. Random bytes and the SHA-256 digest both pass
 * through base64url, so verifier, state and challenge share one alphabet that needs no escaping in
 * a URL. A failure in OpenSSL shows as an empty string, not as an exception.
 */
#include "net/drive/pkce.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "net/http/http_client.h"

namespace vxr {

std::string secure_random_bytes(std::size_t n) {
    std::string out(n, '\0');
    // On failure the zero-filled buffer is dropped, so callers can detect it by comparing the
    // length with what they asked for.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return {};
    return out;
}

std::string base64url(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Plain char may be signed; without the cast a byte from 0x80 up would turn negative and spill
    // ones into its neighbours' bits.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    // The tail is padded with zero bits, not characters: "M" becomes "TQ" and "Ma" becomes "TWE".
    if (bytes.size() - i == 1) {
        unsigned v = b(i) << 16;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
    }
    return out;
}

std::string pkce_challenge(const std::string& verifier) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The raw 32-byte digest is encoded, not its hex form, which gives 43 characters.
    if (EVP_Digest(verifier.data(), verifier.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    return base64url(std::string(reinterpret_cast<char*>(md), len));
}

std::string make_code_verifier() { return base64url(secure_random_bytes(48)); }
std::string make_state() { return base64url(secure_random_bytes(16)); }

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        // Testing the output is enough to place the separator, since even an empty pair has
        // written its "=".
        if (!out.empty()) out += '&';
        out += percent_encode(k) + "=" + percent_encode(v);
    }
    return out;
}

std::string html_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            // One pass over the input means the ampersands these entities add are not escaped
            // again.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool constant_time_equal(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp reads the same count from both buffers, so the lengths must match first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vxr

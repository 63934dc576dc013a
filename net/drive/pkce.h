#pragma once
// The small pieces of an OAuth sign-in for an installed app: secure random values, base64url without
// padding, the PKCE S256 challenge, and form encoding. Pure functions; any thread.
#include <string>
#include <utility>
#include <vector>

namespace vxr {

// `n` bytes from the operating system's secure generator; empty when it fails.
std::string secure_random_bytes(std::size_t n);
// Base64url (RFC 4648 section 5) without "=" padding.
std::string base64url(const std::string& bytes);
// The S256 code challenge of a verifier: base64url(SHA-256(verifier)).
std::string pkce_challenge(const std::string& verifier);
std::string make_code_verifier();  // 48 random bytes -> 64 characters
std::string make_state();          // 16 random bytes -> 22 characters

// key=value pairs in the given order, joined by "&", keys and values percent-encoded.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
// Ampersand, angle brackets and quotes as HTML entities.
std::string html_escape(const std::string& text);
// Equal texts, compared in time that does not depend on where they differ.
bool constant_time_equal(const std::string& a, const std::string& b);

}  // namespace vxr

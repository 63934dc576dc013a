/*
 * Converts between OSC datagrams and typed values. Encoding appends big-endian words and
 * zero-padded strings to a byte vector, and a bundle wraps finished messages behind size prefixes.
 * Decoding recurses through Decoder: a bundle is split into its elements, and a message is parsed
 * completely before the callback sees it, so no half-read message gets out. Refusals are counted,
 * and only the first reason is kept.
 */
#include "net/osc/osc_codec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <string_view>

namespace vxr {
namespace {

// Bundles cannot nest deeper than a datagram has room for (20 bytes a level); this bounds the
// recursion for callers that pass larger buffers.
constexpr int MAX_DEPTH = 512;

// Shifting writes the high byte first whatever the host's byte order.
void put_u32(OscBytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_string(OscBytes& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
    // A length already divisible by four gets four more zeros, since the terminator needs room:
    // "/abc" takes 8 bytes, "/a" takes 4.
    std::size_t pad = 4 - (s.size() % 4);  // 1..4 zero bytes
    out.insert(out.end(), pad, 0);
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Replaces every byte that does not start or continue a valid UTF-8 sequence with U+FFFD.
std::string utf8_clean(const std::uint8_t* p, std::size_t n) {
    std::size_t ascii = 0;
    while (ascii < n && p[ascii] < 0x80) ++ascii;
    if (ascii == n) return std::string(reinterpret_cast<const char*>(p), n);  // the usual case
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t c = p[i];
        // The lead byte's top bits give the length: 110 means 2, 1110 means 3, 11110 means 4. A
        // continuation byte with no lead gets 0 and is replaced.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // The mask keeps the lead byte's payload bits. For C3 A9, len is 2 and the mask 0x1F,
            // leaving 3; adding the low six bits of A9 (0x29) gives 0xE9.
            std::uint32_t cp = c & (0xFF >> (len + 1));
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            // Smallest code point allowed per length, which rejects overlong forms: C0 AF would
            // decode to 0x2F, below 0x80. Surrogates and values past 0x10FFFF are rejected as
            // well.
            static const std::uint32_t min_cp[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= min_cp[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            // Only one byte is skipped, so a valid character right after a broken lead byte
            // survives: E2 41 becomes U+FFFD and "A".
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Reads an OSC string at *pos; false when no 0 byte comes before `end`. The cursor moves past the
// padding, never past the end.
bool read_string(const std::uint8_t* d, std::size_t end, std::size_t* pos, std::string* out) {
    // Needs *pos <= end. With nothing left the search covers zero bytes and fails.
    const void* z = std::memchr(d + *pos, 0, end - *pos);
    if (!z) return false;
    std::size_t zi = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - d);
    *out = utf8_clean(d + *pos, zi - *pos);
    // Rounds the index after the terminator up to a multiple of four: a terminator at 2 gives 4,
    // one at 4 gives 8. The clamp accepts a last string with its padding cut short, and keeps
    // later `n - pos` subtractions from wrapping.
    std::size_t next = (zi + 1 + 3) & ~std::size_t(3);
    *pos = next < end ? next : end;
    return true;
}

// Each refusal uses the comma operator to set the reason and then return false. `m` may be partly
// filled by then, so the caller must discard it.
bool decode_message(const std::uint8_t* d, std::size_t n, OscMessage* m, std::string* reason) {
    std::size_t pos = 0;
    if (!read_string(d, n, &pos, &m->address)) return *reason = "address has no terminator", false;
    if (m->address.empty() || m->address[0] != '/') return *reason = "address does not begin with '/'", false;
    if (pos >= n) return true;
    // The tags are read in place: they are letters, never text to keep.
    const void* tz = std::memchr(d + pos, 0, n - pos);
    if (!tz) return *reason = "type tags have no terminator", false;
    std::size_t tz_at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(tz) - d);
    std::string_view tags(reinterpret_cast<const char*>(d + pos), tz_at - pos);
    pos = std::min(n, (tz_at + 1 + 3) & ~std::size_t(3));
    if (tags.empty() || tags[0] != ',') return *reason = "type tags do not begin with ','", false;
    m->args.reserve(tags.size() - 1);
    for (std::size_t t = 1; t < tags.size(); ++t) {
        char tag = tags[t];
        if (tag == 'i' || tag == 'f') {
            if (n - pos < 4) return *reason = std::string("truncated '") + tag + "' argument", false;
            std::uint32_t bits = get_u32(d + pos);
            pos += 4;
            if (tag == 'i') {
                m->args.emplace_back(static_cast<std::int32_t>(bits));
            } else {
                float f = std::bit_cast<float>(bits);
                if (!std::isfinite(f)) return *reason = "float argument is not finite", false;
                m->args.emplace_back(static_cast<double>(f));
            }
        } else if (tag == 's') {
            std::string s;
            if (!read_string(d, n, &pos, &s)) return *reason = "string argument has no terminator", false;
            m->args.emplace_back(std::move(s));
        } else {
            char buf[48];
            unsigned char u = static_cast<unsigned char>(tag);
            if (u >= 0x20 && u < 0x7f)
                std::snprintf(buf, sizeof buf, "unsupported type tag '%c'", tag);
            else
                std::snprintf(buf, sizeof buf, "unsupported type tag 0x%02x", u);
            // The size of an unknown argument is not known, so the arguments after it cannot be
            // located and the message is given up.
            return *reason = buf, false;
        }
    }
    return true;
}

// State of one osc_decode call. `emit` is held by reference and must outlive it; `stopped` ends
// the loops of all open bundle levels.
struct Decoder {
    const std::function<bool(OscMessage&&)>& emit;
    OscDecodeReport report;
    bool stopped = false;

    void refuse(std::string why) {
        if (report.refused++ == 0) report.reason = std::move(why);
    }

    void element(const std::uint8_t* d, std::size_t n, int depth) {
        if (stopped) return;
        if (n >= 8 && std::memcmp(d, "#bundle", 7) == 0) {
            if (depth >= MAX_DEPTH) return refuse("bundles nested too deep");
            if (n < 16) return refuse("bundle shorter than its time tag");
            // Elements start after the 8-byte "#bundle" string and the 8-byte time tag. A bundle
            // of exactly 16 bytes is therefore valid and empty.
            std::size_t pos = 16;
            while (!stopped && n > pos && n - pos >= 4) {
                std::int32_t count = static_cast<std::int32_t>(get_u32(d + pos));
                pos += 4;
                // The sign is tested first because -1 cast to size_t would be huge. Past a bad
                // count the next element cannot be found, so this bundle ends, while an enclosing
                // one goes on by its own count.
                if (count < 0 || static_cast<std::size_t>(count) > n - pos)
                    return refuse("bundle element size " + std::to_string(count) + " out of range");
                element(d + pos, static_cast<std::size_t>(count), depth + 1);
                pos += static_cast<std::size_t>(count);
            }
            return;
        }
        OscMessage m;
        std::string why;
        // A refused message does not stop its neighbours, as the enclosing loop advances by the
        // element's size regardless. A zero-size element ends up here too, refused for its missing
        // address terminator.
        if (!decode_message(d, n, &m, &why)) return refuse(std::move(why));
        ++report.emitted;
        if (!emit(std::move(m))) stopped = true;
    }
};

}  // namespace

OscBytes osc_encode_message(std::string_view address, const std::vector<OscValue>& args) {
    OscBytes out;
    put_string(out, address);
    // All tags precede all argument data, hence two passes over `args`, which must agree on the
    // type of each value. With no arguments the tag string is still written, as "," and three
    // zeros.
    std::string tags = ",";
    for (const auto& a : args) {
        if (std::holds_alternative<double>(a)) tags += 'f';
        else if (std::holds_alternative<std::string>(a)) tags += 's';
        else tags += 'i';
    }
    put_string(out, tags);
    for (const auto& a : args) {
        if (const double* r = std::get_if<double>(&a)) {
            put_u32(out, std::bit_cast<std::uint32_t>(static_cast<float>(*r)));
        } else if (const std::int64_t* i = std::get_if<std::int64_t>(&a)) {
            // Keeps the low 32 bits: -1 becomes FF FF FF FF, and 4294967297 becomes 1.
            put_u32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(*i)));
        } else if (const bool* b = std::get_if<bool>(&a)) {
            put_u32(out, *b ? 1u : 0u);
        } else {
            put_string(out, std::get<std::string>(a));
        }
    }
    return out;
}

OscBytes osc_encode_bundle(const std::vector<OscBytes>& msgs) {
    OscBytes out;
    put_string(out, "#bundle");
    put_u32(out, 0);
    put_u32(out, 1);
    for (const auto& m : msgs) {
        // The prefix counts the element's bytes without its own four.
        put_u32(out, static_cast<std::uint32_t>(m.size()));
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

OscDecodeReport osc_decode(const std::uint8_t* data, std::size_t size,
                           const std::function<bool(OscMessage&&)>& emit) {
    Decoder dec{emit, {}};
    if (size == 0 || !data) {
        dec.refuse("empty datagram");
        return dec.report;
    }
    dec.element(data, size, 0);
    return dec.report;
}

std::string osc_format_message(const OscMessage& m) {
    std::string line = m.address + " ,";
    for (const auto& a : m.args) line += std::holds_alternative<std::int32_t>(a) ? 'i' : std::holds_alternative<double>(a) ? 'f' : 's';
    for (const auto& a : m.args) {
        line += ' ';
        if (const std::int32_t* i = std::get_if<std::int32_t>(&a)) {
            line += std::to_string(*i);
        } else if (const double* r = std::get_if<double>(&a)) {
            char buf[32];
            // Narrowing back to float gives the shortest text that reads back as the same float:
            // 0.1 instead of 0.10000000149011612. to_chars writes no terminator, so the end comes
            // from res.ptr.
            auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(*r));
            line.append(buf, res.ptr);
        } else {
            line += '"';
            // Must be unsigned: as negative chars, UTF-8 bytes from 0x80 up would pass the `<
            // 0x20` test and be escaped.
            for (unsigned char c : std::get<std::string>(a)) {
                if (c == '"' || c == '\\') {
                    line += '\\';
                    line += static_cast<char>(c);
                } else if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    line += buf;
                } else {
                    line += static_cast<char>(c);
                }
            }
            line += '"';
        }
    }
    return line;
}

}  // namespace vxr

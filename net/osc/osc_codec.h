#pragma once
// OSC 1.0 codec: messages with int32 ("i"), float32 ("f") and string ("s") arguments, and bundles
// nested to any depth. Pure functions, any thread.
//
//   auto bytes = osc_encode_message("/a", {1.5});          // 2F 61 00 00 2C 66 00 00 3F C0 00 00
//   osc_decode(bytes.data(), bytes.size(), [](OscMessage&& m) { ...; return true; });
//
// Decoding refuses, whole, any message with another type tag, a truncated argument, an unterminated
// string, an address not beginning "/" or a float that is not finite; a bad element count ends only its
// own bundle. Invalid UTF-8 in text is replaced by U+FFFD. The time tag of a bundle is ignored.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vxr {

// One received argument: "i" signed 32-bit, "f" single precision widened, "s" text.
using OscArg = std::variant<std::int32_t, double, std::string>;

struct OscMessage {
    std::string address;        // always begins "/"
    std::vector<OscArg> args;   // in tag order; empty when the message had no type-tag string
};

// One value to send: real -> "f", integer -> "i" (low 32 bits), boolean -> "i" 0/1, text -> "s".
using OscValue = std::variant<double, std::int64_t, bool, std::string>;

// Address -> value, in the order the provider inserted the addresses.
using OscSnapshot = std::vector<std::pair<std::string, OscValue>>;

using OscBytes = std::vector<std::uint8_t>;

OscBytes osc_encode_message(std::string_view address, const std::vector<OscValue>& args);
// A bundle with time tag 1 (immediately) around already encoded messages.
OscBytes osc_encode_bundle(const std::vector<OscBytes>& msgs);

struct OscDecodeReport {
    int emitted = 0;     // messages handed to the callback
    int refused = 0;     // messages or bundle tails refused
    std::string reason;  // why the first refusal happened
};

// Decodes one datagram. `emit` gets every complete message in datagram order; returning false stops
// decoding (the receiver does so when it is torn down from inside a handler).
OscDecodeReport osc_decode(const std::uint8_t* data, std::size_t size,
                           const std::function<bool(OscMessage&&)>& emit);

// The one line a dump tool prints for a message: `address ,types arg arg ...` with texts quoted.
std::string osc_format_message(const OscMessage& m);

}  // namespace vxr

#pragma once
// JSON through nlohmann-json, wrapped so that neither parsing nor dumping ever throws:
// outside text (link messages, native answers, HTTP bodies) that is not JSON yields nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vxr {

using Json = nlohmann::json;

// The parsed value, or nothing when `text` is not one complete JSON document.
inline std::optional<Json> json_parse(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Compact text; invalid UTF-8 in strings is replaced rather than thrown on.
inline std::string json_dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vxr

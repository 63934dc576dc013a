/*
 * Cuts the target out from between the request line's first two spaces and walks its query piece
 * by piece, giving an empty map when the space or the "?" is missing.
 */
#include "net/drive/redirect_query.h"

#include "net/http/http_client.h"

namespace vxr {

std::map<std::string, std::string> redirect_query_params(const std::string& line) {
    std::map<std::string, std::string> params;
    auto sp = line.find(' ');
    if (sp == std::string::npos) return params;
    std::string target = line.substr(sp + 1);
    target = target.substr(0, target.find(' '));
    auto q = target.find('?');
    if (q == std::string::npos) return params;
    const std::string query = target.substr(q + 1);
    std::size_t at = 0;
    // After a trailing "&" the position equals the size; that last, empty piece has no "=" and is
    // skipped.
    while (at <= query.size()) {
        std::size_t amp = query.find('&', at);
        std::string piece = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        if (auto eq = piece.find('='); eq != std::string::npos) {
            // Decoding comes after the cuts, so a "%26" or "%3D" inside a value cannot split it.
            params[piece.substr(0, eq)] = percent_decode(piece.substr(eq + 1));
        }
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return params;
}

}  // namespace vxr

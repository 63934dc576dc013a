#pragma once
// The query of the browser's request line on the sign-in's loopback listener, as name -> value: the
// target's text after "?", cut at "&", each piece at its first "=", the value percent-decoded; a piece
// without "=" is skipped and a later name wins. Pure, any thread.
//
//   auto p = redirect_query_params("GET /?code=abc&state=xyz HTTP/1.1");   // p["code"] == "abc"
#include <map>
#include <string>

namespace vxr {

std::map<std::string, std::string> redirect_query_params(const std::string& request_line);

}  // namespace vxr

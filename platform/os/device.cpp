/*
 * Picks a readable name for the machine by trying sources in order: the first line of the product
 * name file, then the host name, then a fixed word. An unreadable file counts as an empty line, so
 * no failure reaches the caller.
 */
#include "platform/os/device.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace vxr {

namespace {

std::string trim(std::string s) {
    // Control characters are cut like blanks. The unsigned parameter matters, as isspace is
    // undefined for negative char values.
    auto not_space = [](unsigned char c) { return !std::isspace(c) && c >= 0x20; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

bool is_placeholder(const std::string& name) {
    std::string l;
    for (unsigned char c : name) l += static_cast<char>(std::tolower(c));
    // Compared with the whole lower-cased name: "OEM" matches, "OEM Board" does not.
    static const char* const placeholders[] = {"to be filled by o.e.m.", "system product name", "default string",
                                               "not applicable", "not specified", "none", "o.e.m.", "oem"};
    for (const char* p : placeholders)
        if (l == p) return true;
    return false;
}

}  // namespace

std::string system_host_name() {
    // gethostname may leave a cut name unterminated; the zeroed last byte, kept out of the size
    // passed, ends the string anyway.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "";
    return buf;
}

std::string device_model_name(const std::filesystem::path& product_name_file,
                              const std::function<std::string()>& host_name) {
    std::ifstream in(product_name_file);
    std::string line;
    std::getline(in, line);
    line = trim(line);
    if (!line.empty() && !is_placeholder(line)) return line;
    // An empty function object is allowed and counts as no host name.
    std::string host = host_name ? trim(host_name()) : "";
    return host.empty() ? "linux" : host;
}

}  // namespace vxr

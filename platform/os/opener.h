#pragma once
// Opening a web page in the system browser, or a file in the program the desktop picks for it.
// Does: hands the address to xdg-open as one argument through posix_spawn (no shell ever sees it); only
// http and https addresses, refused otherwise with a log line; files only when they exist, passed as an
// absolute path so a name can never read as an option. Does not: wait for the browser, or report whether
// the page loaded. The spawner is injected so tests see the argument list without starting anything.
// Main thread.
//
//   Opener opener;                                  // the real xdg-open
//   opener.open_url("https://example.org/clips");   // false (and logged) when refused or not started
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vxr {

// Starts argv[0] (looked up on PATH) with the arguments; true when it started. Never through a shell.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
Spawner posix_spawner();

// True for an address whose scheme is http or https (any case) with a host, and no space or control character.
bool is_web_url(const std::string& url);

class Opener {
public:
    Opener();  // posix_spawner()
    explicit Opener(Spawner spawner) : _spawn(std::move(spawner)) {}

    bool open_url(const std::string& url);
    bool open_file(const std::filesystem::path& path);

private:
    Spawner _spawn;
};

}  // namespace vxr

#pragma once
// Opening a web page in the system browser, or a file in the program the desktop picks for it.
// Does: hands the address to xdg-open as one argument through posix_spawn (no shell ever sees it); only
// http and https addresses, refused otherwise with a log line; files only when they exist, passed as an
// absolute path so a name can never read as an option. xdg-open's outcome is watched on a thread of the
// spawner's own (xdg-open may run as long as the browser it starts) and handed to an optional completion
// on the main queue, only while its owner lives: ok when xdg-open exited 0, or still runs after
// RUNNING_OK_SEC (it found a program and waits for it); not ok when it exited otherwise (no program for
// the address). Does not: report whether the page loaded. The spawner is injected so tests see the
// argument list and choose the outcome without starting anything. Main thread; the watcher thread is
// joined when the spawner goes, without waiting for the programs it started.
//
//   Opener opener(queue);                           // the real xdg-open
//   opener.open_url("https://example.org/clips");   // false (and logged) when refused or not started
//   opener.open_url(url, [this](bool ok) { if (!ok) say("NO BROWSER"); }, _alive.token());
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/main_queue.h"

namespace vxr {

// Starts argv[0] (looked up on PATH) with the arguments; true when it started. Never through a shell.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;
Spawner posix_spawner();

// A spawner that also reports the program's outcome, once, from any thread (never when it did not start).
using OutcomeReport = std::function<void(bool ok)>;
using WatchedSpawner = std::function<bool(const std::vector<std::string>& argv, OutcomeReport outcome)>;
// posix_spawn, and a watcher thread (started at the first spawn, joined when the last copy goes).
WatchedSpawner watched_posix_spawner();

// True for an address whose scheme is http or https (any case) with a host, and no space or control character.
bool is_web_url(const std::string& url);

class Opener {
public:
    static constexpr double RUNNING_OK_SEC = 3.0;  // xdg-open still running this long has found a program

    using Done = std::function<void(bool ok)>;

    explicit Opener(MainQueue& queue);  // watched_posix_spawner()
    Opener(MainQueue& queue, WatchedSpawner spawner) : _queue(queue), _spawn(std::move(spawner)) {}

    // False (logged) when refused or not started; then `done` never runs. Otherwise `done`, when given,
    // runs later on the main queue with the outcome, unless `owner` has expired by then (an empty owner
    // counts as expired: a completion always names what it calls back into).
    bool open_url(const std::string& url, Done done = {}, std::weak_ptr<void> owner = {});
    bool open_file(const std::filesystem::path& path, Done done = {}, std::weak_ptr<void> owner = {});

private:
    bool _start(std::vector<std::string> argv, Done done, std::weak_ptr<void> owner);

    MainQueue& _queue;
    WatchedSpawner _spawn;
};

}  // namespace vxr

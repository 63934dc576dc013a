#pragma once
// Console logging in the system's one form: "[tag] message", one line per event.
// Does: printf-style formatting, a warn-once set, and a sink that tests can swap in to read lines.
// Does not: levels, files, rotation. Callable from any thread (the sink is guarded by a lock).
#include <functional>
#include <memory>
#include <string>

namespace vxr {

// Writes "[tag] message". The tag is the module word ("storage", "link") or a class name ("ClipEngine").
void log_line(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// As log_line, but only the first time `key` is seen in this process (a missing native feature, say).
void log_warn_once(const std::string& key, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Replaces where lines go (stderr by default); returns the previous sink. Tests capture with this.
using LogSink = std::function<void(const std::string& line)>;
LogSink set_log_sink(LogSink sink);

// Captures every line logged while it lives; restores the previous sink when it goes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const;            // all lines, each ending in '\n'
    bool contains(const std::string& needle) const;
    void clear();

private:
    LogSink _previous;
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace vxr

#include "platform/os/log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

namespace vxr {
namespace {

std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}

LogSink& current_sink() {
    static LogSink sink = [](const std::string& line) { std::fputs(line.c_str(), stderr); };
    return sink;
}

std::string format_line(const char* tag, const char* fmt, va_list args) {
    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    std::string body;
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
        body.assign(buf, static_cast<size_t>(n));
    } else if (n >= 0) {
        body.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(body.data(), body.size(), fmt, args);
        body.resize(static_cast<size_t>(n));
    }
    // One event is one line: a newline inside a message must not forge a second entry.
    for (char& c : body) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return std::string("[") + tag + "] " + body + "\n";
}

void emit(const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mutex());
    if (current_sink()) current_sink()(line);
}

}  // namespace

void log_line(const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = format_line(tag, fmt, args);
    va_end(args);
    emit(line);
}

void log_warn_once(const std::string& key, const char* tag, const char* fmt, ...) {
    static std::mutex seen_mutex;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> lock(seen_mutex);
        if (!seen.insert(key).second) return;
    }
    va_list args;
    va_start(args, fmt);
    std::string line = format_line(tag, fmt, args);
    va_end(args);
    emit(line);
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard<std::mutex> lock(log_mutex());
    LogSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

struct LogCapture::State {
    mutable std::mutex m;
    std::string text;
};

LogCapture::LogCapture() : _state(std::make_unique<State>()) {
    State* s = _state.get();
    _previous = set_log_sink([s](const std::string& line) {
        std::lock_guard<std::mutex> lock(s->m);
        s->text += line;
    });
}

LogCapture::~LogCapture() {
    set_log_sink(std::move(_previous));
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(_state->m);
    return _state->text;
}

bool LogCapture::contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(_state->m);
    _state->text.clear();
}

}  // namespace vxr

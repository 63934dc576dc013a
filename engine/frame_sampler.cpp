/*
 * Records frame times during one run and writes them as CSV lines, with '#' lines for everything
 * else. start() opens the log and writes its head, frame() measures the gap since the previous
 * call, and finish() sorts the kept times into a summary and closes the file. The run name and the
 * done flag together form the state: frame(), note() and finish() do nothing before a start or
 * after a finish. All log content passes through _line(), so console and file carry the same text.
 */
#include "engine/frame_sampler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstring>

#include "platform/os/log.h"

namespace vxr {

namespace fs = std::filesystem;

namespace {

// With prefix, seconds and extension the file name stays within 92 bytes, below the 255 usual on
// Linux.
constexpr size_t MAX_NAME = 64;

// Text for one line of the log: control characters (line breaks among them) become spaces.
std::string one_line(std::string s) {
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // turn into spaces.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return s;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    // Formats twice, first to measure and then to fill. The first pass consumes its argument list,
    // hence the copy. The final terminator lands on the string's own null, so size + 1 is within
    // bounds.
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

}  // namespace

std::string sanitise_run_name(const std::string& name) {
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores; "stage a/1" becomes
    // "stage_a_1".
    for (unsigned char c : name) {
        if (out.size() >= MAX_NAME) break;
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += safe ? static_cast<char>(c) : '_';
    }
    return out;
}

// The clock is held by reference and must outlive the sampler.
FrameSampler::FrameSampler(fs::path data_dir, const Clock& clock, std::function<std::int64_t()> unix_time)
    : _data_dir(std::move(data_dir)), _clock(clock), _unix_time(std::move(unix_time)) {}

FrameSampler::~FrameSampler() {
    if (!_run.empty() && !_done) finish();
}

void FrameSampler::start(const std::string& run_name, double secs, const SoakRunContext& context) {
    if (!_run.empty() || _done || run_name.empty()) return;
    _run = run_name;
    // NaN and infinity both give the minimum length, so a run always has a finite end.
    _run_secs = std::isfinite(secs) ? std::max(secs, MIN_RUN_SEC) : MIN_RUN_SEC;
    const std::int64_t started = _unix_time ? _unix_time() : 0;

    const fs::path path = _data_dir / ("s4_" + sanitise_run_name(run_name) + "_" + std::to_string(started) + ".csv");
    // Created new: an existing file (another run in the same second, or a planted link) is left alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        _file = ::fdopen(fd, "w");
        // A failed fdopen leaves the descriptor open, so it has to be closed here.
        if (!_file) ::close(fd);
    }
    std::error_code ec;
    if (_file) {
        _path = fs::absolute(path, ec);
        if (ec) _path = path;
    } else {
        log_line("s4", "cannot create %s: %s; logging to the console only", path.c_str(), std::strerror(errno));
    }

    char date[32] = "?";
    const std::time_t t = static_cast<std::time_t>(started);
    std::tm local{};
    if (localtime_r(&t, &local)) std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    _line(format("# s4 run=%s secs=%.0f started=%s file=%s", one_line(_run).c_str(), _run_secs, date,
                 _path.empty() ? path.c_str() : _path.c_str()));
    for (const auto& [key, value] : context)
        _line(format("# ctx %s=%s", one_line(key).c_str(), one_line(value).c_str()));
    // The column order must match the format in _window_line().
    _line("t,fps,win_min_ms,win_max_ms,hitches");
}

void FrameSampler::frame() {
    if (_run.empty() || _done) return;
    const std::int64_t now = _clock.now_usec();
    // The first call only sets the reference time, so N calls give N - 1 frame times.
    if (_prev_usec < 0) {
        _prev_usec = now;
        return;
    }
    // A clock that steps back counts as 0 ms, which keeps the run time from shrinking.
    const double dt = static_cast<double>(std::max<std::int64_t>(0, now - _prev_usec)) / 1000.0;
    _prev_usec = now;
    _t += dt / 1000.0;
    if (_t >= WARMUP_SEC) _kept_ms.push_back(static_cast<float>(dt));

    // The first frame of a window sets both extremes, which is why _window_line() need not reset
    // them.
    if (_win_frames == 0) {
        _win_min_ms = dt;
        _win_max_ms = dt;
    } else {
        _win_min_ms = std::min(_win_min_ms, dt);
        _win_max_ms = std::max(_win_max_ms, dt);
    }
    ++_win_frames;
    if (dt > HITCH_MS) ++_win_hitches;
    _win_sec += dt / 1000.0;
    if (_win_sec >= WINDOW_SEC) _window_line();
    // Comes after the window check, so a window completed by the last frame is written before the
    // summary.
    if (_t >= _run_secs) finish();
}

void FrameSampler::_window_line() {
    // Divides by the window's real length: 17 frames of 30 ms fill 0.51 s and give 33.3 fps. The
    // caller ensures at least 0.5 s, so the divisor is never zero.
    _line(format("%.1f,%.1f,%.1f,%.1f,%d", _t, _win_frames / _win_sec, _win_min_ms, _win_max_ms, _win_hitches));
    _win_sec = 0.0;
    _win_frames = 0;
    _win_hitches = 0;
    ++_lines;
    if (_file && _lines % FLUSH_EVERY == 0) std::fflush(_file);
}

void FrameSampler::note(const std::string& text) {
    if (_run.empty() || _done) return;
    ++_notes;
    _line(format("# note t=%.1f %s", _t, one_line(text).c_str()));
}

void FrameSampler::finish() {
    if (_run.empty() || _done) return;
    // Set before the summary is written; _line() does not test it, so the lines below still go
    // out.
    _done = true;
    std::vector<float> sorted = _kept_ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    _line(format("# summary run=%s frames=%d (first %.0f s excluded) notes=%d", one_line(_run).c_str(),
                 static_cast<int>(n), WARMUP_SEC, _notes));
    if (n > 0) {
        const std::pair<const char*, double> percentiles[] = {{"50.0", 50.0}, {"90.0", 90.0}, {"95.0", 95.0},
                                                              {"99.0", 99.0}, {"99.9", 99.9}};
        for (const auto& [label, p] : percentiles) {
            // A zero-based index into the sorted times: with 200 frames, p95 takes index 190, the
            // 191st shortest. The cap keeps the index inside the array.
            const size_t i = std::min(static_cast<size_t>(std::floor(static_cast<double>(n) * p / 100.0)), n - 1);
            _line(format("# p%s_ms=%.2f", label, sorted[i]));
        }
        _line(format("# max_ms=%.2f", sorted.back()));
        int hitches = 0;
        // The mean rate is frames over total time, so frames of 10 and 30 ms give 50 fps, not the
        // 66.7 of averaged rates.
        double sum = 0.0;
        for (float v : sorted) {
            if (v > HITCH_MS) ++hitches;
            sum += v;
        }
        _line(format("# hitches_gt_%dms=%d (%.3f%%)", static_cast<int>(HITCH_MS), hitches, 100.0 * hitches / n));
        // Frames that all took no measurable time have no finite rate.
        _line(format("# mean_fps=%.2f", sum > 0.0 ? 1000.0 * n / sum : 0.0));
    }
    _line("# done");
    if (_file) {
        std::fclose(_file);
        _file = nullptr;
    }
}

void FrameSampler::_line(const std::string& text) {
    // The text goes in as an argument, so a percent sign in a name or in the hitch line is not
    // read as a format.
    log_line("s4", "%s", text.c_str());
    if (_file) {
        std::fputs(text.c_str(), _file);
        std::fputc('\n', _file);
    }
}

}  // namespace vxr

/*
 * Plays a recorded session back against the injected clock. start() parses the whole recording
 * into records in time order and posts the outcome; nothing runs on a timer afterwards, so
 * playback moves only when getFrame, getFrameStr or getCrowdRaw is called. Those call _advance(),
 * which consumes the records that have come due, moves the current frame and crowd indexes and
 * posts the events. Start and event reports carry the generation they were posted under and are
 * dropped once a later start or stop has bumped it.
 */
#include "native/answer_fields.h"
#include "native/tracking_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/log.h"

namespace vxr {

namespace {

// A recorded value as the component would have answered it; text that is no number reads 0.
float value(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return 0.0f;
    // A double beyond float's range must not reach the cast, whose result would be undefined:
    // "1e39" becomes INFINITY here.
    if (std::isfinite(v) && std::fabs(v) > 3.4e38) return v > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(v);
}

// With no slash and neither dot name, the joined path stays an entry directly in the folder; an
// embedded NUL would cut the path short in the system call.
bool plain_name(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

}  // namespace

ReplayTracking::ReplayTracking(MainQueue& queue, const Clock& clock, std::filesystem::path data_dir,
                               std::string file_name)
    : _queue(queue), _clock(clock), _dir(std::move(data_dir)), _name(std::move(file_name)) {}

std::string ReplayTracking::start(const std::string& mode, const std::string& /*lens*/) {
    // A second start keeps the playback position and posts no second report.
    if (_running) return "ok";
    std::string reason;
    // A failed load still answers "ok"; the caller learns of it through tracking_failed, and
    // _running stays false.
    const bool ok = _load(reason);
    _running = ok;
    // Read after the load, so that parsing time does not make records due.
    _start_ms = _clock.now_msec();
    _next = 0;
    _frame = _crowd = -1;
    _crowd_max = 0;
    const std::uint64_t gen = ++_gen;
    _queue.post(_alive.token(), [this, ok, mode, reason, gen] {
        // A stop before this report was delivered cancels the start.
        if (gen != _gen) return;
        if (ok) tracking_started.emit(mode);
        else tracking_failed.emit(reason);
    });
    return "ok";
}

// Records and indexes stay, so the getters go on answering the last values until the next start.
// The stopped report has no generation check and arrives even if a start follows at once.
void ReplayTracking::stop() {
    _running = false;
    ++_gen;
    _queue.post(_alive.token(), [this] { tracking_stopped.emit(); });
}

bool ReplayTracking::_load(std::string& reason) {
    _records.clear();
    _skipped = 0;
    if (!plain_name(_name)) {
        log_line("track", "replay: refused file name '%s'", _name.c_str());
        reason = "replay file missing";
        return false;
    }
    const std::filesystem::path path = _dir / _name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        log_line("track", "replay: %s not found", path.c_str());
        reason = "replay file missing";
        return false;
    }
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec || bytes > REPLAY_MAX_BYTES) {
        log_line("track", "replay: %s too large (%ju bytes)", path.c_str(), static_cast<std::uintmax_t>(bytes));
        reason = "replay file too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "replay file missing";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so a file with CRLF endings leaves this behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto f = split_fields(line);
        char* end = nullptr;
        const double t = f.size() >= 3 ? std::strtod(f[0].c_str(), &end) : NAN;
        // The field count is tested first because f[0] may not exist. The 1e12 limit keeps the
        // cast to an integer in range.
        if (f.size() < 3 || end == f[0].c_str() || !std::isfinite(t) || t < 0.0 || t > 1e12 ||
            f.size() > REPLAY_MAX_FIELDS) {
            ++_skipped;
            continue;
        }
        Record r;
        r.t_ms = static_cast<std::int64_t>(t);
        if (f[1] == "F" || f[1] == "C") {
            r.kind = f[1] == "F" ? Kind::FRAME : Kind::CROWD;
            for (size_t i = 2; i < f.size(); ++i) r.values.push_back(value(f[i]));
            // Everything after the second bar, digits untouched: "120|F|1|0.5" keeps "1|0.5".
            r.text = line.substr(line.find('|', line.find('|') + 1) + 1);
        } else if (f[1] == "E" && (f[2] == "subject_acquired" || f[2] == "subject_lost")) {
            r.kind = Kind::EVENT;
            r.text = f[2];
        } else {
            ++_skipped;
            continue;
        }
        _records.push_back(std::move(r));
    }
    // Stable, so records with equal stamps keep their file order and the later line wins.
    std::stable_sort(_records.begin(), _records.end(),
                     [](const Record& a, const Record& b) { return a.t_ms < b.t_ms; });
    if (_skipped > 0) log_line("track", "replay: %d line(s) of %s are no records, skipped", _skipped, _name.c_str());
    return true;
}

void ReplayTracking::_advance() {
    if (!_running) return;
    const std::int64_t elapsed = _clock.now_msec() - _start_ms;
    // One call may consume many records after a pause: the last F and C win, but every C still
    // counts towards the maximum and every E is posted.
    while (_next < _records.size() && _records[_next].t_ms <= elapsed) {
        const Record& r = _records[_next];
        const int idx = static_cast<int>(_next);
        ++_next;
        if (r.kind == Kind::FRAME) {
            _frame = idx;
        } else if (r.kind == Kind::CROWD) {
            _crowd = idx;
            // _crowd must be set first, as getCrowdCount reads it. atoi stops at the first bar, so
            // "3|5|0.810" gives 3.
            const auto count = getCrowdCount();
            if (count) _crowd_max = std::max(_crowd_max, std::atoi(count->c_str()));
        } else {
            const bool acquired = r.text == "subject_acquired";
            const std::uint64_t gen = _gen;
            _queue.post(_alive.token(), [this, acquired, gen] {
                if (gen != _gen) return;
                if (acquired) subject_acquired.emit();
                else subject_lost.emit();
            });
        }
    }
}

NativeAnswer ReplayTracking::getFrame() {
    _advance();
    if (_frame < 0) return std::vector<float>{};
    return _records[static_cast<size_t>(_frame)].values;
}

std::optional<std::string> ReplayTracking::getFrameStr() {
    _advance();
    if (_frame < 0) return std::string();
    return _records[static_cast<size_t>(_frame)].text;
}

NativeAnswer ReplayTracking::getCrowdRaw() {
    _advance();
    if (_crowd < 0) return {};
    return _records[static_cast<size_t>(_crowd)].values;
}

// Answers "people|maximum so far|mean confidence". It must not call _advance(), which calls it
// from inside its loop.
std::optional<std::string> ReplayTracking::getCrowdCount() {
    if (_crowd < 0) return std::nullopt;
    const auto& v = _records[static_cast<size_t>(_crowd)].values;
    if (v.empty()) return std::nullopt;
    // One count, then four values per person; an incomplete last group is ignored, so 14 values
    // hold 3 people.
    const size_t whole = (v.size() - 1) / 4;
    // The recorded count is limited to the groups present: a count of 5 with 9 values gives 2.
    // NaN, infinite or negative counts give 0, and the 1e9 cap keeps the cast in range.
    const size_t n = std::isfinite(v[0]) && v[0] > 0 ? std::min<size_t>(static_cast<size_t>(std::min(v[0], 1e9f)), whole) : 0;
    double conf = 0.0;
    int counted = 0;
    for (size_t i = 0; i < n; ++i) {
        const float c = v[1 + 4 * i + 3];
        // A person without a finite confidence stays in n but is left out of the mean.
        if (std::isfinite(c)) {
            conf += c;
            ++counted;
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu|%d|%.3f", n, std::max(_crowd_max, static_cast<int>(n)),
                  counted ? conf / counted : 0.0);
    return std::string(buf);
}

}  // namespace vxr

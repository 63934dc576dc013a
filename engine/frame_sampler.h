#pragma once
// FrameSampler: a timed frame-time recorder for a soak run. Fed once a frame, it writes the frame-time log
// "s4_<run>_<unix seconds>.csv" in the data folder: head lines, the run's context, one CSV line per
// 0.5 s window (frame rate, shortest and longest frame, hitches over 20 ms), notes where they fell, and
// a summary of the frames after the first 5 s (percentiles, max, hitches, mean frame rate). Every line is
// echoed to the console as "[s4] ...". A run lasts at least 6 s and ends itself at its length.
// The run name comes from a hand-edited setting: in the file name it keeps only letters, digits, '-' and
// '_' (anything else becomes '_'), so the log always lands in the data folder; in the lines, control
// characters become spaces, so no text can forge a line. The log is created new (never over an existing
// file, never through a symbolic link) and flushed every 20 window lines; when it cannot be created the
// lines still reach the console.
// Does not: choose when a run starts (the controller's soak timer does). Main thread only.
//
//   FrameSampler s4(data_folder, clock);
//   s4.start("stage-a", 600.0, {{"device", probe.model_name()}, {"effect", "Glitch"}});
//   s4.frame();                 // every frame
//   s4.note("peer slot LOST");  // when something worth a mark happens
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/clock.h"

namespace vxr {

// The run's context: named values, written in this order.
using SoakRunContext = std::vector<std::pair<std::string, std::string>>;

// The run name as it may stand in a file name (see above); at most 64 characters.
std::string sanitise_run_name(const std::string& name);

class FrameSampler {
public:
    static constexpr double WINDOW_SEC = 0.5;
    static constexpr double WARMUP_SEC = 5.0;
    static constexpr double HITCH_MS = 20.0;
    static constexpr int FLUSH_EVERY = 20;  // count of window lines between flushes of the file
    static constexpr double MIN_RUN_SEC = 6.0;

    // `unix_time` gives the wall clock's whole seconds (the file name, the start date).
    FrameSampler(std::filesystem::path data_dir, const Clock& clock,
                 std::function<std::int64_t()> unix_time = [] { return static_cast<std::int64_t>(std::time(nullptr)); });
    ~FrameSampler();  // a run still going is finished, so its file is complete
    FrameSampler(const FrameSampler&) = delete;
    FrameSampler& operator=(const FrameSampler&) = delete;

    // Begins a run of max(secs, 6.0) s; an empty name starts nothing. Once per sampler.
    void start(const std::string& run_name, double secs, const SoakRunContext& context);
    void frame();
    void note(const std::string& text);
    void finish();

    const std::string& run() const { return _run; }
    double run_secs() const { return _run_secs; }
    bool done() const { return _done; }
    // The log's path; empty before a run, or when it could not be created.
    const std::filesystem::path& log_path() const { return _path; }

private:
    void _line(const std::string& text);
    void _window_line();

    std::filesystem::path _data_dir;
    const Clock& _clock;
    std::function<std::int64_t()> _unix_time;

    std::string _run;        // empty = no run
    double _run_secs = 600.0;
    bool _done = false;
    std::FILE* _file = nullptr;
    std::filesystem::path _path;

    std::int64_t _prev_usec = -1;  // the previous frame's time; -1 before the first
    double _t = 0.0;               // seconds since the first frame
    double _win_sec = 0.0;
    int _win_frames = 0;
    double _win_min_ms = 0.0, _win_max_ms = 0.0;
    int _win_hitches = 0;
    int _lines = 0;  // window lines written
    std::vector<float> _kept_ms;  // frame times after the warm-up
    int _notes = 0;
};

}  // namespace vxr

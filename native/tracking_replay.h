#pragma once
// ReplayTracking: the tracking component played back from a recorded session, for tests and for a desktop
// without a camera. Deterministic: records are due at their time since start on the injected clock.
// The recording is a text file in the app's data folder, one record per line, in the component's own
// "|"-separated answer forms behind a time stamp in ms since the start:
//   120|F|<frame fields, as getFrameStr answers them>
//   120|C|<n|x|y|size|conf ... as getCrowdRaw answers them>
//   400|E|subject_acquired        (or subject_lost)
// Lines starting with '#' and blank lines are comments. The newest due F and C records answer getFrame,
// getFrameStr, getCrowdRaw and getCrowdCount; each due E record is reported once. After the last record
// the last values stay. Camera controls and the preview are not supported (they answer nothing, and
// setAeLock false). Main thread only; reports are posted to the MainQueue.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "native/tracking.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"

namespace vxr {

inline constexpr const char* REPLAY_FILE = "tracking_replay.txt";
inline constexpr std::uintmax_t REPLAY_MAX_BYTES = 32u << 20;
inline constexpr size_t REPLAY_MAX_FIELDS = 4097;  // a crowd record of 1024 people

class ReplayTracking final : public VextrelTracking {
public:
    // `file_name` is a plain name inside `data_dir` (no folders, no "..").
    ReplayTracking(MainQueue& queue, const Clock& clock, std::filesystem::path data_dir,
                   std::string file_name = REPLAY_FILE);

    std::string start(const std::string& mode, const std::string& lens) override;
    void stop() override;
    NativeAnswer setAeLock(bool) override { return false; }
    NativeAnswer getFrame() override;
    std::optional<std::string> getFrameStr() override;
    NativeAnswer getCrowdRaw() override;
    std::optional<std::string> getCrowdCount() override;

    bool is_running() const { return _running; }
    // Lines of the last file read that were not records (logged once per start).
    int skipped_lines() const { return _skipped; }

private:
    enum class Kind { FRAME, CROWD, EVENT };
    struct Record {
        std::int64_t t_ms = 0;
        Kind kind = Kind::FRAME;
        std::vector<float> values;  // FRAME and CROWD
        std::string text;           // the fields as written (FRAME), or the event name
    };

    bool _load(std::string& reason);
    void _advance();

    MainQueue& _queue;
    const Clock& _clock;
    std::filesystem::path _dir;
    std::string _name;
    Lifetime _alive;

    bool _running = false;
    std::int64_t _start_ms = 0;
    std::vector<Record> _records;  // in time order
    size_t _next = 0;               // first record not yet due
    int _frame = -1;                // index of the current F record
    int _crowd = -1;                // index of the current C record
    int _crowd_max = 0;
    int _skipped = 0;
    std::uint64_t _gen = 0;  // bumped by every start and stop; stale reports are dropped
};

}  // namespace vxr

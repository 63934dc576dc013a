#pragma once
// Recorder: a take of the output picture with the microphone's sound, as MP4 files of H.264 (libx264) and
// AAC, cut into segments. Frames (RGBA, rows top first) and sound blocks (interleaved stereo float) are
// handed over on the main thread with their capture time and encoded on a worker thread of the take's own:
// the hand-over only copies into bounded queues, so encoding never holds the caller up; a frame that finds
// the video queue full pushes the oldest one out, and the drop is counted.
// Files: "rec_<stamp>_01.mp4", "_02", ... in the take's folder, fragmented at every key frame (one a
// second), so whatever reached the disk plays even when the take ends on a write error. Video and sound
// both start at the take's start: the first picture stands from then, sound heard before it is dropped, a
// late start of the sound is filled with silence, and pad frames (what the capture discarded) become
// silence of their length, so the two stay in step; a capture clock that runs fast or slow against the
// take's is put back on the sound's arrival times whenever it drifts further than MAX_DRIFT_SEC.
// The worker checks the free space once a second and ends the take cleanly ("disk-full") once it
// reaches the reserve; a failed encode or write ends it as "encoder: ..." or "write: ...".
// stats(): "rec|elapsed_s|frames|bytes_per_s|sound_blocks|dropped|error|sound_frames_encoded".
// Calls from one thread (the main thread); the worker is joined by stop() and by the destructor.
//
//   Recorder rec;
//   std::string a = rec.start(config);          // "ok:<first file>" or the refusal
//   each frame: if (rec.wants_frame(t)) rec.push_video(rgba, w, h, t);
//   each sound block: rec.push_audio(bytes, frames, pad, t);
//   rec.stop("user");                           // the summary
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxr {

struct RecorderConfig {
    std::string folder;
    int width = 0;   // px; rounded down to even
    int height = 0;  // px
    int fps = 60;    // the most frames a second taken
    int video_kbps = 12000;
    std::string mime = "video/avc";  // the only one there is
    int segment_sec = 300;
    int reserve_mb = 512;  // free megabytes that must stay free
    bool sound = false;
    int sample_rate = 48000;
    int audio_kbps = 128;
};

// Free megabytes on the file system of `folder`; -1 when unknown.
using FreeSpaceFn = std::function<long long(const std::string& folder)>;
long long statvfs_free_mb(const std::string& folder);

struct RecorderOptions {
    FreeSpaceFn free_mb;             // empty: statvfs_free_mb
    std::string preset = "veryfast";  // x264's speed preset
    // Tests: writes past this many bytes of a file fail as a full disk does (-1: never).
    long long fail_writes_after = -1;
    double free_check_sec = 1.0;
};

class Recorder {
public:
    static constexpr int VIDEO_QUEUE = 4;        // frames waiting for the encoder
    static constexpr int AUDIO_QUEUE = 4000;     // sound blocks waiting (tens of seconds)
    static constexpr double KEY_EVERY_SEC = 1.0;  // a key frame, and a fragment, a second
    static constexpr double MAX_DRIFT_SEC = 0.05;  // sound further off its arrival times is put back on them

    explicit Recorder(RecorderOptions options = {});
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The clock the capture times come from (microseconds, monotonic).
    static std::int64_t now_us();

    // "ok:<path of the first file>", or a refusal: "busy" (a take runs), "bad-size", "bad-format",
    // "bad-folder", "no-space", "no-encoder", "open-failed: ...".
    std::string start(const RecorderConfig& config);
    // A take was started and not yet stopped (it may have ended itself on an error: see stats()).
    bool running() const { return _running; }
    // Whether a frame captured at `t_us` is wanted (at most fps a second), while the take still encodes.
    bool wants_frame(std::int64_t t_us) const;
    void push_video(std::vector<std::uint8_t> rgba, int width, int height, std::int64_t t_us);
    // `pcm`: frames x 2 floats, little-endian, L then R; `pad_frames` the capture discarded before it.
    void push_audio(const std::uint8_t* pcm, std::size_t bytes, int frames, int pad_frames, std::int64_t t_us);
    // Ends the take (flushes, closes the files, joins the worker); the summary. "" when none ran.
    std::string stop(const std::string& reason);
    std::string stats() const;
    // The files of the current or last take.
    std::vector<std::string> files() const;
    std::string error() const;

    struct Take;

private:
    RecorderOptions _o;
    std::unique_ptr<Take> _take;
    bool _running = false;
    std::int64_t _last_frame_us = 0;
    std::int64_t _frame_gap_us = 0;
};

}  // namespace vxr

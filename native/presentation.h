#pragma once
// VextrelPresentation: the presentation component: the second display, presentation of a GPU texture,
// the screen recorder, and opening or sharing recordings. The controller looks it up once at start-up;
// "not present" is a null pointer, which every caller tests first (displays, texture output, recording
// and the idle screen then stop at their own checks). Called on the main thread only; it answers with
// plain values and its signals are delivered on the main thread.
//
// Answers: a start answers a text beginning "ok:" on success, anything else is the refusal reason.
// getRecorderStats answers "|"-joined fields: 1 elapsed seconds, 3 bytes per second, 4 sound-input count,
// 6 error text, 7 "0" while no sound has been encoded (0, 2 and 5 unused). Recording files answer "ok",
// "busy-recording", "no-player", "missing-file", "not-shareable" or a failure reason.
// Method names are the component's own. tests/native/presentation_fake.h is a test double; the answers'
// readers below are what every caller uses, so a missing or short field never reads as a value.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/signal.h"

namespace vxr {

// One block of microphone frames for the recorder: stereo 32-bit float, little-endian, L then R.
struct PresentationPcm {
    std::vector<std::uint8_t> bytes;
    int frames = 0;
    int pad_frames = 0;  // frames the capture discarded before this block
};

class VextrelPresentation {
public:
    virtual ~VextrelPresentation() = default;

    virtual std::string getDisplayInfo() = 0;
    virtual std::string startTextureOutput() = 0;
    virtual void stopTextureOutput() = 0;
    virtual void stopHdmi() = 0;
    // Presents and records this texture from now on (a GL texture name).
    virtual void setSourceTexture(std::uint32_t gl_handle, int width, int height) = 0;
    virtual std::string startRecording(const std::string& folder, int width, int height, int fps, int video_kbps,
                                       const std::string& mime, int segment_sec, int reserve_mb, bool sound,
                                       int sample_rate, int audio_kbps) = 0;
    virtual std::string stopRecording(const std::string& reason) = 0;
    virtual void pushRecorderAudio(const PresentationPcm& block) = 0;
    virtual long long getFreeMb(const std::string& folder) = 0;
    virtual std::string getRecorderStats() = 0;
    virtual void playOnHdmi(const std::string& clip_path) = 0;
    virtual std::string openRecording(const std::string& path) = 0;
    virtual std::string shareRecording(const std::string& path) = 0;

    Signal<int, int> texture_output_ready;  // surface width, height
    Signal<> texture_output_lost;
};

// A start's answer: "ok:..." means started; anything else (also an empty answer) is the refusal reason.
struct PresentationAnswer {
    bool ok = false;
    std::string reason;  // empty when ok
};
PresentationAnswer read_presentation_answer(const std::string& answer);

// getRecorderStats, read by the rule of its fields: 1, 3 and 6 only when at least 7 fields came, 4 and 7
// only when 8 did; numbers that do not parse (or are not finite) read as absent.
struct RecorderStats {
    std::optional<double> elapsed_sec;    // field 1
    std::optional<double> bytes_per_sec;  // field 3
    std::optional<long long> sound_inputs;  // field 4: above 0 while sound arrives
    std::optional<std::string> error;     // field 6: empty while fine
    std::optional<bool> no_sound_encoded;  // field 7 == "0"
};
RecorderStats read_recorder_stats(const std::string& text);

// openRecording and shareRecording answer one of these words, or a failure reason (FAILED).
enum class RecordingFileResult { OK, BUSY_RECORDING, NO_PLAYER, MISSING_FILE, NOT_SHAREABLE, FAILED };
RecordingFileResult read_recording_file_result(const std::string& answer);

// The presentation component of this build, looked up once at start-up: on the desktop always its
// stand-in (native/presentation_desktop.h), on the machine's displays as `env` gives them.
struct DesktopPresentationEnv;
std::unique_ptr<VextrelPresentation> find_presentation_component(DesktopPresentationEnv env);

}  // namespace vxr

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
// Method names are the component's own. tests/native/presentation_fake.h is a test double.
#include <cstdint>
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

}  // namespace vxr

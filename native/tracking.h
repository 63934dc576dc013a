#pragma once
// VextrelTracking: the native camera tracker (head, hands, crowd) with camera controls and a preview, as
// the tracking engine sees it. Only TrackingEngine calls it, by these names. Every call has a default
// that answers nothing, which is how a method missing from an older component answers; the caller treats
// that as not supported. Records come as "|"-separated texts or as arrays.
// "Not present" is no object at all: the engine holds a null pointer and answers its neutral defaults.
// Implementations here: FakeTracking (tests), ReplayTracking (a recorded session), LiveTracking (a camera
// and OpenCV). Calls and reports are on the main thread; an implementation with worker threads hands its
// reports over through MainQueue.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/scene/signal.h"

namespace vxr {

// An answer whose type the caller must check: nothing, a truth value, a text, an array of 32-bit or
// 64-bit reals, or bytes.
using NativeAnswer = std::variant<std::monostate, bool, std::string, std::vector<float>, std::vector<double>,
                                  std::vector<std::uint8_t>>;

// The answer's type as a word for log lines ("nothing", "bool", "text", "float32 array", ...).
inline const char* native_answer_type(const NativeAnswer& a) {
    switch (a.index()) {
        case 0: return "nothing";
        case 1: return "bool";
        case 2: return "text";
        case 3: return "float32 array";
        case 4: return "float64 array";
        default: return "byte array";
    }
}

class VextrelTracking {
public:
    virtual ~VextrelTracking() = default;

    // mode first ("landmark", "crowd", "camera"), then "rear" or "front"; "ok" = accepted and
    // tracking_started follows; any other text is a refusal. stop(): tracking_stopped follows.
    virtual std::string start(const std::string& mode, const std::string& lens) = 0;
    virtual void stop() = 0;

    // Settings; answers are ignored.
    virtual void setDelegate(const std::string&) {}
    virtual void setCrowdModel(const std::string&) {}
    virtual void setAnalysisRes(int /*height*/) {}
    virtual void setCrowdScore(double /*min_conf*/) {}
    virtual void setZoom(double /*ratio*/) {}
    virtual void setExposure(int /*index*/) {}
    virtual void setTorch(bool) {}
    virtual void setFilter(double /*min_cutoff*/, double /*beta*/) {}
    virtual void setInferenceRate(double /*hz*/) {}
    virtual void setHands(bool) {}
    virtual void setHandsOnly(bool) {}
    virtual void rebaseline() {}
    virtual void setViewer(bool) {}
    virtual NativeAnswer setAeLock(bool) { return {}; }  // a true value = applied

    // Values.
    virtual NativeAnswer getFrame() { return {}; }                        // a TrackerFrame
    virtual std::optional<std::string> getFrameStr() { return std::nullopt; }  // the same as text
    virtual NativeAnswer getCrowdRaw() { return {}; }                     // n, then x, y, size, conf each
    virtual std::optional<std::string> getCrowdCount() { return std::nullopt; }     // "n|max|conf"
    virtual std::optional<std::string> getExposureRange() { return std::nullopt; }  // "index|min|max|step"

    // Preview and debug view.
    virtual std::optional<std::string> getPreviewInfo() { return std::nullopt; }  // "w|h|rot|seq"
    virtual NativeAnswer getPreviewRgba() { return {}; }                          // w * h * 4 bytes
    virtual NativeAnswer getDebugLandmarks() { return {}; }       // x, y pairs in 0..1 of the preview
    virtual NativeAnswer getDebugHandLandmarks() { return {}; }
    virtual NativeAnswer setPreviewTexture(unsigned /*gl_name*/, int /*w*/, int /*h*/) { return {}; }
    virtual NativeAnswer pumpPreview() { return {}; }  // true when a new camera frame was latched
    virtual void clearPreviewTexture() {}
    virtual NativeAnswer getPreviewTransform() { return {}; }  // 16 floats, column by column
    virtual std::optional<std::string> getPublishTransform() { return std::nullopt; }
    virtual std::optional<std::string> getPreviewStats() { return std::nullopt; }

    // Reports, emitted on the main thread.
    Signal<std::string> tracking_started;  // mode
    Signal<std::string> tracking_failed;   // reason
    Signal<> tracking_stopped;
    Signal<> subject_acquired;
    Signal<> subject_lost;
};

}  // namespace vxr

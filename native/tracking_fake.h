/*
 * A test double that returns preset answers and does no tracking. Commands, from start() to
 * clearPreviewTexture(), append a text line to one shared log, so a test can check both their
 * arguments and their order. The getters and pumpPreview() leave that log alone and return
 * whatever the matching field holds; a few also count their calls.
 */
#pragma once
// FakeTracking: a scripted tracking component for tests. Every call is recorded as a line in `calls`
// ("start crowd rear", "setZoom 2"); answers come from the public fields; reports are emitted by the
// test through the signals (or report_started and friends).
#include <cstdio>
#include <string>
#include <vector>

#include "native/tracking.h"

namespace vxr {

class FakeTracking final : public VextrelTracking {
public:
    // Grows for the object's whole life; a test that wants only later calls clears it itself.
    std::vector<std::string> calls;
    std::string start_answer = "ok";
    NativeAnswer ae_lock_answer;
    NativeAnswer frame;
    // Empty until the test sets it, which stands for a component that has no answer.
    std::optional<std::string> frame_str;
    NativeAnswer crowd_raw;
    std::optional<std::string> crowd_count, exposure_range, preview_info, publish_transform, preview_stats;
    NativeAnswer preview_rgba, landmarks, hand_landmarks, preview_texture_answer, pump_answer, preview_transform;
    // Polling is counted here and not logged, so reading frames does not disturb a comparison of
    // `calls`.
    int get_frame_calls = 0;
    int get_frame_str_calls = 0;
    int crowd_raw_calls = 0;

    // The call is logged even when start_answer is a refusal. No signal follows, so the test has
    // to emit the started report itself.
    std::string start(const std::string& mode, const std::string& lens) override {
        _call("start " + mode + " " + lens);
        return start_answer;
    }
    void stop() override { _call("stop"); }
    void setDelegate(const std::string& d) override { _call("setDelegate " + d); }
    void setCrowdModel(const std::string& m) override { _call("setCrowdModel " + m); }
    void setAnalysisRes(int h) override { _call("setAnalysisRes " + std::to_string(h)); }
    void setCrowdScore(double v) override { _call("setCrowdScore " + _num(v)); }
    void setZoom(double r) override { _call("setZoom " + _num(r)); }
    void setExposure(int i) override { _call("setExposure " + std::to_string(i)); }
    // Switches are logged as 1 or 0: setTorch(true) gives "setTorch 1".
    void setTorch(bool on) override { _call(std::string("setTorch ") + (on ? "1" : "0")); }
    void setFilter(double c, double b) override { _call("setFilter " + _num(c) + " " + _num(b)); }
    void setInferenceRate(double hz) override { _call("setInferenceRate " + _num(hz)); }
    void setHands(bool on) override { _call(std::string("setHands ") + (on ? "1" : "0")); }
    void setHandsOnly(bool on) override { _call(std::string("setHandsOnly ") + (on ? "1" : "0")); }
    void rebaseline() override { _call("rebaseline"); }
    void setViewer(bool on) override { _call(std::string("setViewer ") + (on ? "1" : "0")); }
    NativeAnswer setAeLock(bool on) override {
        _call(std::string("setAeLock ") + (on ? "1" : "0"));
        return ae_lock_answer;
    }
    // The answer is not consumed: the same frame comes back until the test changes the field.
    NativeAnswer getFrame() override { ++get_frame_calls; return frame; }
    std::optional<std::string> getFrameStr() override { ++get_frame_str_calls; return frame_str; }
    NativeAnswer getCrowdRaw() override { ++crowd_raw_calls; return crowd_raw; }
    std::optional<std::string> getCrowdCount() override { return crowd_count; }
    std::optional<std::string> getExposureRange() override { return exposure_range; }
    std::optional<std::string> getPreviewInfo() override { return preview_info; }
    NativeAnswer getPreviewRgba() override { return preview_rgba; }
    NativeAnswer getDebugLandmarks() override { return landmarks; }
    NativeAnswer getDebugHandLandmarks() override { return hand_landmarks; }
    // Name and size are logged in argument order, for example "setPreviewTexture 7 640 480".
    NativeAnswer setPreviewTexture(unsigned name, int w, int h) override {
        _call("setPreviewTexture " + std::to_string(name) + " " + std::to_string(w) + " " + std::to_string(h));
        return preview_texture_answer;
    }
    NativeAnswer pumpPreview() override { return pump_answer; }
    void clearPreviewTexture() override { _call("clearPreviewTexture"); }
    NativeAnswer getPreviewTransform() override { return preview_transform; }
    std::optional<std::string> getPublishTransform() override { return publish_transform; }
    std::optional<std::string> getPreviewStats() override { return preview_stats; }

private:
    void _call(std::string line) { calls.push_back(std::move(line)); }
    // %g drops trailing zeros, so 2.0 becomes "2" and 0.5 stays "0.5", where std::to_string would
    // write "2.000000". It keeps six significant digits, so expected lines must be written in that
    // form.
    static std::string _num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
};

}  // namespace vxr

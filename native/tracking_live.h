#pragma once
// LiveTracking: the tracking component on a desktop camera. Frames come from a camera feed; an analysis
// thread runs the detectors on the newest frame at the inference rate (frames in between are dropped,
// never queued) and hands the result back through MainQueue.
//   "landmark": the largest face gives head x, y (its centre, 0..1), size (face width over picture width)
//               and depth z = 0.5 x size / baseline, clamped 0..1, the baseline being the size at the first
//               sighting after a start or rebaseline(); presence after 2 of the last 3 analyses found a
//               face, lost after 500 ms without one (subject_acquired / subject_lost).
//   "crowd":    people from the HOG people detector: x, y of each box centre, size = box height over picture
//               height, conf = w / (1 + w) of the detector's score w; crowdedness = people / 8.
//   "camera":   the picture only.
// There is no hand detector: the hand channels say absent, and setHands is logged as not supported. The
// preview texture calls are not supported (the viewer's RGBA preview is). Camera controls the device lacks
// answer not supported (nothing, or false), logged once each.
// A start answers "no-camera" when no camera is there; tracking_started follows the first frame, and a
// camera that fails later reports tracking_failed(reason). Main thread only, apart from the analysis
// thread and the feed's own; the owner calls process() once a frame.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "native/tracking.h"
#include "native/tracking_detect.h"
#include "platform/camera/camera_feed.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"

namespace vxr {

inline constexpr const char* REFUSAL_NO_CAMERA = "no-camera";

class LiveTracking final : public VextrelTracking {
public:
    // Opens the camera for a lens ("rear" = the first camera, "front" = the second, else the first);
    // null with a refusal word in `reason` when there is none.
    using FeedOpener = std::function<std::unique_ptr<CameraFeed>(const std::string& lens, std::string& reason)>;
    static FeedOpener device_opener(MainQueue& queue, std::string dev_dir = "/dev");

    LiveTracking(MainQueue& queue, const Clock& clock, FeedOpener opener,
                 std::string face_cascade = FACE_CASCADE_PATH);
    ~LiveTracking() override;

    void process(double delta_sec);

    std::string start(const std::string& mode, const std::string& lens) override;
    void stop() override;

    void setDelegate(const std::string&) override {}
    void setCrowdModel(const std::string&) override {}
    void setAnalysisRes(int height) override;
    void setCrowdScore(double min_conf) override;
    void setZoom(double ratio) override;
    void setExposure(int index) override;
    void setTorch(bool on) override;
    void setFilter(double min_cutoff, double beta) override;
    void setInferenceRate(double hz) override;
    void setHands(bool on) override;
    void setHandsOnly(bool on) override;
    void rebaseline() override { _baseline = 0.0; }
    void setViewer(bool on) override { _viewer = on; }
    NativeAnswer setAeLock(bool on) override;

    NativeAnswer getFrame() override;
    std::optional<std::string> getFrameStr() override;
    NativeAnswer getCrowdRaw() override;
    std::optional<std::string> getCrowdCount() override;
    std::optional<std::string> getExposureRange() override;
    std::optional<std::string> getPreviewInfo() override;
    NativeAnswer getPreviewRgba() override;
    NativeAnswer getDebugLandmarks() override;
    NativeAnswer getDebugHandLandmarks() override { return std::vector<float>{}; }
    std::optional<std::string> getPublishTransform() override;

    bool is_running() const { return _running; }
    // Analyses finished since the start (the detection rate's numerator).
    std::int64_t analyses() const { return _analyses; }
    // Blocks until the analysis thread has no job (tests and benchmarks).
    void wait_idle();

private:
    struct Job {
        CameraFramePtr frame;
        std::string mode;
        int analysis_height = 480;
        std::uint64_t generation = 0;
    };
    struct Result {
        std::vector<DetectBox> boxes;
        int width = 0, height = 0;
        std::string mode;
        std::uint64_t generation = 0;
    };
    struct Euro {
        bool has = false;
        double x = 0.0, dx = 0.0;
        std::int64_t t_ms = 0;
        double filter(double v, std::int64_t now_ms, double min_cutoff, double beta);
    };

    void _on_frame(const CameraFramePtr& frame);
    void _apply(const Result& r);
    void _apply_faces(const Result& r, std::int64_t now_ms);
    void _apply_people(const Result& r);
    void _worker();
    void _shutdown();
    void _unsupported(const std::string& what);

    MainQueue& _queue;
    const Clock& _clock;
    FeedOpener _opener;
    std::string _cascade;
    Lifetime _alive;

    std::unique_ptr<CameraFeed> _feed;
    bool _running = false;   // started (first frame seen)
    bool _starting = false;  // accepted, waiting for the first frame
    std::string _mode;
    std::uint64_t _generation = 0;

    // Settings.
    int _analysis_height = 480;
    double _min_conf = 0.4;
    double _rate_hz = 15.0;
    double _min_cutoff = 1.0, _beta = 0.02;
    bool _viewer = false;
    std::set<std::string> _warned;

    // Values, main thread.
    std::vector<float> _frame = std::vector<float>(17, 0.0f);
    float _seq = 0.0f;
    std::vector<float> _crowd{0.0f};
    int _crowd_max = 0;
    double _baseline = 0.0;
    int _hits[3] = {0, 0, 0};
    int _hit_at = 0;
    bool _present = false;
    std::int64_t _last_face_ms = -1;
    Euro _ex, _ey, _es;
    std::vector<float> _landmarks;
    std::int64_t _next_job_ms = -1;  // when the next analysis may start
    std::int64_t _analyses = 0;

    // The analysis thread and its one-job mailbox.
    std::thread _thread;
    std::mutex _m;
    std::condition_variable _cv;
    std::optional<Job> _job;  // guarded
    bool _busy = false;       // guarded: a job is being analysed
    bool _quit = false;       // guarded
};

}  // namespace vxr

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
// There is no hand detector: the hand channels say absent, and setHands is logged as not supported.
// Preview: the viewer's 320-wide RGBA picture, and for the deck's camera picture a texture handed over
// with setPreviewTexture, into which pumpPreview uploads each new camera frame at its own size from the
// texture's top-left corner (frames larger than the texture are first scaled down to fit), with the
// texture transform for that area. The texture is an RGBA8 one of the caller's GL context, and these
// calls come with that context current.
// Camera controls set before a start wait for the camera and are applied when it opens; those the device
// lacks answer not supported (nothing, or false), logged once each per camera. The exposure range is in
// EV per index (tracking_controls.h).
// A start answers "no-camera" when no camera is there; tracking_started follows the first frame, and a
// camera that fails later reports tracking_failed(reason). Main thread only, apart from the analysis
// thread and the feed's own; the owner calls process() once a frame.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "native/tracking.h"
#include "native/tracking_controls.h"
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
    // The exposure-bias menu values of the camera the device opener picks for a lens (empty when that
    // control is no integer menu); the feed itself reports only the menu's index range.
    using ExposureMenuReader = std::function<std::vector<std::int64_t>(const std::string& lens)>;
    static ExposureMenuReader device_exposure_menu(std::string dev_dir = "/dev");

    // The picture analysis: boxes found in `picture` for `mode` ("crowd": people, else faces), the
    // picture first scaled to at most `analysis_height` lines. Runs on the analysis thread.
    using Detect = std::function<std::vector<DetectBox>(const Image& picture, const std::string& mode,
                                                         int analysis_height)>;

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
    NativeAnswer setPreviewTexture(unsigned gl_name, int w, int h) override;
    NativeAnswer pumpPreview() override;
    void clearPreviewTexture() override;
    NativeAnswer getPreviewTransform() override;

    bool is_running() const { return _running; }
    // Analyses finished since the start (the detection rate's numerator).
    std::int64_t analyses() const { return _analyses; }
    // Blocks until the analysis thread has no job (tests and benchmarks).
    void wait_idle();
    // Replaces the OpenCV detectors (tests); before a start, as the analysis thread reads it.
    void set_detect(Detect detect) { _detect = std::move(detect); }
    void set_exposure_menu_reader(ExposureMenuReader reader) { _exposure_menu = std::move(reader); }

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
    Detect _detect;
    ExposureMenuReader _exposure_menu;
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
    TrackingCameraControls _controls;

    // The armed preview texture.
    unsigned _tex = 0;
    int _tex_w = 0, _tex_h = 0;
    std::int64_t _latched_seq = -1;
    std::vector<float> _tex_matrix;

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

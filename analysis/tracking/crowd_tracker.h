#pragma once
// CrowdTracker: stable identities for up to eight people over the tracker's per-frame crowd detections.
// Does: confidence filter, greedy matching of held slots, newcomers admitted after `acquire_frames`
// consecutive sightings, a grace period for lost people, a cool-down for freed slots, One-Euro smoothing
// of position and size, and the crowd summed up as aggregates and field channels.
// Does not: run on its own; the tracking engine feeds it on each new tracker frame in crowd mode.
// Main thread only. Times are milliseconds of one monotonic clock; positions are 0..1 of the picture.
//
//   CrowdTracker crowd;
//   crowd.feed({{0.4f, 0.5f, 0.3f, 0.9f}}, now_ms);   // once per new frame
//   double x = crowd.slot_channel(0, CrowdTracker::CH_X);
//   CrowdAggregates a = crowd.aggregates();
#include <cstdint>
#include <optional>
#include <vector>

namespace vxr {

// One person of the crowd answer, as the tracking component gives it.
struct CrowdDetection {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    float conf = 0.0f;
};

struct CrowdAggregates {
    int count = 0;
    double centroid_x = 0.5;
    double centroid_y = 0.5;
    double spread = 0.0;
    double energy = 0.0;
    double nearest = 0.0;
    double balance = 0.5;
    double overflow = 0.0;
};

struct CrowdFieldChannels {
    double occupied_volume = 0.0;
    double motion_energy = 0.0;
    double centroid_x = 0.5;
    double centroid_y = 0.5;
    double spatial_variance = 0.0;
};

class CrowdTracker {
public:
    static constexpr int K = 8;  // count: most slots

    // Channel numbers of slot_channel and slot_raw.
    static constexpr int CH_PRESENT = 0;
    static constexpr int CH_X = 1;
    static constexpr int CH_Y = 2;
    static constexpr int CH_SIZE = 3;
    static constexpr int CH_VX = 4;
    static constexpr int CH_VY = 5;
    static constexpr int CH_AGE = 6;
    static constexpr int CH_CONF = 7;

    // Tunables, set by the controller from the settings file.
    double min_conf = 0.4;            // confidence 0..1: detections below it are ignored
    double max_jump = 0.18;           // largest x, y distance of a match, in picture units
    int acquire_frames = 4;           // consecutive sightings before a newcomer gets a slot
    std::int64_t grace_ms = 900;      // a held slot survives this long without a match
    std::int64_t cooldown_ms = 1500;  // a freed slot takes nobody new for this long
    double energy_gain = 6.0;         // relative: multiplies the mean speed (picture units per second) into energy 0..1
    bool mirror_output = false;       // set by the engine before each feed (front lens)
    double filter_min_cutoff = 1.0;   // Hz
    double filter_beta = 0.02;        // Hz per picture unit per second: the filter's cutoff rise with speed

    CrowdTracker();

    // Slot count clamped to 1..K; resets every identity and candidate.
    void set_slots(int n);
    int slot_count() const { return static_cast<int>(_slots.size()); }

    // One association step. Detections with a non-finite field are dropped first.
    void feed(const std::vector<CrowdDetection>& dets, std::int64_t now_ms);

    double slot_channel(int slot, int channel) const;
    double slot_raw(int slot, int channel) const;
    int count() const;
    CrowdAggregates aggregates() const;
    CrowdFieldChannels field_channels() const;

    // Candidates waiting for a slot (read by tests and the debug readout).
    int candidate_count() const { return static_cast<int>(_candidates.size()); }

private:
    struct Filter {
        double x = 0.0;
        double dx = 0.0;
        std::int64_t t = 0;
    };
    struct Slot {
        bool held = false;
        double x = 0.0, y = 0.0, size = 0.0, conf = 0.0;
        double vx = 0.0, vy = 0.0;
        std::int64_t born_ms = 0;
        std::int64_t seen_ms = 0;
        std::int64_t free_ms = -1;
        bool present = false;
        std::optional<Filter> fx, fy, fs;
    };
    struct Candidate {
        double x = 0.0, y = 0.0, size = 0.0, conf = 0.0;
        int hits = 0;
        bool used = false;
    };

    void _update(Slot& s, const CrowdDetection& d, std::int64_t now_ms, double dt);
    void _miss(Slot& s, std::int64_t now_ms);
    void _candidate_step(const std::vector<const CrowdDetection*>& unmatched, std::int64_t now_ms);
    bool _birth(const Candidate& c, std::int64_t now_ms);
    double _one_euro(std::optional<Filter>& state, double v, std::int64_t now_ms) const;
    double _x_out(const Slot& s) const { return mirror_output ? 1.0 - s.x : s.x; }

    std::vector<Slot> _slots;
    std::vector<Candidate> _candidates;
    std::int64_t _last_feed_ms = -1;
    bool _overflow = false;
    int _confident = 0;
};

}  // namespace vxr

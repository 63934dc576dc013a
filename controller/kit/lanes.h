#pragma once
// The two deck lanes as their concerns share them: the lane record the sequencer steps, lane B's deck (its
// engine, arming and source; the LaneB concern), and the sequencer's face towards lane B's deck, the clip
// grid and the performance strip (the Sequencer concern). Main thread.
#include <array>
#include <string>

#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "engine/sequence.h"
#include "platform/scene/signal.h"

namespace vxr {

enum class LaneIndex { A = 0, B = 1 };

// What lane B shows: clips of its own engine, a peer's picture over the video link, or the TD feed.
enum class LaneBSource { CLIP = 0, NET = 1, TD = 2 };
inline constexpr std::array<const char*, 3> LANE_B_SOURCE_NAMES = {"CLIPS", "PEER", "TD"};
inline const char* lane_b_source_name(LaneBSource s) { return LANE_B_SOURCE_NAMES[static_cast<int>(s)]; }
// The badge on the strip's lane-B button and on the performance strip: "" for clips.
inline std::string lane_b_badge(LaneBSource s) {
    return s == LaneBSource::NET ? "NET" : s == LaneBSource::TD ? "TD" : "";
}

// One lane's sequencer state.
struct SeqLane {
    Sequence sequence;
    Optional<DeckEngine> engine;  // lane A: from start-up; lane B: absent until its first arming
    int beats_per_slot = 4;
    bool auto_advance = false;
    int index = -1;       // the slot now playing; -1 none
    int beat_count = 0;   // beats counted in the playing slot; lane B starts at minus its offset
    int bar_offset = 0;   // lane B only, in beats
};

// Lane B's deck: made on its first arming and kept for the run.
class LaneBDeck {
public:
    virtual ~LaneBDeck() = default;
    virtual bool armed() const = 0;
    virtual LaneBSource source() const = 0;
    // Absent until the first arming.
    virtual Optional<DeckEngine> engine() const = 0;
    virtual void set_armed(bool on) = 0;
    Signal<> changed;  // armed, source or engine changed
};

// The sequencer as lane B's deck, the clip grid and the performance strip drive it.
class LaneSequencer {
public:
    virtual ~LaneSequencer() = default;
    virtual SeqLane& lane(LaneIndex lane) = 0;
    // Lane A steps by itself: auto on, a sequence, SEQUENTIAL mode.
    virtual bool seq_drives() const = 0;
    // Lane B steps by itself: armed, auto on, a sequence, showing clips.
    virtual bool lane_b_drives() const = 0;
    // Lane B's sequence read from its file and its change handlers connected; once.
    virtual void ensure_lane_b_model() = 0;
    // Lane B's engine was made: it takes the lane's next-clip provider.
    virtual void bind_lane_b_engine(DeckEngine& engine) = 0;
    virtual void set_lane_auto(LaneIndex lane, bool on) = 0;
    // A saved arrangement (1..6) into a lane, now.
    virtual void load_seq_slot_into(LaneIndex lane, int slot) = 0;
    // Slot r of a lane removed, its current slot kept right.
    virtual void remove_seq_slot(int r, LaneIndex lane) = 0;
};

// The crossfader as the performance strip and OSC move it.
class CrossfaderPort {
public:
    virtual ~CrossfaderPort() = default;
    virtual double value() const = 0;  // 0 lane A only .. 1 lane B only
    // An automatic mode gives way to MANUAL, with its flash.
    virtual void set_manual(double v) = 0;
};

}  // namespace vxr

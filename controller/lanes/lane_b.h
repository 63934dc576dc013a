#pragma once
// LaneB: the deck's second lane. Made on its first arming and kept for the run: a mix world of the output
// size inside the output world, right before the effect stage, showing deck A's picture and over it deck
// B's at the crossfader's opacity; and lane B's own clip engine over the whole clips folder in scan order,
// starting at its second clip, its decoders drawn before the mix. While armed and once the mix has drawn
// a frame, the route feeds the mix into the chain instead of lane A. Disarmed, the engine neither draws
// nor steps and the route goes back to lane A; everything made is kept for the next arming.
// Lane B shows its clips (CLIP), or a picture received over the video link (NET: the peer slot; TD: the
// TD slot); a stream source needs the link's receiver and is refused without it.
// Lane B's sequence, auto-advance and next-clip provider are the sequencer's (LaneSequencer).
// Main thread.
//
//   LaneB lane_b(maker, output_world, stage, lane_a, route, status, views, view_source, sequencer, perf);
//   lane_b.mix_made.connect([&](MixWorld& m) { route.set_mix(lane_b); crossfader.set_deck_b(m); });
//   lane_b.set_armed(true);
#include <memory>
#include <string>

#include "controller/kit/lanes.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Button;
class DeckViewSource;
class DeckViews;
class PanelKit;
class RenderRoute;
class SliderRow;
class StatusLine;
class Toggle;

class LaneB : public ShowModule, public LaneBDeck, public MixPort {
public:
    static constexpr int START_INDEX = 1;      // lane B plays the pool's second clip first (wrapped)
    static constexpr int BAR_OFFSET_UI_MAX = 8;  // beats, the MODE panel's slider

    // `maker`: absent in a show without a second deck: arming refuses. `sequencer`: lane B's sequence,
    // its auto-advance and next-clip provider. `perf`: absent until the performance strip is built:
    // nothing is pushed to it.
    LaneB(Optional<LaneBMaker> maker, RenderTarget& output_world, EffectStagePort& stage, DeckEngine& lane_a,
          RenderRoute& route, StatusLine& status, DeckViews& views, DeckViewSource& view_source,
          LaneSequencer& sequencer, Optional<PerfStripPort> perf);

    // The video link's receivers, once the link is built (absent: NET and TD are refused).
    void set_link_receivers(Optional<LinkReceiverPort> peer, Optional<LinkReceiverPort> td);
    // Before the app's pieces go: the engine and the mix are forgotten (nothing is made again).
    void release();

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // Lane A's swaps reach deck A's picture in the mix from here on (also while the mix warms up).
    void build() override;
    // Keeps the MODE panel's auto toggle on the sequencer's flag (the strip and remote actions set it too).
    void frame(double delta_sec) override;

    // LaneBDeck.
    bool armed() const override { return _armed; }
    LaneBSource source() const override { return _source; }
    Optional<DeckEngine> engine() const override { return _engine; }
    void set_armed(bool on) override;

    // MixPort (only once the mix exists: see mix_made).
    RenderTarget& world() override;
    bool lane_b_armed() const override { return _armed; }
    std::shared_ptr<Texture> texture() const override;
    void set_deck_a(std::shared_ptr<Texture> texture) override;

    // A value outside 0..2 is refused.
    void set_source(int src);
    void cycle_source() { set_source((static_cast<int>(_source) + 1) % 3); }
    void apply_source();
    // The sequencer's, for the MODE panel's toggle and start-up.
    void set_auto(bool on);
    // "B bar offset": lane B's first advance comes this many beats after a full slot (0..16).
    void set_bar_offset(int beats);
    int bar_offset() const { return _bar_offset; }
    // After every change of the clips folder (`dir`: the folder lane A now reads).
    void rescan_engine_b(const std::string& dir);
    // A swap had to wait for its decoder.
    void flash_held(const std::string& lane_tag);
    // Start-up's last step: armed again when the settings saved it armed, then auto when saved on too.
    void rearm();

    Optional<MixWorld> mix() const { return _mix; }
    // The MODE panel's LANE B rows: "Arm lane B" and the source button, then (after the crossfader's)
    // "B pattern auto" and "B bar offset".
    void build_arm_rows(PanelKit& kit);
    void build_pattern_rows(PanelKit& kit);
    std::string source_caption() const;  // "B source: %s"
    Toggle* arm_toggle() const { return _arm_toggle; }
    Button* source_button() const { return _src_btn; }
    Toggle* auto_toggle() const { return _auto_toggle; }
    SliderRow* bar_offset_slider() const { return _offset_slider; }

    Signal<MixWorld&> mix_made;  // once, on the first arming, before the route is asked
    Signal<> settings_changed;

private:
    bool _ensure_lane_b();
    Optional<LinkReceiverPort> _receiver_for(LaneBSource s) const;
    void _engine_live(bool on);
    void _push_badge();
    void _push_src_btn();
    void _push_perf();
    void _on_lane_b_clip_changed(int index);
    void _play_if_idle();

    Optional<LaneBMaker> _maker;  // absent: arming refuses ("LANE B: NOT BUILT YET")
    RenderTarget& _output_world;
    EffectStagePort& _stage;
    DeckEngine& _lane_a;
    RenderRoute& _route;
    StatusLine& _status;
    DeckViews& _views;
    DeckViewSource& _view_source;
    LaneSequencer& _sequencer;
    Optional<PerfStripPort> _perf;       // absent: nothing is pushed
    Optional<LinkReceiverPort> _net_rx;  // absent: the video link is off; NET is refused
    Optional<LinkReceiverPort> _td_rx;   // absent: TD is refused
    Optional<MixWorld> _mix;             // absent before the first arming
    Optional<DeckEngine> _engine;        // absent before the first arming

    bool _armed = false;
    LaneBSource _source = LaneBSource::CLIP;
    int _bar_offset = 0;
    bool _saved_armed = false;
    bool _saved_auto = false;

    Toggle* _arm_toggle = nullptr;
    Button* _src_btn = nullptr;
    Toggle* _auto_toggle = nullptr;
    SliderRow* _offset_slider = nullptr;
    Lifetime _alive;  // lane B's engine and lane A may outlive this concern
};

}  // namespace vxr

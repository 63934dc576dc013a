// Lane B and the crossfader through the show controller with fakes: the MODE panel's rows arm lane B
// (made once, routed one drawn frame later), refuse the stream sources without the video link, and the
// [seq] settings come back at start-up and go out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/show_controller.h"
#include "core/config_file.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"

namespace vxr {
namespace {

struct LaneBShow : test::ShowRig {
    test::FakeDeck& lane_a = lane;
    test::FakeLaneBMaker maker{graph};

    LaneBShow() {
        stage.target().set_parent(&output);
        maker.engine.pool = {"/clips/a.mp4", "/clips/b.mp4", "/clips/c.mp4"};
        lane_a.pool = maker.engine.pool;
    }
    ~LaneBShow() override { drop(); }
    void start() {
        ShowContext c = context();
        c.lane_b_maker = Optional<LaneBMaker>(maker);
        make(std::move(c));
        frame();
    }
    void frame() {
        clock.advance_usec(16'667);
        tree.process(1.0 / 60.0);
        tree.timers().advance(1.0 / 60.0);
        tree.flush_deferred();
        graph.render_frame();
    }
    void write_settings(const std::string& text) { std::ofstream(dir.path() / "settings.cfg") << text; }
    int position(RenderTarget* t) {
        const auto& order = graph.order();
        return static_cast<int>(std::find(order.begin(), order.end(), t) - order.begin());
    }
};

TEST_F(LaneBShow, ArmingMakesLaneBOnceAndTheRouteTakesTheMixOneDrawnFrameLater) {
    start();
    LaneB& b = show->lane_b();
    ASSERT_NE(b.arm_toggle(), nullptr);
    EXPECT_FALSE(b.mix().present());
    LogCapture log;
    b.arm_toggle()->set_pressed(true);  // the MODE panel's "Arm lane B"
    ASSERT_TRUE(b.armed());
    ASSERT_EQ(maker.mixes_made, 1);
    test::FakeMix& mix = *maker.mix;
    EXPECT_EQ(mix.world().parent(), &output);
    EXPECT_LT(position(&mix.world()), position(&stage.target()));
    EXPECT_EQ(maker.engine.start, LaneB::START_INDEX);
    EXPECT_EQ(mix.a, lane_a.tex);
    EXPECT_EQ(mix.b, maker.engine.tex);
    EXPECT_DOUBLE_EQ(mix.opacity, show->crossfader().value());
    EXPECT_TRUE(log.contains("[lane_b] ARMED"));
    // The mix draws at once, but the stage keeps lane A until the mix has drawn a frame.
    EXPECT_EQ(mix.world().update_mode(), UpdateMode::ALWAYS);
    EXPECT_EQ(stage.in, lane_a.tex);
    frame();
    EXPECT_TRUE(show->route().lane_b_live());
    EXPECT_EQ(stage.in, mix.world().texture());
    // A swap of lane A reaches deck A inside the mix.
    auto swapped = std::make_shared<Texture>();
    lane_a.tex = swapped;
    lane_a.active_texture_changed.emit(swapped);
    EXPECT_EQ(mix.a, swapped);
    // The crossfader slider moves deck B.
    show->crossfader().slider()->slider()->set_value(1.0);
    EXPECT_DOUBLE_EQ(mix.opacity, 1.0);

    b.arm_toggle()->set_pressed(false);
    EXPECT_EQ(stage.in, swapped);  // lane A again at once
    EXPECT_EQ(mix.world().update_mode(), UpdateMode::DISABLED);
    EXPECT_EQ(maker.engine.calls.back(), "processing off");
    b.set_armed(true);
    EXPECT_EQ(maker.mixes_made, 1);
    EXPECT_EQ(maker.engines_made, 1);
    EXPECT_EQ(maker.engine.calls.back(), "rendering on");
    EXPECT_TRUE(show->settings().dirty());
    // A swap held for its decoder says so for lane B.
    maker.engine.swap_held.emit();
    EXPECT_TRUE(log.contains("[seq] HELD \u00B7 B"));
}

// Lane B follows the clips folder; a pool that was empty at its first arming starts on its second clip.
TEST_F(LaneBShow, ARescanReachesLaneBAndStartsAnEmptyPool) {
    maker.engine.pool.clear();
    start();
    show->lane_b().set_armed(true);
    maker.engine.pool = {"/new/a.mp4", "/new/b.mp4"};
    lane_a.dir = "/new";
    show->clips_folder().rescan();
    EXPECT_EQ(maker.engine.dir, "/new");
    EXPECT_NE(std::find(maker.engine.calls.begin(), maker.engine.calls.end(), "scan"), maker.engine.calls.end());
    EXPECT_EQ(maker.engine.current, 1);
}

TEST_F(LaneBShow, StreamSourcesAreRefusedWithoutTheVideoLink) {
    write_settings("[help]\ntour_seen = true\n[seq]\nlane_b_source = 1\n");  // PEER, saved with the link on
    start();
    LaneB& b = show->lane_b();
    EXPECT_EQ(b.source_button()->text(), "B SOURCE: PEER");
    b.set_armed(true);  // binding finds no receiver: clips instead
    EXPECT_EQ(b.source(), LaneBSource::CLIP);
    EXPECT_EQ(show->status().text(), "LANE B: NET NEEDS VIDEO LINK \u2014 USING CLIPS");
    EXPECT_EQ(b.source_button()->text(), "B SOURCE: CLIPS");
    b.source_button()->activate();  // the next source, PEER
    EXPECT_EQ(show->status().text(), "LANE B: NET NEEDS VIDEO LINK ON");
    EXPECT_EQ(b.source(), LaneBSource::CLIP);
    b.set_source(2);
    EXPECT_EQ(show->status().text(), "LANE B: NET NEEDS VIDEO LINK ON");

    // With a receiver, the peer's picture is deck B's; hidden while it is lost.
    struct Rx : LinkReceiverPort {
        std::shared_ptr<Texture> tex = std::make_shared<Texture>();
        bool gone = true;
        std::string codec() const override { return "jpeg"; }
        std::shared_ptr<Texture> texture() const override { return tex; }
        bool lost() const override { return gone; }
    } rx;
    b.set_link_receivers(Optional<LinkReceiverPort>(rx), {});
    b.set_source(1);
    EXPECT_EQ(show->status().text(), "LANE B SRC: PEER");
    EXPECT_EQ(maker.mix->b, rx.tex);
    EXPECT_FALSE(maker.mix->visible);
    EXPECT_EQ(maker.engine.calls.back(), "processing off");
    b.set_source(2);  // no TD receiver: clips again
    EXPECT_EQ(b.source(), LaneBSource::CLIP);
    EXPECT_EQ(show->status().text(), "LANE B: NET NEEDS VIDEO LINK \u2014 USING CLIPS");
    EXPECT_EQ(maker.mix->b, maker.engine.tex);
    EXPECT_TRUE(maker.mix->visible);
}

TEST_F(LaneBShow, SeqSettingsComeBackAtStartUpAndGoOutAgain) {
    write_settings("[help]\ntour_seen = true\n[seq]\nlane_b_armed = true\nlane_b_auto = true\n"
                   "lane_b_bar_offset = 5\nxfade = 0.3\nxfade_mode = 2\nxfade_every = 1\nxfade_switch = 3\n"
                   "xfade_lfo = 0\n");
    start();
    LaneB& b = show->lane_b();
    Crossfader& xf = show->crossfader();
    EXPECT_TRUE(b.armed());  // re-armed at the end of start-up, then auto
    SeqLane& lane = show->sequencer().lane(LaneIndex::B);
    EXPECT_TRUE(lane.auto_advance);
    EXPECT_EQ(lane.bar_offset, 5);
    EXPECT_TRUE(b.auto_toggle()->is_pressed());
    EXPECT_TRUE(b.arm_toggle()->is_pressed());
    EXPECT_DOUBLE_EQ(b.bar_offset_slider()->slider()->value(), 5.0);
    EXPECT_DOUBLE_EQ(maker.mix->opacity, 0.3);
    EXPECT_EQ(xf.mode_button()->text(), "XFADE MODE: AUDIO");
    EXPECT_EQ(xf.every_button()->text(), "BEAT EVERY: 2");
    EXPECT_EQ(xf.switch_button()->text(), "SWITCH: 4 BEATS");
    EXPECT_EQ(xf.lfo_button()->text(), "LFO PERIOD: 1 BARS");
    EXPECT_DOUBLE_EQ(xf.slider()->slider()->value(), 0.3);

    xf.mode_button()->activate();  // AUDIO -> LFO
    EXPECT_EQ(xf.mode_button()->text(), "XFADE MODE: LFO");
    xf.lfo_button()->activate();
    b.bar_offset_slider()->step(+1);
    show->sequencer().set_lane_auto(LaneIndex::B, false);  // the strip switched it off
    frame();
    EXPECT_FALSE(b.auto_toggle()->is_pressed());
    b.arm_toggle()->set_pressed(false);
    ASSERT_TRUE(show->settings().save());
    SectionedConfigFile f;
    ASSERT_TRUE(f.load((dir.path() / "settings.cfg").string()).ok());
    EXPECT_EQ(f.get_bool("seq", "lane_b_armed", true), false);
    EXPECT_EQ(f.get_bool("seq", "lane_b_auto", true), false);
    EXPECT_EQ(f.get_int("seq", "lane_b_bar_offset", 0), 6);
    EXPECT_EQ(f.get_int("seq", "xfade_mode", 0), 3);
    EXPECT_EQ(f.get_int("seq", "xfade_lfo", 0), 1);
    EXPECT_EQ(f.get_int("seq", "xfade_switch", 0), 3);
    EXPECT_EQ(f.get_int("seq", "lane_b_source", 9), 0);
}

}  // namespace
}  // namespace vxr

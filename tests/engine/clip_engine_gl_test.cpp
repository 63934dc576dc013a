#include "engine/clip_engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/log.h"
#include "tests/engine/lane_gl_fixture.h"
#include "tests/support/clip_fixtures.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

// One lane on tiny decoders, stepped frame by frame on a fake clock. A frame waits (bounded) until both
// players have decoded what is due, then runs the frame loop's order: worker answers, the lane's step,
// deferred calls, render (with its drawn-frame notifications).
class ClipEngineTest : public test::LaneGlTest {
protected:
    std::string clips_dir() const { return (tmp / "data" / "clips").string(); }
    void put_clip(const std::string& name, int family, int frames = 10) {
        ASSERT_TRUE(test::make_clip(clips_dir() + "/" + name, {.width = 32, .height = 18, .frames = frames, .clip = family}));
    }
    void put_bytes(const std::string& name, const std::string& bytes) { tmp.write("data/clips/" + name, bytes); }

    void make(int start_index = 0) {
        make_storage();
        ClipEngineOptions o = lane_options(32, 18);
        o.random = [this] { return rng++ * 2654435761u; };
        engine = std::make_unique<ClipEngine>(std::move(o));
        engine->start_index = start_index;
        engine->clip_changed.connect([this](const std::string& name, int i, int n) {
            changes.push_back(name + "#" + std::to_string(i) + "/" + std::to_string(n));
        });
        engine->swap_held.connect([this] { ++holds; });
        engine->active_texture_changed.connect([this](std::shared_ptr<Texture> t) { textures.push_back(t); });
    }

    void frame(double dt = 1.0 / 30) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        engine->player->wait_decoded(5000);
        engine->back_player().wait_decoded(5000);
        queue.drain();
        engine->process(dt);
        run_deferred();
        gfx->graph().render_frame();
    }
    bool frames_until(const std::function<bool()>& done, int max_frames = 60) {
        for (int i = 0; i < max_frames; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    test::FrameId on_air() {
        Image im = read_back(*engine->active_texture());
        return test::identify_frame(im.pixel(16, 9));
    }
    test::FrameId standby() {
        Image im = read_back(*engine->back_target().texture());
        return test::identify_frame(im.pixel(16, 9));
    }
    void start_warm(int start_index = 0) {
        make(start_index);
        ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    }

    std::uint32_t rng = 1;
    std::vector<std::string> changes;
    std::vector<std::shared_ptr<Texture>> textures;
    int holds = 0;
};

TEST_F(ClipEngineTest, StartsAfterItsFrameWithTheStartIndexAndWarmsTheFollowingClip) {
    for (int i = 0; i < 4; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    LogCapture log;
    make(2);
    std::vector<int> ready;
    engine->clips_ready.connect([&](int n) {
        ready.push_back(n);
        // Listeners may reorder before the start index plays.
        engine->set_order({engine->clips[3], engine->clips[2], engine->clips[1], engine->clips[0]});
    });
    EXPECT_TRUE(engine->clips.empty()) << "the start waits for the end of the frame";
    frame();
    EXPECT_EQ(ready, std::vector<int>{4});
    EXPECT_EQ(changes, std::vector<std::string>{"c1.mp4#2/4"});
    ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    EXPECT_EQ(engine->cued_index(), 3);
    EXPECT_EQ(on_air().clip, 1);
    EXPECT_EQ(standby(), (test::FrameId{0, 0})) << "the standby holds the cued clip's first frame";
    EXPECT_TRUE(log.contains("[ClipEngine] clips_dir = " + clips_dir())) << log.text();
    EXPECT_TRUE(log.contains("[ClipEngine] found 4 clip(s)"));
    EXPECT_TRUE(log.contains("[ClipEngine] cue -> #4/4 c0.mp4 on DecoderB"));
    EXPECT_TRUE(log.contains("[ClipEngine] loaded #4/4 on DecoderB: 30 fps · 10 frames"));
    EXPECT_TRUE(log.contains("[ClipEngine] cue ready on DecoderB (#4)"));
}

TEST_F(ClipEngineTest, AnEmptyFolderReportsMissingAndEveryOperationDoesNothing) {
    make();
    std::vector<std::string> missing;
    engine->clip_missing.connect([&](const std::string& d) { missing.push_back(d); });
    frame();
    EXPECT_EQ(missing, std::vector<std::string>{clips_dir()});
    engine->play_index(3);
    engine->jump(1);
    engine->swap();
    engine->next_clip();
    engine->random_live_clip();
    engine->recue();
    frame();
    EXPECT_EQ(engine->current_index, -1);
    EXPECT_EQ(engine->cued_index(), -1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(holds, 0);
}

// The exchange: the very next drawn frame shows the cued clip's first frame, then it plays on; the
// lane cues the following clip on the decoder that went off air, CUE_DELAY_SEC later.
TEST_F(ClipEngineTest, AnExchangeShowsTheCuedClipsFirstFrameInTheNextDrawnFrame) {
    for (int i = 0; i < 3; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    start_warm();
    for (int i = 0; i < 4; ++i) frame();  // the on-air clip plays on
    EXPECT_EQ(on_air().clip, 0);
    EXPECT_GT(on_air().frame, 0);
    RenderTarget* old_front = &engine->front_target();
    const auto before = engine->active_texture();

    engine->swap();
    EXPECT_EQ(engine->current_index, 1);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_NE(textures[0], before);
    EXPECT_EQ(textures[0], engine->active_texture());
    EXPECT_EQ(changes.back(), "c1.mp4#1/3");
    EXPECT_FALSE(engine->is_cue_ready());
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{1, 0}));
    EXPECT_EQ(old_front->update_mode(), UpdateMode::DISABLED);
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{1, 1}));
    EXPECT_EQ(engine->cued_index(), 1) << "the cue stays spent until the delay has passed";
    frame(ClipEngine::CUE_DELAY_SEC);
    EXPECT_EQ(engine->cued_index(), 2);
    EXPECT_EQ(&engine->back_target(), old_front);
    ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    EXPECT_EQ(standby(), (test::FrameId{2, 0}));
}

TEST_F(ClipEngineTest, ASwapOnAColdCueIsHeldAndNothingSwapsByItselfLater) {
    for (int i = 0; i < 3; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    LogCapture log;
    make();
    ASSERT_TRUE(frames_until([&] { return engine->cued_index() == 1; }));
    ASSERT_FALSE(engine->is_cue_ready());
    const auto tex = engine->active_texture();
    engine->swap();
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(engine->swap_holds(), 1);
    EXPECT_TRUE(log.contains("[ClipEngine] swap HELD (#2 not warm yet) — holds=1")) << log.text();
    EXPECT_EQ(engine->current_index, 0);
    ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(engine->current_index, 0);
    EXPECT_EQ(engine->active_texture(), tex);
    EXPECT_EQ(on_air().clip, 0);
}

// Jumps: to the warm cue at once; to another clip as soon as it is warm, with its first frame; a jump
// made while the cue delay is pending is not overtaken by the delayed cue.
TEST_F(ClipEngineTest, JumpsSwapWhenWarmAndAreNotOvertakenByTheCueDelay) {
    for (int i = 0; i < 4; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    start_warm();
    engine->jump(1);  // the warm cue
    EXPECT_EQ(engine->current_index, 1) << "swapped at once";
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{1, 0}));

    engine->jump(3);  // the delay from the exchange above is still pending
    EXPECT_TRUE(engine->is_jump_waiting());
    frame(ClipEngine::CUE_DELAY_SEC);  // long enough for the delay to expire before the jump's cue is warm
    ASSERT_TRUE(frames_until([&] { return engine->current_index == 3; }));
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{3, 0}));
    EXPECT_EQ(changes, (std::vector<std::string>{"c0.mp4#0/4", "c1.mp4#1/4", "c3.mp4#3/4"}));

    // Jumping to the clip on air plays it again from its first frame.
    frame(ClipEngine::CUE_DELAY_SEC);
    frame();
    frame();
    engine->jump(3);
    ASSERT_TRUE(frames_until([&] { return !engine->is_jump_waiting(); }));
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{3, 0}));
}

// A cue replaced while its open is on its way: the older open's loaded notification (already queued)
// and drawn frame never mark the newer cue warm, so the jump airs its own clip's first frame.
TEST_F(ClipEngineTest, AJumpWhileCueingNeverAirsTheReplacedCue) {
    for (int i = 0; i < 4; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    start_warm();
    engine->swap();               // on air: 1
    frame(ClipEngine::CUE_DELAY_SEC);  // the delay passes: 2 is cued on the standby
    ASSERT_EQ(engine->cued_index(), 2);
    ASSERT_TRUE(engine->back_player().wait_decoded(5000));  // its loaded notification is now queued
    engine->jump(0);
    std::vector<test::FrameId> aired;
    ASSERT_TRUE(frames_until([&] {
        aired.push_back(on_air());
        return engine->current_index == 0;
    }));
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{0, 0}));

    // Replaced within the one frame its warm-up draws: the loaded cue's drawn frame must not count.
    frame(ClipEngine::CUE_DELAY_SEC);  // 1 is cued
    ASSERT_EQ(engine->cued_index(), 1);
    ASSERT_TRUE(engine->back_player().wait_decoded(5000));
    queue.drain();  // loaded: the warm-up of 1 asks for its frame to be drawn
    engine->jump(3);
    run_deferred();
    gfx->graph().render_frame();
    EXPECT_FALSE(engine->is_cue_ready() && engine->cued_index() == 3 && engine->back_player().shown_token() !=
                 engine->back_player().token());
    for (const auto& f : aired) EXPECT_NE(f.clip, 2) << "the replaced cue never went on air";
    aired.clear();
    ASSERT_TRUE(frames_until([&] {
        frame();
        aired.push_back(on_air());
        return engine->current_index == 3;
    }));
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{3, 0}));
    for (const auto& f : aired) EXPECT_NE(f.clip, 1) << "the replaced cue never went on air";
}

TEST_F(ClipEngineTest, RenderingOffStopsTheOnAirTargetAndDropsAWaitingJumpButTheCueStillWarms) {
    for (int i = 0; i < 3; ++i) put_clip("c" + std::to_string(i) + ".mp4", i);
    start_warm();
    engine->swap();
    frame(ClipEngine::CUE_DELAY_SEC);
    engine->jump(0);
    ASSERT_TRUE(engine->is_jump_waiting());
    engine->set_rendering(false);
    EXPECT_FALSE(engine->is_jump_waiting());
    EXPECT_EQ(engine->front_target().update_mode(), UpdateMode::DISABLED);
    ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    EXPECT_EQ(engine->current_index, 1);
    engine->set_rendering(true);
    EXPECT_EQ(engine->front_target().update_mode(), UpdateMode::ALWAYS);

    // With processing off, swaps do nothing and the cue delay stands still.
    engine->set_processing(false);
    engine->swap();
    EXPECT_EQ(engine->current_index, 1);
    EXPECT_EQ(holds, 0);
}

// Broken files in the folder, wherever the lane starts: each fails once, with one log line, and is passed
// over, on air (a hard cut) or on the standby (a cue), so the lane ends on the good clip; failed clips are
// not opened again, so the good clip is then cued on itself.
TEST_F(ClipEngineTest, AFolderOfBrokenClipsEndsOnTheGoodOneWithOneLogLinePerFailedClip) {
    struct Case {
        int start;
        std::vector<std::string> lines;  // one each, among others
    };
    const std::vector<Case> cases = {
        {0, {"open FAILED a_truncated.mp4 on DecoderA", "cue FAILED #2 b_empty.mp4 on DecoderB",
             "cue FAILED #3 c_text.mp4 on DecoderB"}},
        {1, {"open FAILED b_empty.mp4 on DecoderA", "cue FAILED #3 c_text.mp4 on DecoderB",
             "cue FAILED #1 a_truncated.mp4"}},
        {3, {"cue FAILED #1 a_truncated.mp4", "cue FAILED #2 b_empty.mp4", "cue FAILED #3 c_text.mp4"}},
    };
    put_clip("d_good.mp4", 3);
    {
        std::string bytes = test::read_file(fs::path(clips_dir()) / "d_good.mp4");
        put_bytes("a_truncated.mp4", bytes.substr(0, bytes.size() / 3));
    }
    put_bytes("b_empty.mp4", "");
    put_bytes("c_text.mp4", "not a video at all\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        engine.reset();
        changes.clear();
        LogCapture log;
        make(c.start);
        int unplayable = 0;
        engine->clips_unplayable.connect([&] { ++unplayable; });
        ASSERT_TRUE(frames_until([&] { return engine->current_index == 3 && engine->cued_index() == 3 &&
                                              engine->is_cue_ready(); }, 90)) << log.text();
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_EQ(on_air().clip, 3);
        EXPECT_EQ(changes.back(), "d_good.mp4#3/4");
        EXPECT_EQ(standby(), (test::FrameId{3, 0}));
        const std::string text = log.text();
        for (const std::string& line : c.lines) {
            const std::size_t at = text.find("[ClipEngine] " + line);
            EXPECT_NE(at, std::string::npos) << line << "\n" << text;
            EXPECT_EQ(text.find("[ClipEngine] " + line, at + 1), std::string::npos) << "once: " << line;
        }
        std::size_t failed_lines = 0;
        for (std::size_t at = text.find("FAILED"); at != std::string::npos; at = text.find("FAILED", at + 1))
            ++failed_lines;
        EXPECT_EQ(failed_lines, 3u) << text;
        EXPECT_EQ(unplayable, 0);
        if (c.start == 1) {
            EXPECT_TRUE(log.contains("[video] DecoderA: cannot play"));
        }
    }
}

// The clip on air fails while a good clip is warm on the standby: the lane airs that clip at once, and
// when its processing is off (lane B disarmed), as soon as it is turned on again. A clip that plays and
// then fails where its data ends (a copy stopped part-way, its index written first) is left the same way.
TEST_F(ClipEngineTest, AFailedClipOnAirAirsTheWarmCue) {
    put_clip("a_good.mp4", 0);
    put_clip("b_good.mp4", 1);
    const std::string index_first = (tmp / "index_first.mp4").string();
    {
        const std::string whole = (tmp / "whole.mp4").string();
        ASSERT_TRUE(test::make_clip(whole, {.width = 32, .height = 18, .frames = 90, .clip = 2}));
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i \"" + whole +
                                "\" -c copy -movflags +faststart \"" + index_first + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        fs::resize_file(index_first, fs::file_size(index_first) * 3 / 10);
    }
    struct Case {
        const char* what;
        bool processing;
        bool plays_first;  // the index-first file, else an empty one
        std::string airs;  // the clip the failure hands over to
    };
    const std::vector<Case> cases = {
        {"empty", true, false, "b_good.mp4#1/3"},
        {"empty, lane not processing", false, false, "b_good.mp4#1/3"},
        {"data ends early", true, true, "a_good.mp4#0/3"},  // its load cued the clip after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(fs::path(clips_dir()) / "c_broken.mp4");
        if (c.plays_first) fs::copy_file(index_first, fs::path(clips_dir()) / "c_broken.mp4");
        else put_bytes("c_broken.mp4", "");
        engine.reset();
        textures.clear();
        start_warm();
        ASSERT_EQ(engine->cued_index(), 1);
        engine->set_processing(c.processing);
        engine->play_index(2);  // a hard cut to the broken file
        if (c.processing) {
            ASSERT_TRUE(frames_until([&] { return engine->current_index != 2; }, 150));
        } else {
            ASSERT_TRUE(frames_until([&] { return engine->player->is_failed(); }));
            for (int i = 0; i < 3; ++i) frame();
            EXPECT_EQ(engine->current_index, 2) << "a lane that does not process does not swap";
            engine->set_processing(true);
            frame();
        }
        EXPECT_EQ(changes.back(), c.airs);
        EXPECT_EQ(textures.size(), 1u) << "an exchange";
        EXPECT_EQ(on_air().frame, 0);
        EXPECT_TRUE(engine->back_player().is_failed());
    }
}

// NEXT over files not yet known to fail jumps on past each as it fails; PREV over files known to have
// failed passes them over without opening them again. Neither announces a failed clip as on air.
TEST_F(ClipEngineTest, NextAndPrevOverFailedFilesLandOnAPlayableClip) {
    put_clip("a_good.mp4", 0);
    put_bytes("b_empty.mp4", "");
    {
        std::string bytes = test::read_file(fs::path(clips_dir()) / "a_good.mp4");
        put_bytes("c_truncated.mp4", bytes.substr(0, bytes.size() / 3));
    }
    put_clip("d_good.mp4", 3);
    LogCapture log;
    make();
    engine->next_index_provider = [] { return 3; };  // the lane never cues the broken files itself
    ASSERT_TRUE(frames_until([&] { return engine->is_cue_ready(); }));
    ASSERT_EQ(engine->cued_index(), 3);
    engine->next_clip();
    ASSERT_TRUE(frames_until([&] { return engine->current_index != 0; }));
    EXPECT_EQ(engine->current_index, 3);
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{3, 0}));
    EXPECT_TRUE(log.contains("cue FAILED #2 b_empty.mp4")) << log.text();
    EXPECT_TRUE(log.contains("cue FAILED #3 c_truncated.mp4"));
    EXPECT_EQ(changes, (std::vector<std::string>{"a_good.mp4#0/4", "d_good.mp4#3/4"}));

    for (int i = 0; i < 4; ++i) frame(ClipEngine::CUE_DELAY_SEC);
    log.clear();
    engine->prev_clip();
    ASSERT_TRUE(frames_until([&] { return engine->current_index != 3; }));
    EXPECT_EQ(engine->current_index, 0);
    frame();
    EXPECT_EQ(on_air(), (test::FrameId{0, 0}));
    EXPECT_FALSE(log.contains("b_empty")) << log.text();
    EXPECT_FALSE(log.contains("c_truncated"));
}

// Nothing playable: the clip on air failed and so does every clip passed over to. The lane keeps the
// last good picture, says so once, and opens nothing more, whatever is pressed; a rescan gives the
// clips another chance.
TEST_F(ClipEngineTest, WithNothingPlayableTheLaneHoldsItsLastPictureAndReportsOnce) {
    put_clip("a_good.mp4", 2);
    put_bytes("b_empty.mp4", "");
    put_bytes("c_text.mp4", "not a video at all\n");
    LogCapture log;
    make();
    engine->next_index_provider = [] { return -1; };  // the standby stays idle
    int unplayable = 0;
    engine->clips_unplayable.connect([&] { ++unplayable; });
    ASSERT_TRUE(frames_until([&] { return engine->player->is_open(); }));
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(on_air().clip, 2);
    const test::FrameId last = on_air();
    // a's file is replaced by a broken one; the player keeps the open one.
    tmp.write("a_broken", "broken");
    fs::rename(tmp / "a_broken", fs::path(clips_dir()) / "a_good.mp4");

    engine->play_index(1);
    ASSERT_TRUE(frames_until([&] { return unplayable > 0; })) << log.text();
    EXPECT_TRUE(log.contains("[ClipEngine] no playable clip left (3 failed): holding the picture on DecoderA"));
    const auto on_air_token = engine->player->token();
    const auto standby_token = engine->back_player().token();
    const std::string text = log.text();
    for (int i = 0; i < 30; ++i) frame();
    engine->next_clip();
    engine->prev_clip();
    engine->jump(2);
    engine->play_index(0);
    engine->recue();
    engine->swap();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(unplayable, 1);
    EXPECT_EQ(engine->player->token(), on_air_token) << "nothing more opened";
    EXPECT_EQ(engine->back_player().token(), standby_token);
    EXPECT_EQ(log.text().find("FAILED", text.size()), std::string::npos) << log.text().substr(text.size());
    EXPECT_EQ(on_air(), last) << "the last good picture stays";

    put_clip("a_good.mp4", 4);
    engine->scan();
    engine->play_index(0);
    ASSERT_TRUE(frames_until([&] { return engine->player->is_open(); }));
    EXPECT_EQ(on_air().clip, 4);
}

}  // namespace
}  // namespace vxr

namespace vxr {
namespace {

// Index rules, on files that need not decode.
class ClipEngineIndexTest : public ClipEngineTest {
protected:
    void SetUp() override {
        ClipEngineTest::SetUp();
        for (const char* n : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"}) put_bytes(n, "x");
        make();
        frame();
    }
    std::string path(char c) const { return clips_dir() + "/" + c + ".mp4"; }
};

TEST_F(ClipEngineIndexTest, HardCutsWrapIntoTheList) {
    const std::vector<std::pair<int, int>> cases = {{-1, 4}, {7, 2}, {5, 0}, {-6, 4}, {3, 3}};
    for (const auto& [asked, played] : cases) {
        engine->play_index(asked);
        EXPECT_EQ(engine->current_index, played) << asked;
        EXPECT_EQ(changes.back(), std::string(1, static_cast<char>('a' + played)) + ".mp4#" + std::to_string(played) + "/5");
    }
}

TEST_F(ClipEngineIndexTest, LiveSetRules) {
    struct Case {
        std::vector<char> live;
        int current;
        int next;
    };
    const std::vector<Case> cases = {
        {{'b', 'd'}, 3, 1}, {{'b', 'd'}, 0, 1}, {{'b', 'd'}, 1, 3}, {{}, 4, 0}, {{}, 2, 3}, {{'c'}, 2, 2},
    };
    for (const auto& c : cases) {
        std::vector<ClipPath> live;
        for (char l : c.live) live.push_back(path(l));
        engine->set_live(live);
        engine->current_index = c.current;
        EXPECT_EQ(engine->next_live_index(), c.next) << c.current;
    }
    engine->set_live({path('b'), path('d')});
    EXPECT_EQ(engine->live_indices(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(engine->is_live(path('a')));
    engine->current_index = 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(engine->random_live_index(), 3);
    engine->set_live({path('c')});
    EXPECT_EQ(engine->random_live_index(), 2);
    engine->random_live_clip();
    EXPECT_EQ(engine->current_index, 2);
    engine->set_live({});
    for (int i = 0; i < 10; ++i) {
        const int before = engine->current_index;
        engine->random_clip();
        EXPECT_NE(engine->current_index, before);
    }
}

TEST_F(ClipEngineIndexTest, SetOrderIgnoresUnknownAndRepeatedPathsAndKeepsTheClipsOnAirAndCued) {
    engine->play_index(2);  // c
    engine->recue();        // cues d
    ASSERT_EQ(engine->cued_index(), 3);
    engine->set_order({path('e'), "/elsewhere/x.mp4", path('c'), path('e'), path('a')});
    const std::vector<ClipPath> want = {path('e'), path('c'), path('a'), path('b'), path('d')};
    EXPECT_EQ(engine->clips, want);
    EXPECT_EQ(engine->current_index, 1);
    EXPECT_EQ(engine->cued_index(), 4);
}

TEST_F(ClipEngineIndexTest, NextClipCutsBeforeTheFirstCueAndJumpsAfterIt) {
    // These files fail to open, which cues the following clip: look before any answer is drained.
    engine.reset();
    make();
    run_deferred();  // the start: scan, play index 0
    ASSERT_EQ(engine->current_index, 0);
    ASSERT_EQ(engine->cued_index(), -1);
    engine->next_clip();
    EXPECT_EQ(engine->current_index, 1) << "a hard cut";
    EXPECT_FALSE(engine->is_jump_waiting());
    engine->recue();
    engine->next_clip();
    EXPECT_TRUE(engine->is_jump_waiting()) << "a jump, waiting for its cue";
    EXPECT_EQ(engine->cued_index(), 2);
    engine->prev_clip();
    EXPECT_EQ(engine->cued_index(), 0);
}

// None of these files opens: the lane passes over the failed clips to the live ones only, then reports.
TEST_F(ClipEngineIndexTest, ThePassOverKeepsParkedClipsOut) {
    LogCapture log;
    int unplayable = 0;
    engine->clips_unplayable.connect([&] { ++unplayable; });
    engine->set_live({path('b'), path('d')});
    ASSERT_TRUE(frames_until([&] { return unplayable > 0; })) << log.text();
    EXPECT_TRUE(log.contains("cue FAILED #2 b.mp4")) << log.text();
    EXPECT_TRUE(log.contains("cue FAILED #4 d.mp4"));
    EXPECT_FALSE(log.contains("c.mp4"));
    EXPECT_FALSE(log.contains("e.mp4"));
}

TEST_F(ClipEngineIndexTest, AProviderAnsweringNegativeCuesNothing) {
    engine->play_index(0);
    engine->recue();
    ASSERT_EQ(engine->cued_index(), 1);
    engine->next_index_provider = [] { return -1; };
    engine->recue();
    EXPECT_EQ(engine->cued_index(), 1) << "the standby keeps its clip";
    engine->next_index_provider = [] { return 9; };
    engine->recue();
    EXPECT_EQ(engine->cued_index(), 4) << "answers wrap";
}

TEST_F(ClipEngineIndexTest, ARescanKeepsTheClipOnAirAndTheCueByPathAndDropsAVanishedCue) {
    engine->play_index(2);  // c
    engine->recue();        // d
    put_bytes("0_first.mp4", "x");
    engine->scan();
    EXPECT_EQ(engine->clips.size(), 6u);
    EXPECT_EQ(engine->clips[engine->current_index], path('c'));
    EXPECT_EQ(engine->clips[engine->cued_index()], path('d'));
    fs::remove(path('d'));
    engine->scan();
    EXPECT_EQ(engine->cued_index(), -1);
    EXPECT_FALSE(engine->is_cue_ready());
    EXPECT_EQ(engine->clips[engine->current_index], path('c'));
    engine->swap();
    EXPECT_EQ(holds, 0) << "nothing cued: nothing to hold";
}

}  // namespace
}  // namespace vxr

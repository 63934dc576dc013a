#include "platform/media/video_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/os/log.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class VideoPlayerTest : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        target = std::make_unique<RenderTarget>(gfx->graph(), "t", 64, 36);
        player = make_player();
        player->place_in(*target, gfx->canvas(), gfx->shaders());
    }
    void TearDown() override {
        player.reset();
        target.reset();
        GlTest::TearDown();
    }
    std::unique_ptr<VideoPlayer> make_player(VideoPlayerOptions o = {}) {
        auto p = std::make_unique<VideoPlayer>(queue, clock, o);
        p->loaded.connect([this](VideoPlayer::Token t) { loaded_tokens.push_back(t); });
        p->failed.connect([this](VideoPlayer::Token t, const std::string& why) { failures.push_back({t, why}); });
        return p;
    }
    std::string clip(const std::string& name, test::ClipSpec spec = {}) {
        const std::string path = (tmp / name).string();
        EXPECT_TRUE(test::make_clip(path, spec));
        return path;
    }
    std::string block_clip(const std::string& name, const test::ClipSpec& spec) {
        const std::string path = (tmp / name).string();
        EXPECT_TRUE(test::make_block_clip(path, spec));
        return path;
    }
    // A block clip drawn into the 64x36 target: every block's centre in its colour, within 6 a channel;
    // `opaque` also wants alpha 255.
    static void expect_blocks(const Image& im, bool opaque) {
        for (int row = 0; row < test::BLOCK_ROWS; ++row) {
            for (int col = 0; col < test::BLOCK_COLS; ++col) {
                SCOPED_TRACE(testing::Message() << "block " << col << "," << row);
                const std::uint8_t* p = im.pixel(8 + 16 * col, 9 + 18 * row);
                const test::Rgb want = test::block_color(col, row);
                EXPECT_NEAR(p[0], want.r, 6);
                EXPECT_NEAR(p[1], want.g, 6);
                EXPECT_NEAR(p[2], want.b, 6);
                if (opaque) {
                    EXPECT_EQ(p[3], 255);
                }
            }
        }
    }
    bool wait_loaded() {
        return test::pump_until(queue, [&] { return player->is_open() || player->is_failed(); }, {player.get()});
    }
    // One frame: decode what is due now, draw, read the picture's centre.
    test::FrameId step() {
        EXPECT_TRUE(test::pump_until(queue, [&] { return player->decoded_to_now(); }, {player.get()}));
        gfx->graph().render_frame();
        Image im = read_back(*target);
        return test::identify_frame(im.pixel(32, 18));
    }
    void tick(int frames = 1, int fps = 30) { clock.advance_usec(1'000'000LL * frames / fps); }

    test::TempDir tmp;
    MainQueue queue;
    FakeClock clock;
    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<VideoPlayer> player;
    std::vector<VideoPlayer::Token> loaded_tokens;
    std::vector<std::pair<VideoPlayer::Token, std::string>> failures;
};

TEST_F(VideoPlayerTest, LoadsAndShowsTheFirstFrameWithTheStreamsFigures) {
    LogCapture log;
    const auto token = player->open(clip("a.mp4", {.frames = 10, .fps = 25, .clip = 2}));
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(loaded_tokens, std::vector<VideoPlayer::Token>{token});
    EXPECT_TRUE(failures.empty());
    EXPECT_NEAR(player->fps(), 25.0, 1e-6);
    EXPECT_EQ(player->frame_count(), 10);
    EXPECT_EQ(player->video_width(), 64);
    EXPECT_EQ(player->video_height(), 36);
    EXPECT_TRUE(player->is_playing()) << "auto-play is on by default";
    EXPECT_EQ(step(), (test::FrameId{2, 0}));
    EXPECT_EQ(player->shown_token(), token);
    EXPECT_TRUE(log.contains("[video] video: ")) << log.text();
}

// Every upload path and colour convention ends in the clip's own colours.
TEST_F(VideoPlayerTest, ConvertsEveryPixelLayoutAndMatrixToTheSourceColours) {
    const std::vector<std::pair<std::string, test::ClipSpec>> cases = {
        {"untagged SD 4:2:0 (BT.601)", {.clip = 1}},
        {"tagged BT.709", {.clip = 2, .matrix = "bt709", .tagged = true}},
        {"tagged BT.601 in HD", {.width = 1280, .height = 720, .frames = 2, .clip = 1, .tagged = true}},
        {"untagged HD (BT.709 assumed)", {.width = 1280, .height = 720, .frames = 2, .clip = 3, .matrix = "bt709"}},
        {"full range", {.clip = 4, .pix_fmt = "yuvj420p"}},
        {"nv12, raw in avi", {.clip = 1, .pix_fmt = "nv12"}},
        {"4:4:4", {.clip = 3, .pix_fmt = "yuv444p"}},
        {"matroska", {.clip = 2, .container = "mkv"}},
    };
    int n = 0;
    for (const auto& [what, spec] : cases) {
        SCOPED_TRACE(what);
        player = make_player();
        player->place_in(*target, gfx->canvas(), gfx->shaders());
        player->set_autoplay(false);
        const test::ClipSpec& s = spec;
        const std::string ext = s.container == "mkv" ? ".mkv" : s.pix_fmt == "nv12" ? ".avi" : ".mp4";
        player->open(clip("c" + std::to_string(n++) + ext, s));
        ASSERT_TRUE(wait_loaded());
        ASSERT_TRUE(player->is_open());
        gfx->graph().render_frame();
        Image im = read_back(*target);
        const std::uint8_t* p = im.pixel(32, 18);
        const test::Rgb want = test::frame_color(s.clip, 0);
        EXPECT_NEAR(p[0], want.r, 6);
        EXPECT_NEAR(p[1], want.g, 6);
        EXPECT_NEAR(p[2], want.b, 6);
        EXPECT_EQ(p[3], 255);
    }
}

// The planar YUV formats clips come in, each uploaded plane by plane at its own size and converted by the
// shader: every block of a block picture keeps its colour (a chroma plane read at the wrong size lands
// other blocks' colours in it), drawn at its size and magnified four times (where the filtering between
// blocks may only blend the neighbours, never overshoot or jump: 16-bit samples filter as one).
struct GpuFormatCase {
    const char* what;
    test::ClipSpec spec;
    FrameLayout layout;
};
const std::vector<GpuFormatCase> GPU_FORMATS = {
    {"4:2:0", {.pix_fmt = "yuv420p"}, FrameLayout::YUV420P},
    {"4:2:0 full range", {.pix_fmt = "yuvj420p"}, FrameLayout::YUV420P},
    {"4:2:2", {.pix_fmt = "yuv422p"}, FrameLayout::YUV422P},
    {"4:2:2 full range", {.pix_fmt = "yuvj422p"}, FrameLayout::YUV422P},
    {"4:2:2 BT.709 tagged", {.pix_fmt = "yuv422p", .matrix = "bt709", .tagged = true}, FrameLayout::YUV422P},
    {"4:4:4", {.pix_fmt = "yuv444p"}, FrameLayout::YUV444P},
    {"4:4:4 full range in matroska", {.pix_fmt = "yuvj444p", .container = "mkv"}, FrameLayout::YUV444P},
    {"4:2:0 10-bit", {.pix_fmt = "yuv420p10le"}, FrameLayout::YUV420P10},
    {"4:2:0 10-bit BT.709 tagged", {.pix_fmt = "yuv420p10le", .matrix = "bt709", .tagged = true},
     FrameLayout::YUV420P10},
    {"nv12", {.pix_fmt = "nv12"}, FrameLayout::NV12},
};

// One player each for the two sizes plays the whole table, so every change of layout re-allocates planes.
TEST_F(VideoPlayerTest, PlanarYuvFormatsConvertOnTheGpuToTheSourceColours) {
    RenderTarget big(gfx->graph(), "big", 64, 32);
    auto scaled = make_player();  // destroyed before `big`
    scaled->place_in(big, gfx->canvas(), gfx->shaders());
    scaled->set_autoplay(false);
    player->set_autoplay(false);
    int n = 0;
    for (const GpuFormatCase& c : GPU_FORMATS) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        player->open(block_clip("b" + std::to_string(n++) + ".clip", c.spec));
        ASSERT_TRUE(wait_loaded());
        ASSERT_TRUE(player->is_open());
        gfx->graph().render_frame();
        EXPECT_EQ(player->shown_layout(), c.layout);
        EXPECT_FALSE(log.contains("on the CPU")) << log.text();
        expect_blocks(read_back(*target), true);

        // A 16x8 picture drawn into 64x32: from the white block's centre down to the black one's below it
        // (luma alone changes, across the whole range) every channel falls and stays between the two.
        test::ClipSpec small = c.spec;
        small.width = 16;
        small.height = 8;
        scaled->open(block_clip("s" + std::to_string(n++) + ".clip", small));
        ASSERT_TRUE(test::pump_until(queue, [&] { return scaled->is_open() || scaled->is_failed(); }, {scaled.get()}));
        ASSERT_TRUE(scaled->is_open());
        gfx->graph().render_frame();
        EXPECT_EQ(scaled->shown_layout(), c.layout);
        Image up = read_back(big);
        const int x = 56, y0 = 8, y1 = 24;
        for (int ch = 0; ch < 3; ++ch) {
            const int top = up.pixel(x, y0)[ch], bottom = up.pixel(x, y1)[ch];
            EXPECT_GT(top - bottom, 180) << "channel " << ch;
            int prev = top;
            for (int y = y0 + 1; y <= y1; ++y) {
                const int v = up.pixel(x, y)[ch];
                EXPECT_LE(v, prev + 2) << "channel " << ch << " at y " << y;
                EXPECT_GE(v, bottom - 2) << "channel " << ch << " at y " << y;
                EXPECT_LE(v, top + 2) << "channel " << ch << " at y " << y;
                prev = v;
            }
        }
    }
}

// Every other pixel format is converted to RGBA on the decoding thread, and says so once per clip.
TEST_F(VideoPlayerTest, OtherPixelFormatsAreConvertedOnTheCpuAndNamedOnce) {
    const std::vector<test::ClipSpec> specs = {
        {.frames = 4, .pix_fmt = "bgr24"},
        {.frames = 4, .pix_fmt = "yuv422p10le"},
    };
    int n = 0;
    for (const test::ClipSpec& spec : specs) {
        SCOPED_TRACE(spec.pix_fmt);
        LogCapture log;
        player = make_player();
        player->place_in(*target, gfx->canvas(), gfx->shaders());
        player->open(block_clip("o" + std::to_string(n++) + ".clip", spec));
        ASSERT_TRUE(wait_loaded());
        ASSERT_TRUE(player->is_open());
        for (int i = 0; i < 10; ++i) {  // past the end and round again
            step();
            tick();
        }
        EXPECT_EQ(player->shown_layout(), FrameLayout::RGBA);
        expect_blocks(read_back(*target), false);
        const std::string text = log.text();
        const std::string line = "pixel format " + spec.pix_fmt + " has no GPU conversion";
        const std::size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once per clip: " << text;
    }
}

// Anything that is not a playable local video fails with a reason and a log line, never loads.
TEST_F(VideoPlayerTest, RefusesFilesThatAreNotPlayableVideos) {
    const std::string good = clip("good.mp4");
    std::string bytes = test::read_file(good);
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, '\0');
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.mp4", ""},
        {"text.mp4", "this is not a video, only some words renamed to look like one\n"},
        {"truncated.mp4", bytes.substr(0, 200)},
        {"playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" + good + "\n#EXT-X-ENDLIST\n"},
        {"concat.mp4", "ffconcat version 1.0\nfile '" + good + "'\n"},
        {"picture.mp4", png},
    };
    for (const auto& [name, content] : files) tmp.write(name, content);
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back((tmp / f.first).string());
    paths.push_back((tmp / "missing.mp4").string());
    paths.push_back("");
    paths.push_back(tmp.path().string());  // a folder

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        failures.clear();
        loaded_tokens.clear();
        const auto token = player->open(path);
        ASSERT_TRUE(wait_loaded());
        EXPECT_FALSE(player->is_open());
        EXPECT_TRUE(loaded_tokens.empty());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, token);
        EXPECT_FALSE(failures[0].second.empty());
        EXPECT_TRUE(log.contains("cannot play")) << log.text();
    }

    // Frame-size caps.
    VideoPlayerOptions small;
    small.limits.max_width = 32;
    player = make_player(small);
    failures.clear();
    player->open(good);
    ASSERT_TRUE(wait_loaded());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].second.find("refused"), std::string::npos) << failures[0].second;
}

// A newer open makes the older one's answers stale, even when they are already on their way.
TEST_F(VideoPlayerTest, ANewerOpenSupersedesAnOlderOneWhoseAnswerIsAlreadyQueued) {
    const std::string a = clip("a.mp4", {.clip = 1}), b = clip("b.mp4", {.clip = 3});
    const auto ta = player->open(a);
    // Let A decode its first frame so that its loaded notification sits in the queue, undrained.
    ASSERT_TRUE(player->wait_decoded(10000));
    const auto tb = player->open(b);
    ASSERT_TRUE(test::pump_until(queue, [&] { return player->is_open(); }, {player.get()}));
    EXPECT_NE(ta, tb);
    EXPECT_EQ(loaded_tokens, std::vector<VideoPlayer::Token>{tb});
    EXPECT_EQ(step(), (test::FrameId{3, 0}));

    // Superseding a load by a failing open: only the failure is reported, and the failure of an
    // open that was itself superseded is not.
    loaded_tokens.clear();
    player->open(a);
    const auto tm = player->open((tmp / "missing.mp4").string());
    const auto tc = player->open(b);
    ASSERT_TRUE(test::pump_until(queue, [&] { return player->is_open(); }, {player.get()}));
    EXPECT_EQ(loaded_tokens, std::vector<VideoPlayer::Token>{tc});
    for (const auto& f : failures) EXPECT_NE(f.first, tm);
}

TEST_F(VideoPlayerTest, PlaysOnTheClockAndPauseKeepsTheShownFrame) {
    player->open(clip("a.mp4", {.frames = 10, .clip = 1}));
    ASSERT_TRUE(wait_loaded());
    EXPECT_EQ(step().frame, 0);
    EXPECT_EQ(step().frame, 0) << "no time passed";
    tick();
    EXPECT_EQ(step().frame, 1);
    tick();
    EXPECT_EQ(step().frame, 2);
    player->pause();
    tick(5);
    EXPECT_EQ(step(), (test::FrameId{1, 2}));
    // A target that is enabled again redraws the same paused frame.
    target->set_update_mode(UpdateMode::DISABLED);
    gfx->graph().render_frame();
    target->set_update_mode(UpdateMode::ALWAYS);
    EXPECT_EQ(step(), (test::FrameId{1, 2}));
    player->play();
    EXPECT_EQ(step().frame, 2) << "the clock starts again at the first draw after play";
    tick();
    EXPECT_EQ(step().frame, 3);
}

// A 30 fps clip in a 60 fps show: the target draws when a frame arrives and keeps its picture in between,
// and every frame read back is the one due.
TEST_F(VideoPlayerTest, BetweenItsFramesTheTargetKeepsThePictureItHolds) {
    player->open(clip("a.mp4", {.frames = 10, .clip = 1}));
    ASSERT_TRUE(wait_loaded());
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i) {
        shown.push_back(step().frame);
        tick(1, 60);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(target->frames_kept(), 4u);
    EXPECT_EQ(target->frames_drawn(), 8u);
}

TEST_F(VideoPlayerTest, SpeedDropsTheFramesItSkipsAndIsClamped) {
    player->open(clip("a.mp4", {.frames = 10}));
    ASSERT_TRUE(wait_loaded());
    player->set_speed(3.0);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(step().frame);
        tick();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(player->frames_shown(), 4) << "frames skipped over are never uploaded";

    const std::vector<std::pair<double, double>> clamps = {{50.0, 10.0}, {0.2, 1.0}, {NAN, 1.0}, {2.5, 2.5}};
    for (const auto& [in, want] : clamps) {
        player->set_speed(in);
        EXPECT_EQ(player->speed(), want) << in;
    }
}

// At top speed with the clock a whole second of clip further at every draw, the decoder is far behind
// each time: it skips the frames nothing refers to and throws away those already overtaken, so the
// picture stays with the clock and only the drawn frames are uploaded.
TEST_F(VideoPlayerTest, ADecoderFarBehindSkipsAndDropsFramesAndStaysWithTheClock) {
    player->open(clip("long.mp4", {.width = 320, .height = 180, .frames = 300, .clip = 3, .b_frames = true}));
    ASSERT_TRUE(wait_loaded());
    player->set_speed(VideoPlayer::MAX_SPEED);
    EXPECT_EQ(step(), (test::FrameId{3, 0}));
    const int draws = 8;
    for (int k = 1; k <= draws; ++k) {
        SCOPED_TRACE(testing::Message() << "draw " << k);
        clock.advance_usec(100'000);  // 1 s of clip at 10x
        const test::FrameId shown = step();
        const double want = k;  // the clip time the clock has reached
        EXPECT_LE(player->shown_time(), want + 0.01);
        EXPECT_GE(player->shown_time(), want - 0.1) << "fell behind the clock";
        const int frame = static_cast<int>(std::lround(player->shown_time() * 30));
        EXPECT_EQ(shown, (test::FrameId{3, frame % 11})) << "the picture is the frame of that time";
    }
    EXPECT_EQ(player->frames_shown(), draws + 1) << "overtaken frames are never uploaded";
    const int passed = draws * 30;
    EXPECT_LT(player->shown_frame(), passed * 9 / 10) << "frames were skipped, not all decoded";
    EXPECT_GT(player->shown_frame(), passed / 4);
}

TEST_F(VideoPlayerTest, LoopsBackToTheFirstFrameOrHoldsTheLastWithoutLoop) {
    player->open(clip("a.mp4", {.frames = 6}));
    ASSERT_TRUE(wait_loaded());
    std::vector<int> shown;
    for (int i = 0; i < 14; ++i) {
        shown.push_back(step().frame);
        tick();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1}));

    player->set_loop(false);
    player->open(clip("b.mp4", {.frames = 6, .clip = 2}));
    ASSERT_TRUE(wait_loaded());
    shown.clear();
    for (int i = 0; i < 9; ++i) {
        shown.push_back(step().frame);
        tick();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 5, 5}));
    EXPECT_TRUE(player->is_open());
}

// A clip removed from the folder while it plays goes on playing from the open file. One cut short in
// place has lost the rest of the clip, and one whose data ends far before the frames its index lists was
// cut off before it was opened: each ends in one failure and one log line, never in a hang.
TEST_F(VideoPlayerTest, AFileThatVanishesOrShrinksWhilePlayingNeverHangsThePlayer) {
    const std::string a = clip("a.mp4", {.width = 160, .height = 90, .frames = 10});
    player->open(a);
    ASSERT_TRUE(wait_loaded());
    step();
    fs::remove(a);
    for (int i = 1; i < 8; ++i) {
        tick();
        EXPECT_EQ(step().frame, i);
    }
    EXPECT_TRUE(failures.empty());

    // With its index ahead of the data, as a copy stopped part-way leaves it.
    const std::string index_first = (tmp / "index_first.mp4").string();
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i \"" +
                            clip("long.mp4", {.width = 160, .height = 90, .frames = 90, .clip = 2}) +
                            "\" -c copy -movflags +faststart \"" + index_first + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    struct Case {
        const char* what;
        std::string path;
        bool cut_while_playing;  // else cut before the open
        double keep;             // the share of the file's bytes left
    };
    const std::vector<Case> cases = {
        {"emptied in place", clip("b.mp4", {.width = 160, .height = 90, .frames = 10, .clip = 1}), true, 0.0},
        {"cut to half in place", clip("c.mp4", {.width = 160, .height = 90, .frames = 10, .clip = 3}), true, 0.5},
        {"index ahead of data cut off", index_first, false, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failures.clear();
        const auto cut = [&] { fs::resize_file(c.path, static_cast<std::uintmax_t>(fs::file_size(c.path) * c.keep)); };
        if (!c.cut_while_playing) cut();
        LogCapture log;
        const auto token = player->open(c.path);
        ASSERT_TRUE(wait_loaded());
        ASSERT_TRUE(player->is_open());
        step();
        if (c.cut_while_playing) cut();
        for (int i = 0; i < 120 && failures.empty(); ++i) {
            tick();
            step();  // each step is bounded; none may hang
        }
        for (int i = 0; i < 5; ++i) {  // and it is said once
            tick();
            step();
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, token);
        EXPECT_TRUE(player->is_failed());
        const std::string text = log.text();
        const std::string line = "cannot play " + c.path + ": ";
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one log line: " << text;
    }
}

TEST_F(VideoPlayerTest, AudioStreamsAreIgnored) {
    const std::string path = (tmp / "av.mp4").string();
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x36:r=30 -f lavfi -i "
        "sine=frequency=440 -t 0.3 -c:v libx264 -preset ultrafast -c:a aac -shortest \"" + path + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    player->open(path);
    ASSERT_TRUE(wait_loaded());
    EXPECT_TRUE(player->is_open());
    gfx->graph().render_frame();
    EXPECT_GT(read_back(*target).pixel(32, 18)[0], 200);
}

}  // namespace
}  // namespace vxr

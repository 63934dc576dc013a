#include "engine/thumbnail_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "platform/gfx/image_codec.h"
#include "platform/gfx/read_back.h"
#include "platform/os/log.h"
#include "tests/engine/lane_gl_fixture.h"
#include "tests/support/clip_fixtures.h"

namespace fs = std::filesystem;

namespace vxr {
namespace {

class ThumbnailTest : public test::LaneGlTest {
protected:
    void TearDown() override {
        thumbs.reset();
        library.reset();
        LaneGlTest::TearDown();
    }
    void put_clip(const std::string& name, int family) {
        ASSERT_TRUE(test::make_clip(data() + "/clips/" + name, {.width = 64, .height = 36, .frames = 3, .clip = family}));
    }
    void make() {
        make_storage();
        engine = std::make_unique<ClipEngine>(lane_options(16, 9));
        library = std::make_unique<ClipLibrary>(ClipLibraryOptions{storage.get(), data(), defer_fn()});
        library->bind(*engine);
        run_deferred();
        engine->set_rendering(false);  // only the extractor draws here
        thumbs = std::make_unique<ThumbnailService>(
            ThumbnailOptions{library.get(), storage.get(), gfx.get(), &queue, &clock, &worker});
        thumbs->thumbnail_ready.connect([this](const ClipId& id, std::shared_ptr<Texture> tex) { ready.push_back({id, tex}); });
    }
    // A frame; with `settle`, once the saves handed to the worker so far are done, so their answers are
    // in this frame's queue.
    void frame(double dt = 0.016) {
        if (VideoPlayer* p = thumbs->extractor_player()) p->wait_decoded(5000);
        if (settle) worker.wait_idle();
        queue.drain();
        thumbs->process(dt);
        run_deferred();
        gfx->graph().render_frame();
    }
    bool frames_until(const std::function<bool()>& done, int max_frames = 60) {
        for (int i = 0; i < max_frames && !done(); ++i) frame();
        return done();
    }

    Worker worker{"test_thumbs"};
    bool settle = true;
    std::unique_ptr<ClipLibrary> library;
    std::unique_ptr<ThumbnailService> thumbs;
    std::vector<std::pair<ClipId, std::shared_ptr<Texture>>> ready;
};

TEST_F(ThumbnailTest, MakesAThumbnailOnceFromTheFirstFrameAndLoadsItFromTheFileAfterwards) {
    put_clip("a.mp4", 2);
    make();
    const ClipId id = clip_id("a.mp4");
    LogCapture log;
    // The graph frames in which the extractor drew, and the one whose end announced the thumbnail.
    std::vector<std::uint64_t> extractor_frames;
    std::uint64_t ready_frame = 0;
    std::uint64_t extractor_seen = 0;
    auto watch = gfx->graph().frame_rendered.connect([&](std::uint64_t n) {
        for (RenderTarget* t : gfx->graph().order())
            if (t->name() == "ThumbExtractor" && t->frames_drawn() != extractor_seen) {
                extractor_seen = t->frames_drawn();
                extractor_frames.push_back(n);
            }
    });
    thumbs->thumbnail_ready.connect([&](const ClipId&, std::shared_ptr<Texture>) { ready_frame = gfx->graph().frame_count(); });
    thumbs->request(id);
    EXPECT_EQ(thumbs->gen_queue_size(), 1u);
    ASSERT_TRUE(frames_until([&] { return !ready.empty(); }));
    gfx->graph().frame_rendered.disconnect(watch);
    // Announced after the extractor's one drawn frame (the pixels come back a frame or two later, the save
    // on the worker), and nothing drawn meanwhile.
    ASSERT_FALSE(extractor_frames.empty());
    EXPECT_GT(ready_frame, extractor_frames.back());
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].first, id);
    EXPECT_EQ(ready[0].second->width(), 256);
    EXPECT_EQ(ready[0].second->height(), 144);
    EXPECT_TRUE(log.contains("[Thumbs] generated " + id + " (a.mp4) — 1 done")) << log.text();

    // The file: lossless WebP, 256x144, the clip's first frame, opaque.
    const std::string file = data() + "/thumbs/" + id + ".webp";
    EXPECT_EQ(library->get_clip(id)->thumb_cache_path, file);
    std::string bytes = test::read_file(file);
    Image im = decode_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(im.width, 256);
    ASSERT_EQ(im.height, 144);
    EXPECT_EQ(test::identify_frame(im.pixel(128, 72)), (test::FrameId{2, 0}));
    EXPECT_EQ(im.pixel(0, 0)[3], 255);
    // Lossless: the file holds exactly the picture that was announced, every pixel of it.
    const Image shown = read_back(*ready[0].second);
    ASSERT_EQ(shown.rgba.size(), im.rgba.size());
    EXPECT_TRUE(shown.rgba == im.rgba);

    // Again: read from the file, not generated.
    ready.clear();
    thumbs->request(id);
    EXPECT_EQ(thumbs->load_queue_size(), 1u);
    EXPECT_EQ(thumbs->gen_queue_size(), 0u);
    frame();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(thumbs->generated_count(), 1);
    EXPECT_EQ(read_back(*ready[0].second).width, 256);
}

// The encode and the save run on the worker: while it is held, the frames go on, the extractor is free for
// the next clip and the first is neither saved nor announced (nor made twice when asked again); once it
// runs, the picture saved and announced is the one the extractor drew, read back directly.
TEST_F(ThumbnailTest, EncodesAndSavesOnTheWorkerAndAnnouncesThePictureTheExtractorDrew) {
    put_clip("a.mp4", 2);
    put_clip("b.mp4", 3);
    make();
    settle = false;  // the worker is held below
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    worker.post([held] { held.wait(); });
    const ClipId a = clip_id("a.mp4"), b = clip_id("b.mp4");
    Image drawn_a;  // the extractor's last picture while making a, read back the direct way
    std::uint64_t seen = 0;
    auto watch = gfx->graph().frame_rendered.connect([&](std::uint64_t) {
        for (RenderTarget* t : gfx->graph().order())
            if (t->name() == "ThumbExtractor" && t->frames_drawn() != seen) {
                seen = t->frames_drawn();
                if (thumbs->busy_id() == a) drawn_a = read_back(*t->texture());
            }
    });
    thumbs->request(a);
    thumbs->request(b);
    ASSERT_TRUE(frames_until([&] { return thumbs->busy_id() == b; }));
    gfx->graph().frame_rendered.disconnect(watch);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(ready.empty());
    EXPECT_FALSE(fs::exists(data() + "/thumbs/" + a + ".webp"));
    EXPECT_TRUE(thumbs->is_pending(a));
    thumbs->request(a);
    EXPECT_EQ(thumbs->gen_queue_size(), 0u) << "a clip being saved is not made again";

    release.set_value();
    settle = true;
    ASSERT_TRUE(frames_until([&] { return ready.size() == 2; }));
    EXPECT_EQ(ready[0].first, a);
    EXPECT_EQ(ready[1].first, b);
    EXPECT_FALSE(thumbs->is_pending(a));
    ASSERT_FALSE(drawn_a.empty());
    for (std::size_t i = 3; i < drawn_a.rgba.size(); i += 4) drawn_a.rgba[i] = 255;
    const std::string bytes = test::read_file(data() + "/thumbs/" + a + ".webp");
    const Image saved = decode_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_TRUE(saved.rgba == drawn_a.rgba);
    EXPECT_TRUE(read_back(*ready[0].second).rgba == drawn_a.rgba);

    // A save that comes back after the service has gone is dropped, and still written.
    put_clip("c.mp4", 1);
    engine->scan();
    run_deferred();
    settle = false;
    std::promise<void> release2;
    std::shared_future<void> held2 = release2.get_future().share();
    worker.post([held2] { held2.wait(); });
    const ClipId c = clip_id("c.mp4");
    thumbs->request(c);
    ASSERT_TRUE(frames_until([&] { return thumbs->busy_id() == c; }));
    ASSERT_TRUE(frames_until([&] { return thumbs->busy_id().empty(); }));  // read back, handed to the worker
    ASSERT_TRUE(thumbs->is_pending(c));
    thumbs.reset();
    release2.set_value();
    worker.wait_idle();
    queue.drain();
    EXPECT_EQ(ready.size(), 2u);
    EXPECT_TRUE(fs::exists(data() + "/thumbs/" + c + ".webp"));
}

TEST_F(ThumbnailTest, RequestsAreQueuedOnceAndOnlyForKnownClips) {
    put_clip("a.mp4", 0);
    put_clip("b.mp4", 1);
    make();
    const ClipId a = clip_id("a.mp4"), b = clip_id("b.mp4");
    thumbs->request(a);
    thumbs->request(a);
    thumbs->request("");
    thumbs->request("0badc0de");
    EXPECT_EQ(thumbs->gen_queue_size(), 1u);
    frame();  // a is being generated
    ASSERT_EQ(thumbs->busy_id(), a);
    thumbs->request(a);
    EXPECT_EQ(thumbs->gen_queue_size(), 0u) << "a request for the clip in work is ignored";
    thumbs->request_all();
    EXPECT_EQ(thumbs->gen_queue_size(), 1u);
    ASSERT_TRUE(frames_until([&] { return ready.size() == 2; }));
    EXPECT_EQ(ready[0].first, a);
    EXPECT_EQ(ready[1].first, b);
}

TEST_F(ThumbnailTest, LoadsAtMostThreePerFrameAndGeneratesOnlyAfterAShortFrame) {
    for (int i = 0; i < 10; ++i) tmp.write("data/clips/c" + std::to_string(i) + ".mp4", "x");
    make();
    const Image pic = Image::blank(256, 144, 10, 20, 30);
    const auto webp = encode_webp_lossless(pic, false);
    for (const ClipId& id : library->get_folder("all").clip_ids)
        tmp.write("data/thumbs/" + id + ".webp", std::string(webp.begin(), webp.end()));
    thumbs->request_all();
    EXPECT_EQ(thumbs->load_queue_size(), 10u);
    std::vector<std::size_t> per_frame;
    for (int i = 0; i < 4; ++i) {
        const std::size_t before = ready.size();
        frame();
        per_frame.push_back(ready.size() - before);
    }
    EXPECT_EQ(per_frame, (std::vector<std::size_t>{3, 3, 3, 1}));

    // A broken thumbnail file goes to generation, which waits for a short frame.
    const ClipId id = clip_id("c0.mp4");
    tmp.write("data/thumbs/" + id + ".webp", "garbage");
    thumbs->request(id);
    thumbs->process(0.025);  // loads (fails, so it joins the generation queue); too slow to generate
    EXPECT_EQ(thumbs->gen_queue_size(), 1u);
    EXPECT_TRUE(thumbs->busy_id().empty());
    thumbs->process(0.025);
    EXPECT_TRUE(thumbs->busy_id().empty());
    thumbs->process(0.016);
    EXPECT_EQ(thumbs->busy_id(), id);
}

// Where frames never get short (a software renderer), a generation starts at the frame after
// SHORT_FRAME_WAIT_SEC of frame time, or SHORT_FRAME_WAIT_FRAMES frames, without a short one.
TEST_F(ThumbnailTest, OnlySlowFramesStillMakeTheThumbnailAfterTheWait) {
    put_clip("a.mp4", 1);
    make();
    const ClipId id = clip_id("a.mp4");
    struct Case {
        double frame_sec;
        int slow_frames;  // frames that start nothing
    };
    const std::vector<Case> cases = {
        {0.125, 8},   // 1 s of frame time comes first
        {0.025, 30},  // 30 frames come first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_sec);
        thumbs = std::make_unique<ThumbnailService>(
            ThumbnailOptions{library.get(), storage.get(), gfx.get(), &queue, &clock, &worker});
        for (int i = 0; i < 40; ++i) thumbs->process(0.016);  // short frames count for nothing
        thumbs->request(id);
        for (int i = 0; i < c.slow_frames; ++i) {
            thumbs->process(c.frame_sec);
            ASSERT_TRUE(thumbs->busy_id().empty()) << i;
        }
        thumbs->process(c.frame_sec);
        EXPECT_EQ(thumbs->busy_id(), id);
    }
    // And the picture is made on slow frames alone.
    ready.clear();
    thumbs->thumbnail_ready.connect([this](const ClipId& i, std::shared_ptr<Texture> tex) { ready.push_back({i, tex}); });
    for (int i = 0; i < 60 && ready.empty(); ++i) frame(0.125);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready[0].first, id);
    EXPECT_EQ(thumbs->generated_count(), 1);
}

// A clip that cannot be opened, or that never answers, does not hold up the clips behind it.
TEST_F(ThumbnailTest, AClipThatNeverLoadsIsDroppedAndTheQueueGoesOn) {
    tmp.write("data/clips/a_bad.mp4", "not a video");
    put_clip("b_slow.mp4", 1);
    put_clip("c_good.mp4", 3);
    make();
    LogCapture log;
    thumbs->request_all();
    ASSERT_TRUE(frames_until([&] { return thumbs->busy_id() == clip_id("b_slow.mp4"); }));
    EXPECT_TRUE(log.contains("[Thumbs] cannot open " + clip_id("a_bad.mp4"))) << log.text();

    // b's answer is never delivered: frame time passes without draining.
    thumbs->process(ThumbnailService::GEN_TIMEOUT_SEC + 1);
    EXPECT_TRUE(log.contains("[Thumbs] timeout " + clip_id("b_slow.mp4")));
    EXPECT_FALSE(thumbs->is_pending(clip_id("b_slow.mp4")));
    ASSERT_TRUE(frames_until([&] { return !ready.empty(); }));
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].first, clip_id("c_good.mp4"));
    EXPECT_FALSE(fs::exists(data() + "/thumbs/" + clip_id("b_slow.mp4") + ".webp"));
}

}  // namespace
}  // namespace vxr

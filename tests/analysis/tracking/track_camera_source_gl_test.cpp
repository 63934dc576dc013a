#include "analysis/tracking/track_camera_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "native/tracking_fake.h"
#include "platform/gfx/gl.h"
#include "platform/os/log.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using test::BLUE;
using test::GREEN;
using test::RED;
using test::WHITE;

class TrackCameraSourceGl : public test::GlTest {};

struct Rig {
    FakeTracking fake;
    FakeClock clock;
    TrackingEngine engine{&fake, clock};
    std::vector<std::string> started, failed;

    void connect(TrackCameraSource& cam) {
        cam.engine = &engine;
        cam.camera_started.connect([this](const std::string& n) { started.push_back(n); });
        cam.camera_failed.connect([this](const std::string& r) { failed.push_back(r); });
    }
    void run_tracking() {
        ASSERT_EQ(engine.start("rear", TRACKING_MODE_CAMERA), "");
        fake.tracking_started.emit(TRACKING_MODE_CAMERA);
        ASSERT_TRUE(engine.is_running());
    }
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(fake.calls.begin(), fake.calls.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(TrackCameraSourceGl, RefusesWithoutTheComponentOrBeforeTrackingRuns) {
    FakeClock clock;
    TrackCameraSource lone(*gfx, clock);
    std::vector<std::string> failed;
    lone.camera_failed.connect([&](const std::string& r) { failed.push_back(r); });
    lone.start();
    TrackingEngine absent(nullptr, clock);
    lone.engine = &absent;
    lone.start();
    EXPECT_EQ(failed, (std::vector<std::string>{"no tracking plugin (desktop or pre-M6 APK)",
                                                "no tracking plugin (desktop or pre-M6 APK)"}));

    Rig r;
    TrackCameraSource cam(*gfx, r.clock);
    r.connect(cam);
    cam.start();
    EXPECT_EQ(r.failed, std::vector<std::string>{"tracking is not running — TRK ON first"});
    EXPECT_FALSE(cam.is_running());
    EXPECT_EQ(r.count("setPreviewTexture"), 0);
}

TEST_F(TrackCameraSourceGl, ArmsReArmsAndRecoversFromAStallWithoutASecondStart) {
    Rig r;
    r.run_tracking();
    r.fake.publish_transform = "0|0|0|0|1280|720|1280|720";
    TrackCameraSource cam(*gfx, r.clock);
    r.connect(cam);
    LogCapture log;
    auto at = [&](std::int64_t ms, bool pumped) {
        r.fake.pump_answer = pumped;
        r.clock.set_usec(1'000'000 + ms * 1000);
        cam.process(0.016);
    };

    cam.start();  // the component refuses the texture at first
    EXPECT_TRUE(cam.is_running());
    EXPECT_FALSE(cam.is_armed());
    EXPECT_TRUE(log.contains("[trackcam] arm deferred — retrying"));
    EXPECT_EQ(r.count("setPreviewTexture"), 1);
    r.fake.preview_texture_answer = true;
    at(999, false);
    EXPECT_EQ(r.count("setPreviewTexture"), 1);  // not before a second has passed
    at(1000, false);
    ASSERT_TRUE(cam.is_armed());
    EXPECT_TRUE(std::regex_match(r.fake.calls.back(), std::regex(R"(setPreviewTexture [1-9]\d* 1280 720)")))
        << r.fake.calls.back();
    EXPECT_FALSE(cam.picture_visible());

    at(1100, true);  // the first frame
    EXPECT_TRUE(cam.picture_visible());
    EXPECT_EQ(r.started, std::vector<std::string>{"tracking camera"});
    EXPECT_TRUE(log.contains("[trackcam] first frame — the lens is on the wall"));

    // The frames stop: at 2 s without one the arm is dropped, the picture stays.
    at(3099, false);
    EXPECT_TRUE(cam.is_armed());
    at(3100, false);
    EXPECT_FALSE(cam.is_armed());
    EXPECT_TRUE(log.contains("[trackcam] stalled 2000 ms — re-arming"));
    EXPECT_EQ(r.count("clearPreviewTexture"), 1);
    EXPECT_TRUE(cam.picture_visible());
    at(3116, false);  // the last arm lies more than a second back: armed again at once
    EXPECT_TRUE(cam.is_armed());
    at(3200, true);
    EXPECT_EQ(r.started.size(), 1u);  // once per start, not per arm
    EXPECT_EQ(cam.frames(), 2);

    // An arm that yields no frame is dropped after 2 s, quietly.
    at(5200, false);
    EXPECT_FALSE(cam.is_armed());  // a stall again
    at(5201, false);
    ASSERT_TRUE(cam.is_armed());
    log.clear();
    at(7200, false);
    EXPECT_TRUE(cam.is_armed());
    at(7201, false);
    EXPECT_FALSE(cam.is_armed());
    EXPECT_EQ(log.text(), "");

    cam.stop();
    EXPECT_FALSE(cam.picture_visible());
    const int clears = r.count("clearPreviewTexture");
    cam.stop();
    EXPECT_EQ(r.count("clearPreviewTexture"), clears);
}

// The component latches its frames into the texture it was handed and publishes their transform.
TEST_F(TrackCameraSourceGl, DrawsTheArmedTextureThroughTheComponentsTransform) {
    Rig r;
    r.run_tracking();
    r.fake.preview_texture_answer = true;
    r.fake.publish_transform = "0|0|0|0|1280|720|1280|720";
    TrackCameraSource cam(*gfx, r.clock, 32, 18);
    r.connect(cam);
    cam.start();
    ASSERT_TRUE(cam.is_armed());
    unsigned name = 0;
    ASSERT_EQ(std::sscanf(r.fake.calls.back().c_str(), "setPreviewTexture %u", &name), 1);

    // The buffer: rows 0..359 red, the rest blue, as the component would write it.
    std::vector<std::uint8_t> px_rows(static_cast<size_t>(TrackCameraSource::TEX_W) * TrackCameraSource::TEX_H * 4);
    for (int y = 0; y < TrackCameraSource::TEX_H; ++y)
        for (int x = 0; x < TrackCameraSource::TEX_W; ++x) {
            std::uint8_t* p = &px_rows[(static_cast<size_t>(y) * TrackCameraSource::TEX_W + x) * 4];
            p[0] = y < 360 ? 255 : 0;
            p[2] = y < 360 ? 0 : 255;
            p[3] = 255;
        }
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TrackCameraSource::TEX_W, TrackCameraSource::TEX_H, GL_RGBA,
                    GL_UNSIGNED_BYTE, px_rows.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    struct Case {
        std::vector<float> matrix;  // the component's transform, column by column
        std::uint32_t top, bottom;
    };
    const Case cases[] = {
        // Identity: buffer y counts from the bottom, so the texture's row 0 shows at the bottom.
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, BLUE, RED},
        // A transform that flips y puts row 0 on top.
        {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, RED, BLUE},
    };
    for (const auto& c : cases) {
        r.fake.preview_transform = c.matrix;
        r.fake.pump_answer = true;
        r.clock.advance_usec(16'000);
        cam.process(0.016);
        gfx->graph().render_frame();
        Image im = read_back(*cam.texture());
        EXPECT_EQ(px(im, 16, 2), c.top);
        EXPECT_EQ(px(im, 16, 15), c.bottom);
    }
    EXPECT_EQ(r.started.size(), 1u);
}

// A 2x2 preview: red, green on top; blue, white below.
std::vector<std::uint8_t> quad_picture() {
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

TEST_F(TrackCameraSourceGl, ShowsTheRgbaPreviewTurnedAndMirroredAsPublished) {
    struct Case {
        int rot;
        int mirror_override;
        std::uint32_t tl, tr, bl, br;
    };
    const Case cases[] = {
        {0, 0, RED, GREEN, BLUE, WHITE},   {90, 0, BLUE, RED, WHITE, GREEN}, {180, 0, WHITE, BLUE, GREEN, RED},
        {270, 0, GREEN, WHITE, RED, BLUE}, {0, 1, GREEN, RED, WHITE, BLUE},  {90, 1, RED, BLUE, GREEN, WHITE},
    };
    for (const auto& c : cases) {
        Rig r;
        r.run_tracking();  // the component takes no texture: the RGBA preview stands in
        r.fake.preview_info = "2|2|0|1";
        r.fake.preview_rgba = quad_picture();
        r.fake.publish_transform = std::to_string(c.rot) + "|0|0|0|2|2|2|2";
        TrackCameraSource cam(*gfx, r.clock, 8, 8);
        r.connect(cam);
        cam.mirror_override = c.mirror_override;
        cam.start();
        cam.process(0.016);
        EXPECT_FALSE(cam.is_armed());
        ASSERT_TRUE(cam.picture_visible()) << c.rot;
        gfx->graph().render_frame();
        Image im = read_back(*cam.texture());
        EXPECT_EQ(px(im, 1, 1), c.tl) << c.rot << " mirror " << c.mirror_override;
        EXPECT_EQ(px(im, 6, 1), c.tr) << c.rot << " mirror " << c.mirror_override;
        EXPECT_EQ(px(im, 1, 6), c.bl) << c.rot << " mirror " << c.mirror_override;
        EXPECT_EQ(px(im, 6, 6), c.br) << c.rot << " mirror " << c.mirror_override;
        EXPECT_EQ(r.started.size(), 1u);
    }
}

TEST_F(TrackCameraSourceGl, UploadsEachNewPreviewAndSkipsBadOnes) {
    Rig r;
    r.run_tracking();
    r.fake.publish_transform = "0|0|0|0|2|2|2|2";
    TrackCameraSource cam(*gfx, r.clock, 4, 4);
    r.connect(cam);
    cam.start();
    auto frame = [&](const std::string& info, std::vector<std::uint8_t> bytes) {
        r.fake.preview_info = info;
        r.fake.preview_rgba = std::move(bytes);
        cam.process(0.016);
        gfx->graph().render_frame();
        return px(read_back(*cam.texture()), 2, 2);
    };
    const auto solid = [](std::uint8_t v, int n) {
        std::vector<std::uint8_t> b;
        for (int i = 0; i < n; ++i) b.insert(b.end(), {v, v, v, 255});
        return b;
    };
    EXPECT_EQ(frame("2|2|0|1", solid(255, 4)), WHITE);
    EXPECT_EQ(frame("2|2|0|1", solid(0, 4)), WHITE);           // the same counter: not fetched again
    EXPECT_EQ(frame("2|2|0|2", solid(0, 3)), WHITE);           // a byte count that does not match
    EXPECT_EQ(frame("-2|-2|0|3", solid(0, 4)), WHITE);         // negative sizes whose product matches
    EXPECT_EQ(frame("2|2|0", solid(0, 4)), WHITE);             // malformed
    EXPECT_EQ(frame("4|2|0|4", solid(0, 8)), 0x000000FFu);     // a new size: a new upload
    EXPECT_EQ(frame("4|2|0|5", solid(255, 8)), WHITE);         // same size: updated in place
    EXPECT_EQ(cam.frames(), 3);
    EXPECT_EQ(cam.cam_xform(), top_first_matrix());

    // Off air: one frame clears the picture, then the target rests.
    cam.stop();
    int drawn = 0;
    cam.target().frame_drawn.connect([&] { ++drawn; });
    for (int i = 0; i < 3; ++i) gfx->graph().render_frame();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(px(read_back(*cam.texture()), 2, 2), 0u);
}

}  // namespace
}  // namespace vxr

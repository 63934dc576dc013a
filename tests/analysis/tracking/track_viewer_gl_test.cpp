/*
 * Renders the viewer into an offscreen target and checks single pixels of the result. The engine
 * gets its head frame and the viewer its preview and landmarks from the same fake, and both must
 * be processed before the target is drawn. A second round changes the presence to 0 and expects
 * the head overlays to vanish while the preview stays.
 */
#include "analysis/tracking/track_viewer.h"

#include <gtest/gtest.h>

#include "native/tracking_fake.h"
#include "platform/gfx/render_target.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

class TrackViewerGl : public test::GlTest {};

TEST_F(TrackViewerGl, DrawsThePreviewWithLandmarksReticleAndDepthGauge) {
    FakeTracking fake;
    FakeClock clock;
    TrackingEngine engine(&fake, clock);
    ASSERT_EQ(engine.start("rear", TRACKING_MODE_LANDMARK), "");
    fake.tracking_started.emit(TRACKING_MODE_LANDMARK);
    std::vector<float> frame(17, 0.0f);
    frame[IDX_SEQ] = 1;
    frame[IDX_PRESENCE] = 1.0f;
    frame[IDX_HEAD_X] = 0.25f;
    frame[IDX_HEAD_Y] = 0.75f;
    frame[IDX_HEAD_Z] = 0.5f;
    fake.frame = frame;
    engine.process(0.016);

    // A flat grey 4x3 preview: the picture area becomes 480 x 360, the panel sits at y 140.
    fake.preview_info = "4|3|0|1";
    // The byte count has to be 4 x 3 x 4 = 48, as the info line says, or the viewer would skip the
    // picture.
    fake.preview_rgba = Image::blank(4, 3, 100, 100, 100).rgba;
    // Pairs of x and y as fractions of the 480 x 360 picture. Point 0 lands at x 0.25 * 480 = 120
    // and y 140 + 0.25 * 360 = 230.
    fake.landmarks = std::vector<float>{0.25f, 0.25f, 0.75f, 0.25f, 0.5f, 0.1f, 0.75f, 0.5f};
    fake.hand_landmarks = std::vector<float>{0.5f, 0.5f};

    TrackViewer viewer(nullptr, 480, 500);
    viewer.engine = &engine;
    viewer.set_open(true);
    viewer.process(0.016);
    RenderTarget screen(gfx->graph(), "screen", 480, 500);
    screen.set_draw([&] { viewer.draw(gfx->canvas()); });
    gfx->graph().render_frame();
    const Image im = read_back(screen);

    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = im.pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto near = [](std::array<int, 3> got, std::array<int, 3> want, const char* what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << what << " channel " << i;
    };
    // dim is the dot colour at about 35 % over the grey: green becomes 0.65 * 100 + 0.35 * 255 =
    // 154.
    const std::array<int, 3> grey{100, 100, 100}, dot{0, 255, 65}, dim{65, 154, 88}, reticle{237, 237, 237};
    near(rgb(240, 20), {0, 0, 0}, "outside the panel");
    near(rgb(360, 230), grey, "face point 1 is not drawn (every third only)");
    near(rgb(120, 230), dim, "face point 0");
    near(rgb(360, 320), dim, "face point 3");
    near(rgb(240, 320), dot, "hand point");
    // The head at 0.25, 0.75 puts the reticle's centre at 120, 410, so this sample and the next
    // lie 14 pixels to either side.
    near(rgb(106, 410), reticle, "the reticle's left tick");
    near(rgb(134, 410), reticle, "the reticle's ring");
    near(rgb(120, 410), grey, "the reticle's hollow centre");
    near(rgb(471, 320), dot, "the depth marker at half depth");
    near(rgb(471, 200), {123, 123, 123}, "the gauge's bar");
    near(rgb(240, 145), grey, "the preview inside the panel");

    // Nobody present: no reticle and no gauge.
    frame[IDX_SEQ] = 2;
    // The head position and depth keep their values, so only the presence can remove the overlays.
    frame[IDX_PRESENCE] = 0.0f;
    fake.frame = frame;
    engine.process(0.016);
    fake.preview_info = "4|3|0|2";
    viewer.process(0.016);
    gfx->graph().render_frame();
    const Image gone = read_back(screen);
    EXPECT_EQ(px(gone, 106, 410), 0x646464FFu);
    EXPECT_EQ(px(gone, 471, 320), 0x646464FFu);
}

}  // namespace
}  // namespace vxr

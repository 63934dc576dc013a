/*
 * Drives the viewer without a GL context and reads its state back through accessors: label, panel
 * rectangle, preview picture and landmarks. Rig ties a fake component, a tracking engine and a
 * viewer together. A test sets the fake's answers, runs some viewer frames and checks what was
 * taken over. Touch input goes straight to the viewer, with no tracking started.
 */
#include "analysis/tracking/track_viewer.h"

#include <gtest/gtest.h>

#include "native/tracking_fake.h"

namespace vxr {
namespace {

// The member order matters: the engine is built from the fake and the clock, so both must be
// declared before it.
struct Rig {
    FakeTracking fake;
    FakeClock clock;
    TrackingEngine engine{&fake, clock};
    TrackViewer viewer{nullptr, 1280, 720};

    Rig() { viewer.engine = &engine; }
    // Starting takes two steps: the engine accepts the request, then the component's signal
    // reports the mode as started. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void run(const char* mode, const char* lens = "rear") {
        ASSERT_EQ(engine.start(lens, mode), "");
        fake.tracking_started.emit(mode);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) viewer.process(0.016);
    }
};

// Pixels of a picture as letters: a 2x1 picture "ab" is red then green.
std::string layout(const Image& im) {
    // Only the red channel decides the letter, so a picture needs red 255 in exactly the pixels
    // meant as 'a'.
    std::string s;
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) s += im.pixel(x, y)[0] == 255 ? 'a' : 'b';
        if (y + 1 < im.height) s += '/';
    }
    return s;
}

TEST(TrackViewer, TurnsThePreviewUprightForTheLens) {
    Image two = Image::blank(2, 1);
    two.pixel(0, 0)[0] = 255;  // "ab": a on the left
    struct Case {
        int rot;
        bool front;
        const char* want;  // rows top first, '/' between rows
    };
    // A front lens turns the other way as well as mirroring, so 90 at the front gives the same
    // column as 270 at the rear. At 180 the turn and the mirror cancel out. An angle that is no
    // quarter turn, such as 45, leaves the picture as it is.
    const Case cases[] = {
        {0, false, "ab"},   {0, true, "ba"},     {180, false, "ba"}, {180, true, "ab"},
        {90, false, "b/a"},  // a quarter turn counter-clockwise: the left end goes down
        {270, false, "a/b"}, {90, true, "a/b"},  // clockwise, then no visible flip in one column
        {270, true, "b/a"},  {45, false, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(layout(upright_preview(two, c.rot, c.front)), c.want) << c.rot << " front " << c.front;
}

TEST(TrackViewer, OpenWhileTrackingIsOffSaysSoAndTellsTheComponent) {
    Rig r;
    r.frames(3);
    EXPECT_EQ(r.viewer.label_text(), "");  // hidden: nothing
    r.viewer.set_open(true);
    EXPECT_EQ(r.fake.calls.back(), "setViewer 1");
    EXPECT_TRUE(r.viewer.is_visible());
    // One frame is enough for this message, while the state line of a running engine waits for the
    // sixth.
    r.frames(1);
    EXPECT_EQ(r.viewer.label_text(), "TRACKING OFF");
    r.viewer.set_open(false);
    EXPECT_EQ(r.fake.calls.back(), "setViewer 0");
    EXPECT_FALSE(r.viewer.is_visible());
}

TEST(TrackViewer, FetchesOnlyNewPreviewsAndSkipsBadOnes) {
    Rig r;
    r.run(TRACKING_MODE_LANDMARK);
    r.viewer.set_open(true);
    r.fake.landmarks = std::vector<float>{0.1f, 0.2f};
    r.fake.preview_rgba = std::vector<std::uint8_t>(4 * 2 * 4, 200);

    r.fake.preview_info = "4|2|0";  // malformed: nothing
    r.frames(1);
    EXPECT_TRUE(r.viewer.face_landmarks().empty());
    // The height before any preview has arrived: 480 x 3 / 4.
    EXPECT_FLOAT_EQ(r.viewer.panel_rect().h, 360.0f);

    r.fake.preview_info = "4|2|0|1";
    r.frames(1);
    EXPECT_EQ(r.viewer.preview_image().width, 4);
    EXPECT_FLOAT_EQ(r.viewer.panel_rect().h, 240.0f);  // 480 x 2 / 4
    EXPECT_EQ(r.viewer.face_landmarks().size(), 2u);

    // A wrong byte count keeps the picture but still refreshes the landmarks.
    r.fake.preview_info = "4|3|0|2";
    // The info now asks for 4 x 3 x 4 = 48 bytes but the fake still holds 32, so the old picture
    // of height 2 has to stay.
    r.fake.landmarks = std::vector<float>{0.5f, 0.5f, 0.6f, 0.6f};
    r.frames(1);
    EXPECT_EQ(r.viewer.preview_image().height, 2);
    EXPECT_EQ(r.viewer.face_landmarks().size(), 4u);

    // The same counter again: nothing fetched.
    r.fake.landmarks = std::vector<float>{};
    // Counter 2 counts as used although its picture was refused, otherwise the emptied landmarks
    // would come through here.
    r.frames(1);
    EXPECT_EQ(r.viewer.face_landmarks().size(), 4u);

    // A turned preview sets the picture area from its upright size; sizes that are not positive never pass.
    r.fake.preview_info = "4|2|90|3";
    r.frames(1);
    // Turned by 90, 4 x 2 becomes 2 x 4, so the height is 480 x 4 / 2.
    EXPECT_FLOAT_EQ(r.viewer.panel_rect().h, 960.0f);
    // The product -4 x -2 x 4 is 32 and matches the bytes held, so the byte count alone would let
    // this through. Width 2 below is that of the turned picture before it.
    r.fake.preview_info = "-4|-2|0|4";
    r.frames(1);
    EXPECT_EQ(r.viewer.preview_image().width, 2);
}

TEST(TrackViewer, TheStateLineIsRewrittenEverySixthFrameOnlyWhenItChanges) {
    Rig r;
    r.run(TRACKING_MODE_LANDMARK);
    r.viewer.set_open(true);
    r.fake.preview_info = "4|2|0|1";
    std::vector<float> frame(17, 0.0f);
    frame[IDX_SEQ] = 1;
    frame[IDX_HEAD_Z] = 0.25f;  // nobody present
    r.fake.frame = frame;
    r.engine.process(0.016);
    r.frames(5);
    EXPECT_EQ(r.viewer.label_writes(), 0);
    r.frames(1);
    EXPECT_EQ(r.viewer.label_text(), "SEARCHING · z 0.25");
    EXPECT_EQ(r.viewer.label_writes(), 1);
    // Frames 7 to 18 cover two more rewrite points, at 12 and 18.
    r.frames(12);
    EXPECT_EQ(r.viewer.label_writes(), 1);  // unchanged text, not rewritten

    Rig crowd;
    crowd.run(TRACKING_MODE_CROWD);
    crowd.viewer.set_open(true);
    crowd.fake.preview_info = "4|2|0|1";
    // The fields are people seen, the maximum and the confidence, which the label cuts to two
    // decimals. The engine is not processed here, so the viewer's own frames must bring them in.
    crowd.fake.crowd_count = "3|8|0.712";
    crowd.frames(6);
    EXPECT_EQ(crowd.viewer.label_text(), "CROWD · 3 seen (max 8) · conf 0.71");
    EXPECT_EQ(crowd.viewer.label_color().g, TrackViewer::DOT.g);

    Rig cam;
    cam.run(TRACKING_MODE_CAMERA);
    cam.viewer.set_open(true);
    cam.fake.preview_info = "4|2|0|1";
    cam.frames(6);
    EXPECT_EQ(cam.viewer.label_text(), "CAMERA ONLY · no tracking");
}

TEST(TrackViewer, ADragMovesThePanelAndKeepsItOnScreen) {
    Rig r;
    r.viewer.set_open(true);
    EXPECT_EQ(r.viewer.panel_rect().x, 400.0f);  // centred: (1280 - 480) / 2
    EXPECT_EQ(r.viewer.panel_rect().y, 140.0f);
    InputEvent down;
    down.type = InputType::TOUCH_DOWN;
    down.finger = 0;
    down.position = {500, 200};
    // The touch at 500, 200 lies inside the panel, which spans 400 to 880 across and 140 to 500
    // down. That starts the drag; later moves count only by their relative motion.
    EXPECT_TRUE(r.viewer.input(down));
    InputEvent move;
    move.type = InputType::TOUCH_MOVE;
    move.finger = 0;
    move.relative = {-50, 30};
    EXPECT_TRUE(r.viewer.input(move));
    EXPECT_EQ(r.viewer.panel_rect().x, 350.0f);
    EXPECT_EQ(r.viewer.panel_rect().y, 170.0f);
    move.relative = {-5000, 5000};
    r.viewer.input(move);
    EXPECT_EQ(r.viewer.panel_rect().x, 0.0f);
    EXPECT_EQ(r.viewer.panel_rect().y, 360.0f);  // 720 - 360
    InputEvent up = down;
    up.type = InputType::TOUCH_UP;
    EXPECT_TRUE(r.viewer.input(up));
    EXPECT_FALSE(r.viewer.input(move));  // no drag: not ours

    InputEvent outside = down;
    // The panel now rests at 0, 360, and this point is outside both that place and the one it
    // started from.
    outside.position = {1200, 20};
    EXPECT_FALSE(r.viewer.input(outside));
}

}  // namespace
}  // namespace vxr

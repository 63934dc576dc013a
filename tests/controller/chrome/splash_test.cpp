// The start-up splash on frame time: how long it holds without a clip, with a clip that starts and with
// one that never does; that a press ends it at once and only once; that it takes the press from what lies
// beneath; and that it frees itself after its fade.
#include <gtest/gtest.h>

#include "controller/chrome/splash.h"
#include "platform/os/log.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"

namespace vxr {
namespace {

struct FakeClip : SplashClip {
    std::string opened;
    void open(const std::string& path) override { opened = path; }
    void draw(Canvas&, Rect2, float) override {}
};

constexpr double STEP = 0.05;

struct SplashRun : ::testing::Test {
    SceneTree tree;
    UiRoot* ui = tree.root().make_child<UiRoot>();
    Button* beneath = nullptr;
    int beneath_presses = 0;
    FakeClip* clip = nullptr;
    Ref<Splash> splash;
    LogCapture log;

    SplashRun() {
        tree.set_input_handler(ui);
        ui->set_window_size(1920, 1080);
        beneath = ui->make<Button>("UNDER");
        beneath->set_anchors_preset(Control::Preset::FULL_RECT);
        beneath->pressed.connect([this] { ++beneath_presses; });
    }
    ~SplashRun() override {
        tree.set_input_handler(nullptr);
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    void make(bool with_clip) {
        SplashOptions o;
        if (with_clip) {
            auto c = std::make_unique<FakeClip>();
            clip = c.get();
            o.clip = std::move(c);
            o.clip_path = "/stage/splash.mp4";
        }
        splash = ui->make<Splash>(tree.timers(), std::move(o));
    }
    double now() { return tree.timers().now_sec(); }
    // Frames of STEP until frame time reaches t.
    void run_to(double t) {
        while (now() < t - 1e-9) {
            tree.timers().advance(STEP);
            tree.process(STEP);
            tree.flush_frees();
        }
    }
    void tap(bool mouse = false) {
        InputEvent e;
        e.position = {960, 540};
        e.type = mouse ? InputType::MOUSE_BUTTON : InputType::TOUCH_DOWN;
        e.pressed = true;
        e.button = MouseButton::LEFT;
        tree.dispatch_input(e);
        e.type = mouse ? InputType::MOUSE_BUTTON : InputType::TOUCH_UP;
        e.pressed = false;
        tree.dispatch_input(e);
    }
    float labels() { return splash->tagline()->opacity(); }
};

TEST_F(SplashRun, WithoutAClipTheStillHoldsThenTheSplashFadesAndGoes) {
    make(false);
    EXPECT_EQ(splash->z_index(), Splash::LAYER);
    EXPECT_FALSE(splash->has_clip());
    EXPECT_FLOAT_EQ(labels(), 1.0f);
    EXPECT_EQ(splash->credit()->text(), std::string("BY BRELLWICK   \u00B7   ") + MAKER_WEB_ADDRESS);
    run_to(1.45);
    EXPECT_EQ(splash->phase(), Splash::Phase::HOLD);
    run_to(1.5);
    EXPECT_EQ(splash->phase(), Splash::Phase::ENDING);
    run_to(1.8);
    EXPECT_NEAR(splash->opacity(), 0.5f, 1e-4);
    run_to(2.05);
    ASSERT_NE(splash.get(), nullptr);
    run_to(2.1);
    EXPECT_EQ(splash.get(), nullptr);
    EXPECT_TRUE(log.contains("[splash] closed"));
}

TEST_F(SplashRun, AStartedClipShowsTheLinesLateThenReadsAndEnds) {
    make(true);
    EXPECT_EQ(clip->opened, "/stage/splash.mp4");
    EXPECT_FLOAT_EQ(labels(), 0.0f);
    run_to(0.5);
    clip->started.emit();
    clip->started.emit();  // only the first report counts
    run_to(3.0);           // the open timeout passed without effect
    EXPECT_TRUE(splash->has_clip());
    EXPECT_EQ(splash->phase(), Splash::Phase::PLAYING);
    EXPECT_FALSE(log.contains("did not start"));
    run_to(0.5 + 2.7);
    EXPECT_FLOAT_EQ(labels(), 0.0f);
    run_to(0.5 + 2.7 + 0.2);
    EXPECT_NEAR(labels(), 0.5f, 1e-4);
    EXPECT_NEAR(splash->credit()->opacity(), 0.5f, 1e-4);
    run_to(0.5 + 2.7 + 0.4);
    EXPECT_FLOAT_EQ(labels(), 1.0f);
    run_to(0.5 + 2.7 + 0.4 + 1.25);
    EXPECT_EQ(splash->phase(), Splash::Phase::PLAYING);
    run_to(0.5 + 2.7 + 0.4 + 1.3);
    EXPECT_EQ(splash->phase(), Splash::Phase::ENDING);
    run_to(0.5 + 4.4 + 0.6);
    EXPECT_EQ(splash.get(), nullptr);
}

TEST_F(SplashRun, AClipThatNeverStartsIsDroppedAndTheStillHoldsWithTheLines) {
    make(true);
    run_to(1.95);
    EXPECT_TRUE(splash->has_clip());
    EXPECT_FLOAT_EQ(labels(), 0.0f);
    run_to(2.0);
    EXPECT_TRUE(log.contains("[splash] clip did not start in 2.0 s: /stage/splash.mp4\n")) << log.text();
    EXPECT_FALSE(splash->has_clip());
    EXPECT_EQ(splash->phase(), Splash::Phase::STILL);
    EXPECT_FLOAT_EQ(labels(), 1.0f);
    run_to(3.45);
    EXPECT_EQ(splash->phase(), Splash::Phase::STILL);
    run_to(3.5);
    EXPECT_EQ(splash->phase(), Splash::Phase::ENDING);
    run_to(4.1);
    EXPECT_EQ(splash.get(), nullptr);
}

// A tap while the lines fade in: the fade-out starts at once, the lines stay as they were, the press
// reaches nothing beneath, and a second tap (the mouse this time) changes nothing.
TEST_F(SplashRun, ATapEndsItAtOnceAndASecondTapDoesNothingMore) {
    make(true);
    clip->started.emit();
    run_to(2.8);  // 0.1 s into the lines' fade-in
    float lines = labels();
    EXPECT_GT(lines, 0.0f);
    tap();
    EXPECT_EQ(splash->phase(), Splash::Phase::ENDING);
    EXPECT_EQ(splash->ends(), 1);
    EXPECT_EQ(beneath_presses, 0);
    run_to(3.1);
    EXPECT_FLOAT_EQ(labels(), lines);
    EXPECT_NEAR(splash->opacity(), 0.5f, 1e-4);
    tap(true);
    EXPECT_EQ(splash->ends(), 1);
    EXPECT_EQ(beneath_presses, 0);
    run_to(3.4);
    EXPECT_EQ(splash.get(), nullptr);
    run_to(6.0);  // the ending the clip would have had fires nothing
    tap();
    EXPECT_EQ(beneath_presses, 1);  // with the splash gone, taps reach the interface
}

}  // namespace
}  // namespace vxr

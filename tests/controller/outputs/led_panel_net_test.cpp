// The LED panel as the show controller runs it, with the CPU downscale and a stand-in panel on loopback:
// the LIB panel's LED rows switch the output and choose its picture, the Life source runs only while it is
// shown on a running panel and follows the beat, the address prompt refuses anything but an IPv4 literal
// and re-opens a running output once toward a new address, an output that cannot aim keeps its reason on
// the status line, and [ddp] is written back from the panel's own values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/outputs/led_panel.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "engine/life_source.h"
#include "platform/os/log.h"
#include "platform/scene/clock.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/ui_root.h"
#include "tests/controller/controller_fakes.h"
#include "tests/controller/show_rig.h"
#include "tests/net/ddp/panel_listener.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/deck_fixture.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

struct Tabs : FolderSource {
    std::vector<std::string> folder_ids() const override { return {"all"}; }
    std::string folder_name(const std::string& id) const override { return id; }
};

// The CPU stages, counting each time they start drawing: once per opening of the output.
class CountingScaler final : public DdpScaler {
public:
    explicit CountingScaler(int& starts) : _starts(starts) {}
    void set_input(DdpPictureSource* s) override { _cpu.set_input(s); }
    void set_fit_mode(DdpFitMode f) override { _cpu.set_fit_mode(f); }
    void set_updating(bool on) override {
        if (on && !_cpu.updating()) ++_starts;
        _cpu.set_updating(on);
    }
    std::optional<Image> read_back() override { return _cpu.read_back(); }

private:
    CpuDdpScaler _cpu;
    int& _starts;
};

struct LedShow : test::ShowRig {
    test::PanelListener panel;
    ImageDdpSource world{Image::blank(320, 180, 200, 0, 0)};  // the output world's picture
    Signal<> drawn;
    int opens = 0;  // the output's stages started, once per opening while the deck is shown
    LedPanelEnv env{[this] {
                        return std::make_unique<DdpOutput>(clock, "127.0.0.1", "127.0.0.1",
                                                           std::make_unique<CountingScaler>(opens));
                    },
                    [this] { return std::make_unique<LifeSource>(nullptr, clock, 11); }, world, drawn};

    ~LedShow() override { drop(); }
    void make(const std::string& ddp, int port = -1) {
        std::ofstream(dir / "settings.cfg") << "[help]\ntour_seen = true\n[ddp]\n" << ddp;
        env.panel_port = port >= 0 ? port : panel.port();
        ShowLaterParts later;
        later.outputs.led_panel.fill(env);
        test::ShowRig::make(context(), later);
    }
    LedPanel& led() { return *show->led_panel(); }
    // One frame: the controller's step, then the draw that the output sends after.
    void frame(double dt = 1.0 / 60.0) {
        clock.advance_usec(static_cast<std::int64_t>(dt * 1e6));
        tree.process(dt);
        tree.timers().advance(dt);
        tree.flush_deferred();
        drawn.emit();
    }
    const std::string& status() { return show->status().text(); }
};

TEST_F(LedShow, RowsSwitchThePanelAndTheLifeSourceRunsOnlyWhileShownOnARunningPanel) {
    ASSERT_TRUE(panel.ok());
    make("enabled = false\ntarget_ip = \"127.0.0.1\"\n");
    ASSERT_NE(show->led_panel(), nullptr);
    DdpOutput& out = *led().output();
    LifeSource& life = *led().life();
    EXPECT_FALSE(out.enabled());
    EXPECT_EQ(led().rule_button()->text(), "LIFE RULE: \u2014");  // the first rule came before the row listened

    struct Step {
        const char* what;
        std::function<void()> act;
        bool sending, life_runs;
        DdpOutput::Mode mode;
        const char* status;
        const char* source_row;
    };
    const Step steps[] = {
        {"LIFE while off", [&] { led().source_button()->pressed.emit(); }, false, false, DdpOutput::Mode::INDEPENDENT,
         "LED SOURCE: LIFE \u2014 NATIVE 64x64, NO FIT", "LED SOURCE: LIFE"},
        {"panel on", [&] { led().enabled_toggle()->set_pressed(true); }, true, true, DdpOutput::Mode::INDEPENDENT,
         "LED PANEL: ON (127.0.0.1)", "LED SOURCE: LIFE"},
        {"DECK", [&] { led().source_button()->pressed.emit(); }, true, false, DdpOutput::Mode::MIRROR,
         "LED SOURCE: DECK", "LED SOURCE: DECK"},
        {"LIFE again", [&] { led().source_button()->pressed.emit(); }, true, true, DdpOutput::Mode::INDEPENDENT,
         "LED SOURCE: LIFE \u2014 NATIVE 64x64, NO FIT", "LED SOURCE: LIFE"},
        {"panel off", [&] { led().enabled_toggle()->set_pressed(false); }, false, false, DdpOutput::Mode::INDEPENDENT,
         "LED PANEL: OFF", "LED SOURCE: LIFE"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(out.enabled(), s.sending) << s.what;
        EXPECT_EQ(life.running(), s.life_runs) << s.what;
        EXPECT_EQ(out.mode(), s.mode) << s.what;
        EXPECT_EQ(status(), s.status) << s.what;
        EXPECT_EQ(led().source_button()->text(), s.source_row) << s.what;
    }

    // The rule row moves the Life source on; the rule is named on the row, and flashed while it is shown.
    led().rule_button()->pressed.emit();
    EXPECT_EQ(led().rule_button()->text(), "LIFE RULE: HIGHLIFE");
    EXPECT_EQ(status(), "LED PANEL: OFF");
    led().enabled_toggle()->set_pressed(true);
    led().rule_button()->pressed.emit();
    EXPECT_EQ(led().rule_button()->text(), "LIFE RULE: MAZE");
    EXPECT_EQ(status(), "LIFE: MAZE (B3/S12345)");

    // The panel shows the Life source's picture pixel for pixel.
    frame();
    panel.drain(200);
    ASSERT_FALSE(panel.frames.empty());
    EXPECT_EQ(panel.frames.back(), life.picture_rgb());
}

TEST_F(LedShow, TheAddressPromptRefusesNonLiteralsAndReopensARunningOutputOnce) {
    ASSERT_TRUE(panel.ok());
    make("enabled = false\ntarget_ip = \"127.0.0.9\"\n");
    DdpOutput& out = *led().output();
    led().ip_button()->pressed.emit();
    J6Dialog* d = led().dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title_label()->text(), "LED PANEL IP");
    EXPECT_EQ(d->field()->text(), "127.0.0.9");
    EXPECT_NE(d->body_label()->text().find("DDP TARGET ON PORT " + std::to_string(panel.port()) + "."),
              std::string::npos);

    for (const char* bad : {"300.1.1.1", "panel.local", "", "  ", "::1", "10.0.0", "10.0.0.1 5", "10.0.0.1\n#"}) {
        show->status().flash("-");
        led().apply_ddp_ip(bad);
        EXPECT_EQ(status(), "NOT AN IP ADDRESS \u2014 UNCHANGED") << bad;
        EXPECT_EQ(led().target_ip(), "127.0.0.9") << bad;
        EXPECT_EQ(out.target_ip, "127.0.0.9") << bad;
        EXPECT_EQ(led().ip_button()->text(), "PANEL IP: 127.0.0.9") << bad;
    }

    // Off: the address is only stored (typed with spaces around, through the prompt's field).
    d->field()->set_text(" 127.0.0.2 ");
    d->accept_button()->pressed.emit();
    EXPECT_EQ(led().target_ip(), "127.0.0.2");
    EXPECT_EQ(out.target_ip, "127.0.0.2");
    EXPECT_FALSE(out.enabled());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(led().ip_button()->text(), "PANEL IP: 127.0.0.2");
    EXPECT_EQ(status(), "LED PANEL: 127.0.0.2");

    // On: the output opens toward it, and a new address opens it once more toward that one.
    led().enabled_toggle()->set_pressed(true);
    EXPECT_EQ(opens, 1);
    frame();
    led().ip_button()->pressed.emit();
    ASSERT_NE(led().dialog(), nullptr);
    led().dialog()->field()->set_text("127.0.0.1");
    led().dialog()->accept_button()->pressed.emit();
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(out.enabled());
    EXPECT_EQ(status(), "LED PANEL: 127.0.0.1");
    frame(1.0);
    EXPECT_EQ(panel.drain(200), 1);
    EXPECT_EQ(panel.frames.back().size(), DdpOutput::FRAME_BYTES);
    EXPECT_EQ(panel.senders, std::set<std::uint16_t>{out.local_port()});

    // The address reaches the file.
    ASSERT_TRUE(show->settings().save());
    SettingsRecord again;
    ASSERT_TRUE(load_settings_file((dir / "settings.cfg").string(), again).ok());
    EXPECT_EQ(again.ddp.target_ip, "127.0.0.1");
    EXPECT_TRUE(again.ddp.enabled);
}

TEST_F(LedShow, FitRateAndSendRateRowsAndTheBeatFeed) {
    make("send_fps = 10.0\nsource = 1\nenabled = true\ntarget_ip = \"127.0.0.1\"\n");
    DdpOutput& out = *led().output();
    LifeSource& life = *led().life();
    EXPECT_TRUE(life.running());
    EXPECT_DOUBLE_EQ(out.send_fps, 10.0);  // under the slider's range, in force until the slider moves

    const std::pair<const char*, const char*> fits[] = {
        {"LED FIT: CROP", "LED FIT: CROP \u2014 SIDES CROPPED"},
        {"LED FIT: LETTERBOX", "LED FIT: LETTERBOX \u2014 BARS TOP/BOTTOM"},
        {"LED FIT: SQUASH", "LED FIT: SQUASH \u2014 ASPECT IGNORED"},
    };
    for (const auto& [row, flash] : fits) {
        led().fit_button()->pressed.emit();
        EXPECT_EQ(led().fit_button()->text(), row);
        EXPECT_EQ(status(), flash);
    }
    led().fit_button()->pressed.emit();
    EXPECT_EQ(out.fit_mode(), DdpFitMode::CROP);

    struct Rate {
        const char* row;
        LifeSource::Clock clock;
        float per_beat;
    };
    const Rate rates[] = {{"LIFE RATE: 1/BEAT", LifeSource::Clock::BEAT, 1}, {"LIFE RATE: 2/BEAT", LifeSource::Clock::BEAT, 2},
                          {"LIFE RATE: 4/BEAT", LifeSource::Clock::BEAT, 4}, {"LIFE RATE: 8/BEAT", LifeSource::Clock::BEAT, 8},
                          {"LIFE RATE: FREE", LifeSource::Clock::FREE, 8}};
    for (const Rate& r : rates) {
        led().rate_button()->pressed.emit();
        EXPECT_EQ(led().rate_button()->text(), r.row);
        EXPECT_EQ(status(), r.row);  // the flash says what the row now shows
        EXPECT_EQ(life.clock_mode, r.clock) << r.row;
        EXPECT_FLOAT_EQ(life.gens_per_beat, r.per_beat) << r.row;
    }
    // On the beat: each beat steps a running Life source at once, and the tempo follows the clock.
    led().rate_button()->pressed.emit();  // 1/BEAT
    beat.set_bpm(140.0);
    EXPECT_FLOAT_EQ(life.bpm, 140.0f);
    const auto draws = life.draw_count();
    beat.beat.emit(1);
    beat.beat.emit(2);
    EXPECT_EQ(life.draw_count(), draws + 2);
    led().enabled_toggle()->set_pressed(false);
    beat.beat.emit(3);
    EXPECT_EQ(life.draw_count(), draws + 2);  // stopped: the picture stays as it was

    SliderRow* rate = led().send_rate_slider();
    ASSERT_NE(rate, nullptr);
    rate->step(+1);
    EXPECT_GE(out.send_fps, 15.0);
    EXPECT_DOUBLE_EQ(out.send_fps, led().send_fps());

    ASSERT_TRUE(show->settings().save());
    SettingsRecord again;
    ASSERT_TRUE(load_settings_file((dir / "settings.cfg").string(), again).ok());
    EXPECT_EQ(again.ddp.fit_mode, 1);
    EXPECT_EQ(again.ddp.life_rate, 1);
    EXPECT_EQ(again.ddp.source, 1);
    EXPECT_FALSE(again.ddp.enabled);
    EXPECT_DOUBLE_EQ(again.ddp.send_fps, led().send_fps());
}

TEST_F(LedShow, AnOutputThatCannotAimKeepsItsReasonOnTheStatusLine) {
    LogCapture log;
    make("enabled = false\nsource = 1\ntarget_ip = \"127.0.0.1\"\n", 0);  // port 0 cannot be aimed at
    led().enabled_toggle()->set_pressed(true);
    EXPECT_FALSE(led().output()->enabled());
    EXPECT_FALSE(led().life()->running());  // nothing shows it
    EXPECT_EQ(status(), "LED PANEL: CANNOT REACH 127.0.0.1:0 (ERROR 22)");
    EXPECT_TRUE(log.contains("[ddp] output failed: cannot reach 127.0.0.1:0 (error 22)"));
    // The switch and the stored flag stay on, so the next start tries again.
    EXPECT_TRUE(led().enabled_toggle()->is_pressed());
    EXPECT_TRUE(led().ddp_enabled());
    // A new address tries again, and the failure is not covered by a success message.
    led().apply_ddp_ip("127.0.0.2");
    EXPECT_FALSE(led().output()->enabled());
    EXPECT_EQ(status(), "LED PANEL: CANNOT REACH 127.0.0.2:0 (ERROR 22)");
}

}  // namespace
}  // namespace vxr

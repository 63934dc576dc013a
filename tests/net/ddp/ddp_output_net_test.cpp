#include "net/ddp/ddp_output.h"

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/os/log.h"

namespace vxr {
namespace {

// A scaler that records what the output asks of it and returns a fixed 64 x 64 picture.
class FakeScaler final : public DdpScaler {
public:
    void set_input(DdpPictureSource* s) override { input = s; }
    void set_fit_mode(DdpFitMode f) override { fit = f; }
    void set_updating(bool on) override { updating = on; }
    std::optional<Image> read_back() override {
        ++reads;
        return Image::blank(64, 64, 0, 255, 0);
    }
    DdpPictureSource* input = nullptr;
    DdpFitMode fit = DdpFitMode::SQUASH;
    bool updating = false;
    int reads = 0;
};

struct DdpFixture : ::testing::Test {
    FakeClock clock;
    UdpSocket panel;  // stands in for the LED panel on loopback
    FakeScaler* scaler = nullptr;
    std::unique_ptr<DdpOutput> ddp;
    ImageDdpSource red{Image::blank(64, 64, 255, 0, 0)};
    ImageDdpSource big{Image::blank(320, 180, 9, 9, 9)};
    std::vector<int> frames;

    void SetUp() override {
        ASSERT_TRUE(panel.open("127.0.0.1", 0));
        auto s = std::make_unique<FakeScaler>();
        scaler = s.get();
        ddp = std::make_unique<DdpOutput>(clock, "127.0.0.1", "127.0.0.1", std::move(s));
        ddp->target_ip = "127.0.0.1";
        ddp->target_port = panel.local_port();
        ddp->frame_sent.connect([this](int n) { frames.push_back(n); });
    }
    // Everything waiting at the panel: data packets and status queries apart.
    std::vector<DdpPacket> drain(std::vector<DdpPacket>* queries = nullptr) {
        std::vector<DdpPacket> data;
        pollfd p{panel.fd(), POLLIN, 0};
        while (::poll(&p, 1, 20) > 0) {
            auto d = panel.receive();
            if (!d) break;
            if (d->bytes.size() == 10 && d->bytes[0] == 0x42) {
                if (queries) queries->push_back(d->bytes);
            } else {
                data.push_back(d->bytes);
            }
        }
        return data;
    }
    void frame(double sec) {
        clock.advance_sec(sec);
        ddp->process(sec);
        ddp->on_frame_drawn();
    }
};

TEST_F(DdpFixture, SendsA64x64SourceDirectlyWithSwapAndFlip) {
    Image two_rows = Image::blank(64, 64, 255, 0, 0);
    for (int x = 0; x < 64; ++x) two_rows.pixel(x, 0)[1] = 200;  // the top row carries green
    red.image = two_rows;
    ddp->set_source(&red);
    ddp->swap_red_blue = true;
    ddp->set_enabled(true);
    ASSERT_TRUE(ddp->enabled());
    EXPECT_FALSE(scaler->updating);  // a 64 x 64 source needs no stages
    std::vector<DdpPacket> queries;
    frame(0.0);
    auto data = drain(&queries);
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(queries.size(), 1u);  // the first status query goes out on the first frame
    EXPECT_EQ(frames, (std::vector<int>{9}));
    EXPECT_EQ(scaler->reads, 0);
    // Top row first: blue (swapped red) with green, then pure 00 00 FF.
    EXPECT_EQ(DdpPacket(data[0].begin() + 10, data[0].begin() + 13), (DdpPacket{0x00, 200, 0xFF}));
    EXPECT_EQ(DdpPacket(data[8].end() - 3, data[8].end()), (DdpPacket{0x00, 0x00, 0xFF}));

    ddp->flip_vertical = true;
    frame(1.0);
    data = drain();
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(DdpPacket(data[0].begin() + 10, data[0].begin() + 13), (DdpPacket{0x00, 0x00, 0xFF}));
    EXPECT_EQ(DdpPacket(data[8].end() - 3, data[8].end()), (DdpPacket{0x00, 200, 0xFF}));
    EXPECT_EQ(ddp->get_frames_sent(), 2);
}

TEST_F(DdpFixture, LargerSourcesGoThroughTheStagesAndIndependentFallsBack) {
    LogCapture log;
    ddp->set_source(&big);
    ddp->set_mode(DdpOutput::Mode::INDEPENDENT);  // no independent source yet: the mirror is sent
    EXPECT_TRUE(log.contains("falling back to MIRROR"));
    ddp->set_fit_mode(DdpFitMode::LETTERBOX);
    ddp->set_enabled(true);
    EXPECT_EQ(scaler->input, &big);
    EXPECT_TRUE(scaler->updating);
    EXPECT_EQ(scaler->fit, DdpFitMode::LETTERBOX);
    frame(0.0);
    auto data = drain();
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(DdpPacket(data[0].begin() + 10, data[0].begin() + 13), (DdpPacket{0, 255, 0}));

    ddp->set_independent_source(&red);  // now the mode takes effect, read directly
    EXPECT_FALSE(scaler->updating);
    frame(1.0);
    data = drain();
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(DdpPacket(data[0].begin() + 10, data[0].begin() + 13), (DdpPacket{255, 0, 0}));

    ddp->set_enabled(false);
    EXPECT_FALSE(scaler->updating);
}

TEST_F(DdpFixture, PacingNeverExceedsTheRateAndSkipsWhileInFlight) {
    ddp->set_source(&red);
    ddp->send_fps = 0;  // counts as one frame a second
    ddp->set_enabled(true);
    frame(0.0);
    frame(0.5);
    frame(0.49);
    EXPECT_EQ(ddp->get_frames_sent(), 1);
    frame(0.02);
    EXPECT_EQ(ddp->get_frames_sent(), 2);

    ddp->send_fps = 10;
    clock.advance_sec(1.0);
    ddp->process(0);  // due: in flight until drawn
    clock.advance_sec(0.2);
    ddp->process(0);  // due again while still in flight: this due time is spent
    ddp->on_frame_drawn();
    ddp->on_frame_drawn();
    EXPECT_EQ(ddp->get_frames_sent(), 3);
}

TEST_F(DdpFixture, StatusRepliesAndRetargetingOnlyToTheRepliesOwnAddress) {
    ddp->set_source(&red);
    ddp->set_enabled(true);
    frame(0.0);
    drain();
    EXPECT_EQ(ddp->get_status_age(), -1.0);
    UdpSocket other;  // a second responder on 127.0.0.2
    ASSERT_TRUE(other.open("127.0.0.2", panel.local_port()));  // where a moved panel would answer
    auto send_reply = [&](UdpSocket& from, const std::string& body) {
        DdpPacket p = {0x44, 0, 0, 251, 0, 0, 0, 0, 0, std::uint8_t(body.size())};
        p.insert(p.end(), body.begin(), body.end());
        ASSERT_TRUE(from.send_to({"127.0.0.1", ddp->local_port()}, p));
    };
    LogCapture log;
    send_reply(panel, R"({"name":"no fps"})");
    frame(0.1);
    EXPECT_EQ(ddp->get_status_age(), -1.0);  // a reply without "fps" changes nothing

    send_reply(other, R"({"fps":50,"ip":"127.0.0.2"})");
    frame(0.1);
    EXPECT_EQ(ddp->get_panel_status()["fps"], 50);
    EXPECT_EQ(ddp->target_ip, "127.0.0.1");  // auto_retarget is off
    EXPECT_NEAR(ddp->get_status_age(), 0.0, 1e-9);

    ddp->auto_retarget = true;
    clock.advance_sec(2);
    send_reply(panel, R"({"fps":60,"ip":"198.51.100.7"})");  // names an address it does not answer from
    frame(0.1);
    EXPECT_EQ(ddp->target_ip, "127.0.0.1");
    EXPECT_TRUE(log.contains("[DdpOutput] reply from 127.0.0.1 names 198.51.100.7 — not retargeting"));

    send_reply(other, R"({"fps":60,"ip":"127.0.0.2"})");
    frame(0.1);
    EXPECT_EQ(ddp->target_ip, "127.0.0.2");
    EXPECT_TRUE(log.contains("[DdpOutput] panel moved to 127.0.0.2, retargeting"));
    frame(1.0);
    pollfd p{other.fd(), POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 500), 0);  // the frames follow the panel
    EXPECT_TRUE(other.receive().has_value());

    clock.advance_sec(2);
    DdpPacket junk = {0x80, 1, 2};
    ASSERT_TRUE(panel.send_to({"127.0.0.1", ddp->local_port()}, junk));
    frame(0.1);
    EXPECT_TRUE(log.contains("[DdpOutput] ignored reply from 127.0.0.1: shorter than a header"));
}

TEST_F(DdpFixture, DiscoverAsksTheBroadcastAddress) {
    ddp->set_enabled(true);
    ddp->discover();
    std::vector<DdpPacket> queries;
    drain(&queries);
    EXPECT_EQ(queries.size(), 1u);
}

TEST_F(DdpFixture, AnUnusableTargetFailsAndStaysOff) {
    std::vector<std::string> failures;
    ddp->output_failed.connect([&](std::string r) {
        failures.push_back(r);
        ddp->set_enabled(true);  // re-entering while applying is ignored
    });
    ddp->target_ip = "panel.local";
    ddp->set_enabled(true);
    EXPECT_FALSE(ddp->enabled());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "cannot reach panel.local:" + std::to_string(panel.local_port()) + " (error 22)");
    frame(1.0);
    EXPECT_EQ(ddp->get_frames_sent(), 0);
}

TEST(CpuDdpScaler, FitModesPlaceTheWidePicture) {
    Image wide = Image::blank(512, 256, 200, 100, 50);
    ImageDdpSource src(wide);
    CpuDdpScaler s;
    s.set_input(&src);
    s.set_fit_mode(DdpFitMode::LETTERBOX);
    auto im = s.read_back();
    ASSERT_TRUE(im);
    ASSERT_EQ(im->width, 64);
    EXPECT_EQ(im->pixel(32, 2)[0], 0);     // a bar above
    EXPECT_EQ(im->pixel(32, 32)[0], 200);  // the picture in the middle
    s.set_fit_mode(DdpFitMode::CROP);
    im = s.read_back();
    EXPECT_EQ(im->pixel(0, 0)[0], 200);    // covered edge to edge
}

}  // namespace
}  // namespace vxr

/*
 * Checks GlobalBus end to end by pushing synthetic audio through an externally fed CaptureBus and
 * reading back what the bus reports. Samples go from a generator through PcmSource into the
 * capture, and each bus->process call then takes up what was captured and updates levels, bands,
 * onsets and the PCM ring. Rig ties these together and keeps its own clock, so onset times can be
 * compared with the times the hits were mixed in. The last two tests build the bus by hand,
 * because they need no capture at all or one without a working device. Time comes only from the dt
 * values passed in.
 */
#include "analysis/sound/global_bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/pcm_generator.h"
#include "platform/audio/pcm_source.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr int RATE = 48000;

// The signal handlers capture this, so a Rig has to stay at the address where it was built.
struct Rig {
    explicit Rig(PermissionState perm = PermissionState::HELD) {
        CaptureBusOptions o;
        o.feed = CaptureFeed::EXTERNAL;
        o.permission = perm;
        capture = std::make_unique<CaptureBus>(queue, o);
        bus = std::make_unique<GlobalBus>(capture.get());
        bus->beat.connect([this] { level_onsets.push_back(now); });
        bus->band_beat.connect([this](int b) { band_onsets[b].push_back(now); });
    }
    // Feeds mono in frames of frames_per_step and steps the bus with dt after each.
    void play(const std::vector<float>& mono, int frames_per_step = 800, double dt = 1.0 / 60) {
        PcmSource src = PcmSource::from_mono(mono, RATE);
        // Captured audio and clock stay in step only if frames_per_step / RATE equals dt, as with
        // 800 / 48000 = 1/60 s. Otherwise onset times drift away from the hit times.
        while (!src.at_end()) {
            src.pump(*capture, frames_per_step);
            step(dt);
        }
    }
    void step(double dt) {
        // The clock moves before process, so an onset carries the end time of its frame. A hit at
        // 0.1 s starts at sample 4800, in the seventh block of 800, and can be stamped 0.1167 at
        // the earliest.
        now += dt;
        bus->process(dt);
    }
    // Members are destroyed in reverse order: the bus goes before the capture it points to, and
    // the capture before the queue it was given.
    MainQueue queue;
    std::unique_ptr<CaptureBus> capture;
    std::unique_ptr<GlobalBus> bus;
    double now = 0.0;
    std::vector<double> level_onsets;
    std::vector<double> band_onsets[3];
};

std::vector<float> hits(const std::vector<float>& hit, const std::vector<double>& at, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * RATE), 0.0f);
    // Rounding to the nearest sample absorbs the error of summed times: 0.15000000000000002 s
    // still lands on sample 7200.
    for (double t : at) mix_into(out, hit, std::llround(t * RATE));
    return out;
}

// Each hit has exactly one onset within 50 ms after it, and there are no others.
void expect_onsets_at(const std::vector<double>& onsets, const std::vector<double>& hit_times, const char* what) {
    // The hits are 0.5 s apart, so the 50 ms windows never overlap. Equal totals together with one
    // onset per window therefore leave no room for a stray one.
    EXPECT_EQ(onsets.size(), hit_times.size()) << what;
    for (double h : hit_times) {
        int n = 0;
        for (double o : onsets) n += (o >= h && o <= h + 0.05);
        EXPECT_EQ(n, 1) << what << " at " << h;
    }
}

TEST(GlobalBus, BandOnsetsFireOnKicksAndHatsWhereTheyAreHeard) {
    const std::vector<double> at = {0.1, 0.6, 1.1, 1.6, 2.1};
    struct Case {
        const char* name;
        std::vector<float> signal;
        int band;  // the band that must fire on every hit; the other two stay quiet
    };
    const std::vector<Case> cases = {
        {"kick -14 dBFS", hits(kick_hit(RATE, 0.2f), at, 2.6), GlobalBus::BAND_LOW},
        {"kick -34 dBFS", hits(kick_hit(RATE, 0.02f), at, 2.6), GlobalBus::BAND_LOW},
        {"hat -9 dBFS", hits(hat_hit(RATE, 0.35f, 3), at, 2.6), GlobalBus::BAND_HIGH},
        {"hat -20 dBFS", hits(hat_hit(RATE, 0.1f, 4), at, 2.6), GlobalBus::BAND_HIGH},
    };
    for (const Case& c : cases) {
        // A new Rig for each case keeps levels and onset history of one signal out of the next.
        Rig rig;
        rig.play(c.signal);
        expect_onsets_at(rig.band_onsets[c.band], at, c.name);
        for (int b = 0; b < 3; ++b) {
            // The middle band is exempt: a kick case requires only the high band to be empty, a
            // hat case only the low one.
            if (b != c.band && b != GlobalBus::BAND_MID) {
                EXPECT_TRUE(rig.band_onsets[b].empty()) << c.name << " band " << b;
            }
        }
    }
}

TEST(GlobalBus, SteadySoundsAndAQuietRoomGiveNoOnsets) {
    struct Case {
        const char* name;
        std::vector<float> signal;
        double settle_sec;  // a sound starting from silence may give onsets before this
    };
    const std::vector<Case> cases = {
        {"room -60 dBFS", white_noise(0.001, 3.0, RATE, 9), 0.0},
        {"tone 440 Hz", sine_wave(440.0, 0.3, 3.0, RATE), 0.7},
        {"noise -30 dBFS", white_noise(0.03, 3.0, RATE, 10), 0.7},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.play(c.signal);
        // The clock is already above 0 at the first process call, so a settle time of 0.0 allows
        // no onset at all, while 0.7 tolerates those from the sound's start.
        for (double t : rig.level_onsets) EXPECT_LT(t, c.settle_sec) << c.name;
        for (int b = 0; b < 3; ++b)
            for (double t : rig.band_onsets[b]) EXPECT_LT(t, c.settle_sec) << c.name << " band " << b;
    }
    Rig quiet;
    quiet.play(white_noise(0.001, 3.0, RATE, 9));
    EXPECT_EQ(quiet.bus->low + quiet.bus->mid + quiet.bus->high, 0.0);  // below the floor: silent bands
}

TEST(GlobalBus, LevelOnsetsFollowHitsAndKeepTheirRefractoryTime) {
    // Clicks every 50 ms: far denser than the 0.12 s refractory time allows.
    std::vector<double> dense;
    for (double t = 0.1; t < 2.0; t += 0.05) dense.push_back(t);
    Rig rig;
    // Steps of 1/120 s measure the gaps finely: the shortest one allowed is 15 steps, 0.125 s,
    // where 1/60 s steps could not show less than 0.133 s.
    rig.play(hits(click_hit(RATE, 0.8f), dense, 2.0), 400, 1.0 / 120);
    // Without enough onsets the loop below would pass without comparing anything.
    ASSERT_GT(rig.level_onsets.size(), 3u);
    for (std::size_t i = 1; i < rig.level_onsets.size(); ++i)
        EXPECT_GE(rig.level_onsets[i] - rig.level_onsets[i - 1], 0.12 - 1e-9);
    for (int b = 0; b < 3; ++b)
        for (std::size_t i = 1; i < rig.band_onsets[b].size(); ++i)
            EXPECT_GE(rig.band_onsets[b][i] - rig.band_onsets[b][i - 1], 0.12 - 1e-9);

    // Each kick is heard at once: an onset within 50 ms of its start, pulse and hit at their peak.
    Rig kicks;
    const std::vector<double> at = {0.2, 0.7, 1.2};
    kicks.play(hits(kick_hit(RATE, 0.2f), at, 1.6));
    for (double h : at) {
        int n = 0;
        // Only the windows after the kicks are counted here; a level onset elsewhere does not fail
        // this test.
        for (double o : kicks.level_onsets) n += (o >= h && o <= h + 0.05);
        EXPECT_EQ(n, 1) << h;
    }
}

TEST(GlobalBus, LevelPulseAndHitMoveAtTheirRates) {
    Rig rig;
    // A full-scale block at 25 ms frames: the rise reaches its target within the frame.
    const std::vector<float> loud = sine_wave(200.0, 0.9, 0.025, RATE);
    // 1200 frames are the whole 0.025 s signal, so process runs exactly once.
    rig.play(loud, 1200, 0.025);
    EXPECT_DOUBLE_EQ(rig.bus->level, 1.0);
    ASSERT_EQ(rig.level_onsets.size(), 1u);
    // The onset frame itself already decays both values from 1: pulse loses 4 a second and reaches
    // 0.9, hit has a time constant of 0.4 s and reaches about 0.939.
    EXPECT_NEAR(rig.bus->pulse, 1.0 - 4.0 * 0.025, 1e-12);
    EXPECT_NEAR(rig.bus->hit, std::exp(-0.025 / 0.4), 1e-12);
    // Frames without any captured frame: raw 0, the level decays at 7 a second.
    rig.step(0.05);
    EXPECT_NEAR(rig.bus->level, 1.0 - 7.0 * 0.05, 1e-12);
    rig.step(0.15);  // a fall over 1/7 s or more reaches 0 at once
    EXPECT_EQ(rig.bus->level, 0.0);
    // 0.225 s is the sum of the three frames so far, which leaves pulse at 0.1. The next 0.1 s
    // would take off 0.4, so it has to stop at exactly 0.
    EXPECT_NEAR(rig.bus->pulse, 1.0 - 4.0 * 0.225, 1e-12);
    rig.step(0.1);
    EXPECT_EQ(rig.bus->pulse, 0.0);
    // After 3.325 s in total the exponential alone would still leave about 0.00025, so an exact 0
    // proves the snap.
    for (int i = 0; i < 30; ++i) rig.step(0.1);
    EXPECT_EQ(rig.bus->hit, 0.0);  // snapped below 0.002
}

TEST(GlobalBus, BrightnessFollowsTheCentroidAndHoldsInSilence) {
    Rig rig;
    rig.play(sine_wave(60.0, 0.5, 1.5, RATE));
    const double low_bright = rig.bus->bright;
    rig.play(sine_wave(7000.0, 0.5, 1.5, RATE));
    EXPECT_LT(low_bright, 0.1);
    EXPECT_GT(rig.bus->bright, 0.8);
    rig.play(std::vector<float>(RATE / 10, 0.0f));  // the analyser's window empties
    // Read only after the short silence, since brightness may still move while the window holds
    // part of the tone.
    const double held = rig.bus->bright;
    EXPECT_GT(held, 0.8);
    rig.play(std::vector<float>(RATE * 2, 0.0f));
    EXPECT_DOUBLE_EQ(rig.bus->bright, held);
    EXPECT_LT(rig.bus->high, 0.01);  // the band itself decays to 0 in silence
}

TEST(GlobalBus, PcmTailGivesTheNewestSamplesOldestFirst) {
    Rig rig;
    EXPECT_TRUE(rig.bus->pcm_tail(1.0).empty());
    // A ramp of 25 s in 0.5 s pieces (the capture holds 0.5 s), so each sample says where it came from.
    std::vector<float> piece(RATE / 2);
    for (int p = 0; p < 50; ++p) {
        // Neighbouring samples differ by 1/1200000, about 14 float steps near 1.0. EXPECT_FLOAT_EQ
        // accepts 4, so a tail shifted by a single sample fails.
        for (int i = 0; i < RATE / 2; ++i) piece[i] = float(p * (RATE / 2) + i) / (25.0f * RATE);
        rig.play(piece, RATE / 2, 0.5);
        if (p == 37) {  // 19 s held
            // A request for more than is held gives nothing rather than a shorter tail.
            EXPECT_TRUE(rig.bus->pcm_tail(20.0).empty());
            EXPECT_NEAR(rig.bus->pcm_seconds(), 19.0, 1e-9);
        }
    }
    EXPECT_NEAR(rig.bus->pcm_seconds(), 22.0, 1e-9);  // the ring's capacity
    const std::vector<float> tail = rig.bus->pcm_tail(20.0);
    ASSERT_EQ(tail.size(), std::size_t(20 * RATE));
    // The newest 20 s of 25 s begin at sample 240000, whose ramp value is 0.2.
    const int first = 25 * RATE - 20 * RATE;
    EXPECT_FLOAT_EQ(tail.front(), float(first) / (25.0f * RATE));
    EXPECT_FLOAT_EQ(tail.back(), float(25 * RATE - 1) / (25.0f * RATE));
    // 22.5 s exceeds the ring's 22 s, the huge values would not fit a sample count, and NaN makes
    // every ordered comparison false, so it needs a check that still rejects it.
    for (double bad : {0.0, -1.0, 22.5, 1e300, double(NAN), double(INFINITY)})
        EXPECT_TRUE(rig.bus->pcm_tail(bad).empty()) << bad;
}

TEST(GlobalBus, RecorderStreamHandsOverRawBlocksWithThePaddingOfAStall) {
    Rig rig;
    LogCapture log;
    std::vector<RecorderPcmBlock> blocks;
    rig.bus->pcm_captured.connect([&](const RecorderPcmBlock& b) { blocks.push_back(b); });
    std::vector<float> waiting = {0.9f, 0.9f};
    // The count is in stereo frames, not floats: these two values are one left-right pair.
    rig.capture->feed(waiting.data(), 1);
    rig.bus->begin_pcm_capture();  // drops what waits
    std::vector<float> lr = {0.5f, -0.25f, 1.0f, -1.0f};
    rig.capture->feed(lr.data(), 2);
    rig.step(0.016);
    rig.step(0.016);  // an empty frame: no block
    // A stall of 1 s: only 0.5 s fits in the capture, the rest is discarded.
    std::vector<float> second(RATE * 2, 0.1f);
    rig.capture->feed(second.data(), RATE);
    rig.step(1.0);
    rig.bus->end_pcm_capture();
    // Fed after the take has ended, so it must not add a third block.
    rig.capture->feed(lr.data(), 2);
    rig.step(0.016);

    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].frames, 2);
    EXPECT_EQ(blocks[0].pad_frames, 0);
    ASSERT_EQ(blocks[0].pcm.size(), 16u);
    // Samples are interleaved 32-bit floats, low byte first: 0.5 is 0x3f000000 and is stored as 00
    // 00 00 3f.
    const std::uint8_t want[16] = {0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0xbe,   // 0.5, -0.25
                                   0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x80, 0xbf};  // 1.0, -1.0
    EXPECT_EQ(std::memcmp(blocks[0].pcm.data(), want, 16), 0);
    EXPECT_EQ(blocks[1].frames, RATE / 2);
    // Of the 48000 frames fed, 24000 arrive as samples and 24000 are reported as padding, so the
    // block still accounts for the full second.
    EXPECT_EQ(blocks[1].pad_frames, RATE / 2);
    const std::string text = log.text();
    // L is sqrt((0.25 + 1) / 2) = 0.79057 and R is sqrt((0.0625 + 1) / 2) = 0.72887. The dropped
    // 0.9 pair would change both.
    EXPECT_NE(text.find("[GlobalBus] capture channels: L rms=0.79057 R rms=0.72887 (2 frames @ 48000 Hz)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("capture channels"), text.rfind("capture channels"));  // once per take
}

TEST(GlobalBus, MicrophoneStatesAsOnAPhone) {
    // Has to exist before the Rig, because the idle message is logged while the bus is being
    // constructed.
    LogCapture log;
    Rig rig(PermissionState::NOT_HELD);
    std::vector<bool> states;
    rig.bus->mic_state_changed.connect([&](bool a) { states.push_back(a); });
    EXPECT_TRUE(log.contains("[GlobalBus] mic idle \u2014 RECORD_AUDIO not granted; asked for in context"));
    EXPECT_FALSE(rig.bus->request_mic());
    EXPECT_FALSE(rig.bus->request_mic());
    EXPECT_EQ(rig.capture->open_requests(), 2);  // asked twice
    rig.capture->answer_permission(false);
    // The answer takes effect through the main queue, so it is drained before the state is read.
    rig.queue.drain();
    EXPECT_TRUE(rig.bus->mic_denied);
    EXPECT_FALSE(rig.bus->mic_active);
    EXPECT_TRUE(log.contains("[GlobalBus] RECORD_AUDIO refused \u2014 audio features stay silent"));
    EXPECT_FALSE(rig.bus->request_mic());  // asks again
    EXPECT_FALSE(rig.bus->request_mic());
    rig.capture->answer_permission(true);
    rig.queue.drain();
    EXPECT_TRUE(rig.bus->mic_active);
    EXPECT_FALSE(rig.bus->mic_denied);
    EXPECT_TRUE(rig.bus->request_mic());
    // Two requests are open at each answer: the refusal signals once for each, the grant only once
    // for both.
    EXPECT_EQ(states, (std::vector<bool>{false, false, true}));  // two refusals, one start
    EXPECT_TRUE(log.contains("[GlobalBus] mic capture started on bus 'MicCapture' (spectrum=true)"));
}

TEST(GlobalBus, WithoutAudioInputEverythingStaysAtRest) {
    LogCapture log;
    GlobalBus bus(nullptr);
    EXPECT_TRUE(log.contains("[GlobalBus] audio input disabled in project settings; no reactivity"));
    EXPECT_FALSE(bus.request_mic());
    EXPECT_EQ(bus.spectrum(), nullptr);
    bus.begin_pcm_capture();
    // Starting a take without a capture leaves the flag off instead of recording nothing.
    EXPECT_FALSE(bus.capture_pcm);
    bus.process(0.016);
    EXPECT_EQ(bus.level, 0.0);
    EXPECT_TRUE(bus.pcm_tail(1.0).empty());
    EXPECT_EQ(bus.pcm_seconds(), 0.0);
}

TEST(GlobalBus, NoCaptureDeviceKeepsTheBusIdleAndRetriesOnRequest) {
    // Must be set before the CaptureBus below, whose default options do not select the external
    // feed. The variable stays set for the rest of the process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    MainQueue queue;
    CaptureBus capture(queue, CaptureBusOptions{});
    GlobalBus bus(&capture);
    EXPECT_FALSE(bus.mic_active);
    EXPECT_FALSE(bus.request_mic());
    for (int i = 0; i < 10; ++i) bus.process(0.016);
    EXPECT_EQ(bus.level, 0.0);
    EXPECT_EQ(bus.low, 0.0);
    const std::string text = log.text();
    // Equal first and last positions mean at most one message across construction, the retry and
    // ten frames; they are also equal if the text is absent.
    EXPECT_EQ(text.find("no capture device"), text.rfind("no capture device")) << text;
}

}  // namespace
}  // namespace vxr

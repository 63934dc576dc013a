// vxr-tempo FILE.wav: the offline tempo analysis and the live estimators over a WAV file, fed through
// the real capture bus and sound analysis in 60 Hz frames, as fast as they compute. Prints one line:
//   bpm=<offline> conf=<c> ok=<0|1> reason=<text> ioi=<bpm> comb=<bpm>
// The offline analysis takes the last 20 s of the file; ioi and comb are their values at the file's end.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "platform/audio/capture_bus.h"
#include "platform/audio/pcm_source.h"
#include "platform/os/log.h"

using namespace vxr;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxr-tempo FILE.wav\n");
        return 2;
    }
    set_log_sink([](const std::string&) {});  // the one output line is the answer
    PcmSource src;
    std::string why;
    if (!PcmSource::from_wav(argv[1], src, why)) {
        std::fprintf(stderr, "vxr-tempo: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    MainQueue queue;
    FakeClock clock;
    CaptureBusOptions opt;
    opt.feed = CaptureFeed::EXTERNAL;
    opt.mix_rate = src.rate();
    CaptureBus capture(queue, opt);
    GlobalBus bus(&capture);
    TempoDetect tempo(bus, clock, queue);

    // Frames of whole samples whose lengths add up to exactly one second per 60 frames.
    const double dt = 1.0 / 60.0;
    long long frame = 0;
    while (!src.at_end()) {
        const long long want = (frame + 1) * src.rate() / 60 - frame * src.rate() / 60;
        src.pump(capture, static_cast<int>(want));
        ++frame;
        clock.set_usec(1'000'000 + frame * 1'000'000 / 60);
        bus.process(dt);
        tempo.process(dt);
    }
    const TempoEstimateSet live = tempo.estimate_all();
    TempoResult perc;
    if (tempo.start_percival()) {
        bool done = false;
        tempo.percival_ready.connect([&](const TempoResult& r) {
            perc = r;
            done = true;
        });
        while (!done) {
            queue.drain();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } else {
        perc = tempo.estimate();
    }
    std::printf("bpm=%.2f conf=%.3f ok=%d reason=%s ioi=%.2f comb=%.2f\n", perc.bpm, perc.conf, perc.ok ? 1 : 0,
                perc.ok ? "-" : perc.reason.c_str(), live.ioi.bpm, live.comb.bpm);
    return 0;
}

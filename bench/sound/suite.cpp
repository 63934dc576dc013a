// The tempo and onset suite: generated click tracks and drum loops at 60-200 BPM, clean, with noise,
// with swing and with a quiet intro.
//   bench_sound_suite gen DIR    writes DIR/<name>.wav and DIR/truth.txt (name bpm onset-times...)
//   bench_sound_suite score DIR  runs our estimators on each file (through the capture bus in 60 Hz
//                                frames, as vxr-tempo does), reads the reference tool's answers from
//                                DIR/<name>.ref_tempo.txt and DIR/<name>.ref_onset.txt when present,
//                                and the reference library's own estimate (get_bpm() after the whole
//                                file) from DIR/<name>.ref_lib_tempo.txt, and prints the figures. The
//                                command line's tempo is a mean of its beat intervals, the library's is
//                                its tracker's settled period: both are scored ("ref" and "lib").
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "platform/audio/pcm_generator.h"
#include "platform/audio/pcm_source.h"
#include "platform/audio/wav_file.h"
#include "platform/os/log.h"

using namespace vxr;

namespace {

// One line of truth.txt: the track name, its true tempo, then its onset times in seconds.
struct Item {
    std::string name;
    double bpm;
    std::vector<double> onsets;
};

const double TEMPI[] = {60, 72, 85, 96, 110, 124, 138, 152, 166, 180, 200};

// Crosses the 11 tempi with six variants into 66 named specs. The order is fixed and the seeds
// come from tempo and variant, so repeated calls build the same list.
std::vector<std::pair<std::string, TrackSpec>> suite() {
    std::vector<std::pair<std::string, TrackSpec>> out;
    for (double bpm : TEMPI) {
        for (int v = 0; v < 6; ++v) {
            TrackSpec s;
            s.bpm = bpm;
            s.seconds = 21.0;
            // The variant stays below 10, so the seeds of whole BPM values can't collide: 60 BPM
            // uses 600 to 605 and 72 BPM uses 720 to 725.
            s.seed = static_cast<std::uint32_t>(bpm * 10 + v);
            std::string tag;
            switch (v) {
                case 0: s.kind = TrackKind::CLICKS; tag = "click"; break;
                case 1: s.kind = TrackKind::CLICKS; s.noise_rms = 0.05; tag = "click_noise"; break;
                case 2: s.kind = TrackKind::DRUM_LOOP; tag = "loop"; break;
                case 3: s.kind = TrackKind::DRUM_LOOP; s.noise_rms = 0.05; tag = "loop_noise"; break;
                case 4: s.kind = TrackKind::DRUM_LOOP; s.swing = 0.33; tag = "loop_swing"; break;
                default: s.kind = TrackKind::DRUM_LOOP; s.intro_sec = 6.0; s.noise_rms = 0.005; tag = "loop_intro"; break;
            }
            char name[64];
            // The tempo is padded to three digits after the last underscore, as in loop_swing_060.
            // The scoring cuts the name there to get the kind back, so the two must change
            // together.
            std::snprintf(name, sizeof name, "%s_%03.0f", tag.c_str(), bpm);
            out.emplace_back(name, s);
        }
    }
    return out;
}

// Accepts 4% either side of the truth, so 124 BPM passes from 119.04 to 128.96. The test for est >
// 0 makes 0, used here for "no estimate", a miss.
bool acc1(double est, double truth) { return est > 0 && std::fabs(est - truth) <= 0.04 * truth; }
// Also accepts answers at double, triple, half or a third of the tempo. For a truth of 124, an
// estimate of 62 fails acc1 but passes here through the factor 0.5.
bool acc2(double est, double truth) {
    for (double m : {1.0, 2.0, 3.0, 0.5, 1.0 / 3.0})
        if (acc1(est, truth * m)) return true;
    return false;
}

// F-measure with a +-window match, each reference onset matched at most once (greedy, in time order).
double f_measure(const std::vector<double>& ref, const std::vector<double>& est, double window) {
    // Nothing to find and nothing reported counts as perfect. If just one side is empty there are
    // no hits and the result is 0.
    if (ref.empty() && est.empty()) return 1.0;
    std::vector<bool> used(ref.size(), false);
    int hits = 0;
    // Each estimate takes the nearest reference still free. With references 1.00 and 1.04 and a
    // window of 0.05, an estimate of 1.03 takes 1.04, and a following 1.02 then gets 1.00.
    for (double e : est) {
        int best = -1;
        for (std::size_t i = 0; i < ref.size(); ++i)
            if (!used[i] && std::fabs(ref[i] - e) <= window && (best < 0 || std::fabs(ref[i] - e) < std::fabs(ref[best] - e)))
                best = static_cast<int>(i);
        if (best >= 0) {
            used[best] = true;
            ++hits;
        }
    }
    // Precision divides the hits by the estimates, recall by the references. With 6 hits from 8
    // estimates against 10 references, p is 0.75, r is 0.6 and the result about 0.667.
    const double p = est.empty() ? 0.0 : double(hits) / est.size();
    const double r = ref.empty() ? 0.0 : double(hits) / ref.size();
    return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

// Collects the words that start with a number and skips the rest, so units or labels around an
// answer do no harm. A file that can't be opened gives an empty list, which callers read as "no
// reference answer".
std::vector<double> read_numbers(const std::string& path) {
    std::ifstream f(path);
    std::vector<double> v;
    std::string word;
    while (f >> word) {
        char* end = nullptr;
        const double d = std::strtod(word.c_str(), &end);
        if (end != word.c_str()) v.push_back(d);
    }
    return v;
}

int gen(const std::string& dir) {
    std::ofstream truth(dir + "/truth.txt");
    for (auto& [name, spec] : suite()) {
        const GeneratedTrack t = generate_track(spec);
        WavData w{spec.rate, 1, t.mono};
        std::string why;
        // The first failed write ends the run with exit code 1, leaving the files written so far
        // in place.
        if (!write_wav(dir + "/" + name + ".wav", w, false, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        truth << name << " " << spec.bpm;
        // The stream's default of six significant digits turns 12.345678 into 12.3457, an error
        // far below the 50 ms matching window.
        for (double o : t.onsets_sec) truth << " " << o;
        truth << "\n";
    }
    return 0;
}

// Zero stands for "no estimate" in the three tempi, and acc1 and acc2 count it as a miss.
struct Ours {
    double perc = 0, ioi = 0, comb = 0;
    std::vector<double> onsets;
};

Ours analyse(const std::string& path) {
    Ours out;
    PcmSource src;
    std::string why;
    // A file that can't be loaded returns zeros and no onsets, so it still counts in the averages,
    // as a miss.
    if (!PcmSource::from_wav(path, src, why)) return out;
    MainQueue queue;
    FakeClock clock;
    CaptureBusOptions o;
    o.feed = CaptureFeed::EXTERNAL;
    o.mix_rate = src.rate();
    CaptureBus capture(queue, o);
    GlobalBus bus(&capture);
    TempoDetect tempo(bus, clock, queue);
    double now = 0.0;
    // The handler stamps a beat with the value of now at that moment, which is why now is set
    // before the process calls in the loop.
    bus.beat.connect([&] { out.onsets.push_back(now); });
    for (long long frame = 0; !src.at_end(); ++frame) {
        // Subtracting two running totals spreads the rounding, so no samples are lost over time.
        // At a rate of 22050, a frame is 367.5 samples and the steps alternate between 367 and
        // 368.
        src.pump(capture, static_cast<int>((frame + 1) * src.rate() / 60 - frame * src.rate() / 60));
        now = (frame + 1) / 60.0;
        // Computed from the frame number instead of adding a rounded step, so the clock doesn't
        // drift away from the samples. It starts from one second, not zero.
        clock.set_usec(1'000'000 + (frame + 1) * 1'000'000 / 60);
        bus.process(1.0 / 60);
        tempo.process(1.0 / 60);
    }
    const TempoEstimateSet s = tempo.estimate_all();
    out.ioi = s.ioi.ok ? s.ioi.bpm : 0.0;
    out.comb = s.comb.ok ? s.comb.bpm : 0.0;
    bool done = false;
    // Connected before the start, so the result can't arrive unheard. The handler writes to locals
    // by reference, and the wait below keeps them alive until it has run.
    tempo.percival_ready.connect([&](const TempoResult& r) {
        out.perc = r.ok ? r.bpm : 0.0;
        done = true;
    });
    // The result arrives through the queue, so this thread has to keep draining it or done would
    // never be set. If the start is refused, there is no wait and perc stays 0.
    if (tempo.start_percival())
        while (!done) {
            queue.drain();
            std::this_thread::yield();
        }
    return out;
}

int score(const std::string& dir) {
    std::ifstream truth(dir + "/truth.txt");
    std::vector<Item> items;
    std::string line;
    while (std::getline(truth, line)) {
        std::istringstream in(line);
        Item it;
        in >> it.name >> it.bpm;
        double o;
        while (in >> o) it.onsets.push_back(o);
        items.push_back(it);
    }
    struct Tally {
        int a1 = 0, a2 = 0;
    };
    std::map<std::string, Tally> t;  // engine -> tally
    std::map<std::string, std::map<std::string, Tally>> by_kind;
    double f_ours = 0, f_ref = 0;
    int n_ref_tempo = 0, n_ref_onset = 0, n_lib_tempo = 0;
    std::printf("# %-16s %6s | %7s %7s %7s | %7s %7s\n", "file", "truth", "perc", "ioi", "comb", "ref", "lib");
    for (const Item& it : items) {
        const Ours ours = analyse(dir + "/" + it.name + ".wav");
        const std::vector<double> ref_tempo = read_numbers(dir + "/" + it.name + ".ref_tempo.txt");
        const std::string ref_onset_path = dir + "/" + it.name + ".ref_onset.txt";
        // The last number in the file is taken as the answer. Without one, 0 appears in the table
        // but isn't tallied.
        const double ref = ref_tempo.empty() ? 0.0 : ref_tempo.back();
        const std::vector<double> lib_tempo = read_numbers(dir + "/" + it.name + ".ref_lib_tempo.txt");
        const double lib = lib_tempo.empty() ? 0.0 : lib_tempo.back();
        // Searching from the end keeps underscores inside the kind: loop_swing_060 becomes
        // loop_swing.
        const std::string kind = it.name.substr(0, it.name.rfind('_'));
        auto count = [&](const std::string& engine, double est) {
            // The bool results add as 0 or 1, so the tallies are plain hit counts.
            t[engine].a1 += acc1(est, it.bpm);
            t[engine].a2 += acc2(est, it.bpm);
            by_kind[engine][kind].a1 += acc1(est, it.bpm);
        };
        count("perc", ours.perc);
        count("ioi", ours.ioi);
        count("comb", ours.comb);
        if (!ref_tempo.empty()) {
            count("ref", ref);
            ++n_ref_tempo;
        }
        if (!lib_tempo.empty()) {
            count("lib", lib);
            ++n_lib_tempo;
        }
        f_ours += f_measure(it.onsets, ours.onsets, 0.05);
        // Here the file's existence decides, not its content: an empty onset file is scored as a
        // tool that found nothing, whereas a tempo file without numbers is left out.
        if (std::ifstream(ref_onset_path)) {
            f_ref += f_measure(it.onsets, read_numbers(ref_onset_path), 0.05);
            ++n_ref_onset;
        }
        std::printf("# %-16s %6.1f | %7.2f %7.2f %7.2f | %7.2f %7.2f\n", it.name.c_str(), it.bpm, ours.perc, ours.ioi,
                    ours.comb, ref, lib);
    }
    const double n = static_cast<double>(items.size());
    for (const char* e : {"perc", "ioi", "comb"}) {
        std::printf("sound.%s_acc1 = %.3f fraction\n", e, t[e].a1 / n);
        std::printf("sound.%s_acc2 = %.3f fraction\n", e, t[e].a2 / n);
        // Divides hit counts directly, so 60 hits of ours against 50 of theirs print 1.200. A
        // reference without hits is skipped to avoid dividing by zero.
        if (n_ref_tempo > 0 && t["ref"].a1 > 0) std::printf("sound.%s_acc1.ratio = %.3f\n", e, double(t[e].a1) / t["ref"].a1);
        if (n_ref_tempo > 0 && t["ref"].a2 > 0) std::printf("sound.%s_acc2.ratio = %.3f\n", e, double(t[e].a2) / t["ref"].a2);
        if (n_lib_tempo > 0 && t["lib"].a1 > 0)
            std::printf("sound.%s_acc1_lib.ratio = %.3f\n", e, double(t[e].a1) / t["lib"].a1);
        if (n_lib_tempo > 0 && t["lib"].a2 > 0)
            std::printf("sound.%s_acc2_lib.ratio = %.3f\n", e, double(t[e].a2) / t["lib"].a2);
    }
    if (n_lib_tempo > 0) {
        std::printf("sound.lib_tempo_acc1 = %.3f fraction\n", t["lib"].a1 / double(n_lib_tempo));
        std::printf("sound.lib_tempo_acc2 = %.3f fraction\n", t["lib"].a2 / double(n_lib_tempo));
    }
    if (n_ref_tempo > 0) {
        std::printf("sound.ref_tempo_acc1 = %.3f fraction\n", t["ref"].a1 / double(n_ref_tempo));
        std::printf("sound.ref_tempo_acc2 = %.3f fraction\n", t["ref"].a2 / double(n_ref_tempo));
    }
    std::printf("sound.onset_f = %.3f fraction\n", f_ours / n);
    if (n_ref_onset > 0) {
        std::printf("sound.ref_onset_f = %.3f fraction\n", f_ref / n_ref_onset);
        // Compares the two means per track, each over its own number of scored tracks.
        if (f_ref > 0) std::printf("sound.onset_f.ratio = %.3f\n", (f_ours / n) / (f_ref / n_ref_onset));
    }
    std::printf("# Acc1 by kind (of %d tempi each):\n", static_cast<int>(std::size(TEMPI)));
    // Entries exist just for engines that were counted, so ref and lib are absent here when they
    // had no answers.
    for (auto& [engine, kinds] : by_kind) {
        std::printf("#   %-5s", engine.c_str());
        for (auto& [kind, tally] : kinds) std::printf(" %s=%d", kind.c_str(), tally.a1);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when gen can't write a file, 2 for a wrong command line.
int main(int argc, char** argv) {
    set_log_sink([](const std::string&) {});
    if (argc == 3 && std::string(argv[1]) == "gen") return gen(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "score") return score(argv[2]);
    std::fprintf(stderr, "usage: bench_sound_suite gen|score DIR\n");
    return 2;
}

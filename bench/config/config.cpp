// Config file speed: load and save of files of 10,000, 100,000 and 1,000,000 keys (the last near the
// reader's size cap), and how the time per key changes with size: a largest-to-smallest ratio near 1
// means reading and writing stay linear. Half the keys share one section, the rest sit ten to a section,
// so neither a long section nor many sections may cost more than their size. Asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_file.h"

using namespace vxr;

namespace {

// The text depends on the key count alone, so each run measures the same input. Key names carry
// the running index and never repeat, which lets the caller compare the count read back with the
// count asked for.
std::string file_of(int keys) {
    std::string out;
    // Lines average under 16 bytes even at a million keys, headers included, so the string is not
    // regrown while it is built.
    out.reserve(static_cast<std::size_t>(keys) * 16);
    out += "[big]\n";
    const int in_big = keys / 2;
    for (int i = 0; i < keys; ++i) {
        // With 10,000 keys, k0 to k4999 stay in [big]; k5000 opens [s0], k5010 opens [s1], and the
        // last header is [s499].
        if (i >= in_big && (i - in_big) % 10 == 0) out += "[s" + std::to_string((i - in_big) / 10) + "]\n";
        out += 'k';
        out += std::to_string(i);
        // Integers, fractions, booleans and quoted strings take turns, so no single value form
        // decides the timing.
        switch (i % 4) {
            case 0: out += " = " + std::to_string(i % 1000) + "\n"; break;
            case 1: out += " = 0.5\n"; break;
            case 2: out += " = true\n"; break;
            default: out += " = \"a\"\n"; break;
        }
    }
    return out;
}

std::size_t key_count(const SectionedConfigFile& f) {
    std::size_t n = 0;
    for (const auto& s : f.sections()) n += f.keys(s).size();
    return n;
}

// Keeps the fastest run, since other load on the machine only adds time. With runs at 0 it would
// return the 1e30 start value.
template <typename F>
double best_seconds(int runs, F f) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    // The process id keeps benches running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("vxr_bench_config_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Size {
        int keys;
        const char* label;
        int runs;
    };
    const Size sizes[] = {{10000, "10k", 30}, {100000, "100k", 8}, {1000000, "1m", 3}};
    std::vector<double> load_per_key, save_per_key;
    for (const Size& z : sizes) {
        const std::string path = (dir / ("keys_" + std::string(z.label) + ".cfg")).string();
        const std::string text = file_of(z.keys);
        if (text.size() > SectionedConfigFile::MAX_FILE_BYTES) {
            std::fprintf(stderr, "config bench: %s keys make %zu bytes, over the cap\n", z.label, text.size());
            return 1;
        }
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and closed before the first load.
        std::ofstream(path, std::ios::binary) << text;
        SectionedConfigFile f;
        const double load_s = best_seconds(z.runs, [&] {
            if (!f.load(path).ok()) std::abort();
        });
        // A load that drops keys would look fast, so a wrong count ends the bench before any
        // figure for this size is printed.
        if (key_count(f) != static_cast<std::size_t>(z.keys)) {
            std::fprintf(stderr, "config bench: %s: read %zu keys\n", z.label, key_count(f));
            return 1;
        }
        const std::string out = (dir / ("saved_" + std::string(z.label) + ".cfg")).string();
        // Saves what the last load left in f, to a second path so the input file stays as written.
        const double save_s = best_seconds(z.runs, [&] {
            if (!f.save(out)) std::abort();
        });
        load_per_key.push_back(load_s / z.keys);
        save_per_key.push_back(save_s / z.keys);
        std::printf("config.file_bytes_%s = %zu bytes\n", z.label, text.size());
        std::printf("config.load_%s = %.4f s\n", z.label, load_s);
        std::printf("config.save_%s = %.4f s\n", z.label, save_s);
        std::printf("config.load_per_key_%s = %.1f ns\n", z.label, load_s / z.keys * 1e9);
        std::printf("config.save_per_key_%s = %.1f ns\n", z.label, save_s / z.keys * 1e9);
    }
    // Compares the extremes whichever size they came from: 120, 100 and 150 ns give 1.50, and the
    // result is never below 1. The list must not be empty.
    auto spread = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end());
    };
    std::printf("config.load_per_key.ratio = %.2f\n", spread(load_per_key));
    std::printf("config.save_per_key.ratio = %.2f\n", spread(save_per_key));
    std::printf("# per-key time, largest over smallest of the three sizes; best of several runs each\n");
    fs::remove_all(dir);
    return 0;
}

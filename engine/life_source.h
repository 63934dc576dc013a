#pragma once
// LifeSource: a picture source of its own for the 64x64 LED panel. A two-state cellular automaton of
// the Life family whose cells are drawn one pixel each into a 64x64 render target, dead cells fading
// through a trail colour. Stepped by its own clock (gen_hz) or locked to the beat (on_beat), reseeded
// when its pattern dies out or freezes, and moved on to the next of its 14 rules after a hold time.
// Does: rules, seeds, stepping, palettes, the CPU picture and its upload; the target draws only after a
// generation or a reseed. Does not: send to the panel (the LED output reads the target pixel for pixel,
// rows top first: read_pixels()). Main thread; process() once a frame while running.
// With a null GfxDevice there is no texture or target (tests of the rules need no GL).
//
//   LifeSource life(&gfx, clock);
//   life.clock_mode = LifeSource::Clock::BEAT;
//   life.set_running(true);
//   frame: life.process(dt);   beat: life.on_beat();
//   panel source: life.get_viewport_source()
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"
#include "platform/scene/signal.h"

namespace vxr {

class Clock;
class GfxDevice;
class RenderTarget;
class Texture;

class LifeSource {
public:
    enum class Clock { FREE = 0, BEAT = 1 };
    enum class SeedStyle { PATTERN, RANDOM, BLOCK, SINGLE };

    struct RuleInfo {
        const char* id;
        const char* label;
        const char* spec;  // Life-like birth/survival notation
        float seed_density;
        SeedStyle seed_style;
    };
    static const std::array<RuleInfo, 14> RULES;

    struct Palette {
        const char* id;
        Color live, trail, background;
    };
    static const std::array<Palette, 6> PALETTES;
    static const std::array<const char*, 6> PALETTE_IDS;

    static const std::array<const char*, 4> PATTERN_CHOICES;  // "gosper_gun", "acorn", "r_pentomino", "pulsar"
    static const char* pattern_text(const std::string& name);  // rows of 'O' and '.', null when unknown
    static const char* const GLIDER;

    // Neighbour counts that give birth and that let a cell survive.
    struct ParsedRule {
        std::vector<int> birth;
        std::vector<int> survival;
    };
    static ParsedRule parse_rule(const std::string& spec);

    // `seed` drives the seeds (entropy unless a test gives one); `clock` times the rules' hold.
    LifeSource(GfxDevice* gfx, const ::vxr::Clock& clock, std::uint32_t seed = std::random_device{}(),
               int width = 64, int height = 64);
    ~LifeSource();
    LifeSource(const LifeSource&) = delete;
    LifeSource& operator=(const LifeSource&) = delete;

    // Tunables, set by the owner (the controller sets clock_mode, gens_per_beat and, via set_bpm, bpm).
    float gen_hz = 12.0f;          // 1..60 generations per second with the clock FREE
    Clock clock_mode = Clock::FREE;
    float gens_per_beat = 4.0f;  // generations per beat with the clock BEAT
    float bpm = 120.0f;          // beats per minute
    float trail_decay = 0.82f;   // 0..0.99 per generation
    bool wrap = true;            // edges join (a torus)
    float density_scale = 1.0f;  // 0.1..4 on the rules' seed densities
    int stale_gens = 12;         // 1..60 stagnant generations before a reseed
    bool cycle = true;           // next rule once hold_secs have passed
    float hold_secs = 45.0f;     // 5..600

    Signal<std::string, std::string, std::string> rule_changed;  // id, label, spec

    void set_running(bool on);
    bool running() const { return _running; }
    RenderTarget* get_viewport_source() const { return _target.get(); }
    const std::string& rule_label() const;
    const std::string& rule_spec() const;
    const std::string& rule_id() const;
    int rule_index() const { return _rule; }
    void select_rule(int index, bool reseed_now = true);
    void next_rule() { select_rule(_rule + 1); }
    void reseed();
    void set_bpm(float value) { bpm = value; }
    void on_beat();
    void step();
    void set_palette(const std::string& id);
    const std::string& palette() const { return _palette; }
    // The clock step: generations due for this frame's delta (at most 4; a backlog is dropped).
    void process(double delta_sec);
    double generation_interval_sec() const;

    // Replaces the grid with a chosen start (row-major, 1 live): trail from it, no history, drawn.
    // False when the size is not width x height.
    bool load_cells(const std::vector<std::uint8_t>& cells);

    int width() const { return _w; }
    int height() const { return _h; }
    const std::vector<std::uint8_t>& cells() const { return _grid; }
    const std::vector<float>& trail() const { return _trail; }
    int stale_count() const { return _stale; }
    std::uint64_t draw_count() const { return _draws; }
    // The CPU picture as drawn last: RGB 8-bit, rows top first.
    const std::vector<std::uint8_t>& picture_rgb() const { return _rgb; }
    // The target's pixels read back from the GPU (rows top first, as the panel takes them); empty
    // without GL or before the target has drawn.
    Image read_pixels() const;

private:
    void _stamp(const char* text, int row, int col);
    void _draw();
    void _rule_cycle_check();
    void _seed_epilogue();

    GfxDevice* _gfx;
    const ::vxr::Clock& _clock;
    std::mt19937 _rng;
    int _w, _h;
    std::vector<std::uint8_t> _grid, _prev, _next;
    std::vector<float> _trail;
    std::array<bool, 9> _birth{};
    std::array<bool, 9> _survive{};
    int _rule = 0;
    int _stale = 0;
    double _rule_started_sec = 0;
    double _acc_sec = 0;
    bool _running = false;
    std::string _palette = "ice";
    Color _live, _trail_colour, _background;
    std::vector<std::uint8_t> _rgb;
    std::shared_ptr<Texture> _texture;
    std::unique_ptr<RenderTarget> _target;
    std::uint64_t _draws = 0;
    std::string _label, _spec, _id;
};

}  // namespace vxr

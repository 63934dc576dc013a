/*
 * Runs two-state cellular automata on a fixed grid and paints each generation, with fading trails,
 * into an RGB buffer and, given a graphics device, a texture and render target. process() and
 * on_beat() decide when step() runs; step() computes the next generation, or reseeds when the
 * pattern has died or stalled, and then checks whether the rule's time is up. select_rule() fills
 * the birth and survival tables that step() looks up. Cells must be exactly 0 or 1, because step()
 * counts neighbours by adding them. Each change of grid or palette ends in _draw(), which asks the
 * target for a single redraw.
 */
#include "engine/life_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/texture.h"
#include "platform/scene/clock.h"

namespace vxr {

using Style = LifeSource::SeedStyle;

// Position is the rule index that select_rule() takes, so reordering changes what an index means.
// The number is the share of live cells that reseed() uses for RANDOM rules, before density_scale
// is applied.
const std::array<LifeSource::RuleInfo, 14> LifeSource::RULES = {{
    {"conway", "Conway", "B3/S23", 0.28f, Style::PATTERN},
    {"highlife", "HighLife", "B36/S23", 0.28f, Style::PATTERN},
    {"maze", "Maze", "B3/S12345", 0.06f, Style::RANDOM},
    {"mazectric", "Mazectric", "B3/S1234", 0.06f, Style::RANDOM},
    {"coral", "Coral", "B3/S45678", 0.3f, Style::RANDOM},
    {"serviettes", "Serviettes", "B234/S", 0.0f, Style::BLOCK},
    {"fredkin", "Fredkin", "B1357/S02468", 0.0f, Style::SINGLE},
    {"lwod", "Life w/o Death", "B3/S012345678", 0.015f, Style::RANDOM},
    {"gnarl", "Gnarl", "B1/S1", 0.004f, Style::RANDOM},
    {"seeds", "Seeds", "B2/S", 0.02f, Style::RANDOM},
    {"daynight", "Day & Night", "B3678/S34678", 0.4f, Style::RANDOM},
    {"diamoeba", "Diamoeba", "B35678/S5678", 0.48f, Style::RANDOM},
    {"walledcity", "Walled Cities", "B45678/S2345", 0.42f, Style::RANDOM},
    {"replicator", "Replicator", "B1357/S1357", 0.0f, Style::SINGLE},
}};

const std::array<LifeSource::Palette, 6> LifeSource::PALETTES = {{
    {"ice", {0.9f, 0.95f, 1.0f}, {0.1f, 0.45f, 0.85f}, {0, 0, 0}},
    {"ember", {1.0f, 0.88f, 0.6f}, {0.75f, 0.16f, 0.02f}, {0, 0, 0}},
    {"acid", {0.85f, 1.0f, 0.55f}, {0.1f, 0.6f, 0.18f}, {0, 0, 0}},
    {"magma", {1.0f, 0.95f, 0.85f}, {0.8f, 0.08f, 0.34f}, {0.03f, 0, 0.04f}},
    {"mono", {1, 1, 1}, {0.26f, 0.28f, 0.32f}, {0, 0, 0}},
    {"violet", {0.95f, 0.85f, 1.0f}, {0.42f, 0.1f, 0.75f}, {0, 0, 0.02f}},
}};

// Same ids as PALETTES, in the same order; set_palette() searches PALETTES, so an id listed only
// here would change no colours.
const std::array<const char*, 6> LifeSource::PALETTE_IDS = {"ice", "ember", "acid", "magma", "mono", "violet"};
// Every name here must be known to pattern_text(), since reseed() uses the returned text without a
// null test. The glider is left out because reseed() adds gliders to whichever pattern is picked.
const std::array<const char*, 4> LifeSource::PATTERN_CHOICES = {"gosper_gun", "acorn", "r_pentomino", "pulsar"};

namespace {

// In the pattern texts 'O' is a live cell, and any other character leaves the grid cell as it was.
const char* const GOSPER_GUN =
    "........................O...........\n"
    "......................O.O...........\n"
    "............OO......OO............OO\n"
    "...........O...O....OO............OO\n"
    "OO........O.....O...OO..............\n"
    "OO........O...O.OO....O.O...........\n"
    "..........O.....O.......O...........\n"
    "...........O...O....................\n"
    "............OO......................\n";
const char* const ACORN = ".O.....\n...O...\nOO..OOO\n";
const char* const R_PENTOMINO = ".OO\nOO.\n.O.\n";
const char* const PULSAR =
    "..OOO...OOO..\n"
    ".............\n"
    "O....O.O....O\n"
    "O....O.O....O\n"
    "O....O.O....O\n"
    "..OOO...OOO..\n"
    ".............\n"
    "..OOO...OOO..\n"
    "O....O.O....O\n"
    "O....O.O....O\n"
    "O....O.O....O\n"
    ".............\n"
    "..OOO...OOO..\n";

// The finite test comes first because std::clamp would let NaN through. Infinity also gives the
// fallback, not the nearer limit.
float finite_clamp(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Rounds to the nearest step: 0.45 x 255 = 114.75 becomes 115.
std::uint8_t to_byte(float c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

const char* const LifeSource::GLIDER = ".O.\n..O\nOOO\n";

const char* LifeSource::pattern_text(const std::string& name) {
    if (name == "gosper_gun") return GOSPER_GUN;
    if (name == "acorn") return ACORN;
    if (name == "r_pentomino") return R_PENTOMINO;
    if (name == "pulsar") return PULSAR;
    if (name == "glider") return GLIDER;
    return nullptr;
}

// The first character of each part is skipped as its letter and the digits after it are the
// counts: "B36/S23" gives birth {3, 6} and survival {2, 3}. "B2/S" gives an empty survival list,
// so no cell lives on. Anything after a second slash is ignored.
LifeSource::ParsedRule LifeSource::parse_rule(const std::string& spec) {
    std::string up = spec;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ParsedRule r;
    auto slash = up.find('/');
    std::string first = up.substr(0, slash);
    auto digits = [](const std::string& part, std::vector<int>& out) {
        for (size_t k = 1; k < part.size(); ++k)
            if (std::isdigit(static_cast<unsigned char>(part[k]))) out.push_back(part[k] - '0');
    };
    digits(first, r.birth);
    if (slash != std::string::npos) {
        std::string second = up.substr(slash + 1);
        auto next = second.find('/');
        digits(second.substr(0, next), r.survival);
    }
    return r;
}

// The clock type is written in full because plain Clock means the class's own enum here. Both
// sides are at least 1, so the wrapping arithmetic never divides by zero. Without a graphics
// device the automaton still runs and fills the RGB buffer, but there is no texture or target.
LifeSource::LifeSource(GfxDevice* gfx, const ::vxr::Clock& clock, std::uint32_t seed, int width, int height)
    : _gfx(gfx), _clock(clock), _rng(seed), _w(std::max(width, 1)), _h(std::max(height, 1)) {
    size_t n = static_cast<size_t>(_w) * _h;
    _grid.assign(n, 0);
    _prev.assign(n, 0);
    _next.assign(n, 0);
    _trail.assign(n, 0.0f);
    _rgb.assign(n * 3, 0);
    if (_gfx) {
        _texture = std::make_shared<Texture>();
        _texture->allocate(_w, _h, TextureFormat::RGB8, _rgb.data());
        // Nearest filtering keeps cell edges hard when the picture is scaled.
        _texture->set_filter(TextureFilter::NEAREST);
        _target = std::make_unique<RenderTarget>(_gfx->graph(), "life", _w, _h);
        _target->set_update_mode(UpdateMode::DISABLED);  // drawn only when asked
        _target->set_filter(TextureFilter::NEAREST);
        _target->set_draw([this] {
            _gfx->canvas().draw_texture_rect(_texture, {0, 0, static_cast<float>(_w), static_cast<float>(_h)});
        });
    }
    // The buffers must have their full size by now, because set_palette() draws. It precedes the
    // rule so that a picture drawn from there on has its colours.
    set_palette(_palette);
    select_rule(0);
}

LifeSource::~LifeSource() = default;

const std::string& LifeSource::rule_label() const { return _label; }
const std::string& LifeSource::rule_spec() const { return _spec; }
const std::string& LifeSource::rule_id() const { return _id; }

void LifeSource::set_running(bool on) {
    _running = on;
    if (on) {
        // Starting again clears leftover time and restarts the rule's hold, so a pause counts
        // towards neither.
        _acc_sec = 0;
        _rule_started_sec = _clock.now_sec();
    }
}

void LifeSource::select_rule(int index, bool reseed_now) {
    const int n = static_cast<int>(RULES.size());
    // Wraps in both directions: with 14 rules, -1 gives 13 and 15 gives 1. The second modulo is
    // needed because C++ keeps the sign of a negative remainder.
    _rule = ((index % n) + n) % n;
    const RuleInfo& r = RULES[static_cast<size_t>(_rule)];
    ParsedRule p = parse_rule(r.spec);
    // Both tables are cleared first, or counts from the previous rule would stay active. The digit
    // 9 is dropped below, as a cell has at most eight neighbours.
    _birth.fill(false);
    _survive.fill(false);
    for (int c : p.birth)
        if (c <= 8) _birth[static_cast<size_t>(c)] = true;
    for (int c : p.survival)
        if (c <= 8) _survive[static_cast<size_t>(c)] = true;
    _id = r.id;
    _label = r.label;
    _spec = r.spec;
    _rule_started_sec = _clock.now_sec();
    // Needs the new rule index and tables in place; the signal goes out last, once the names and
    // any new seed are set.
    if (reseed_now) reseed();
    rule_changed.emit(_id, _label, _spec);
}

void LifeSource::_stamp(const char* text, int row, int col) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Blank lines are dropped, so they take up no grid row. Rows of dots are not blank and
        // keep their place.
        bool blank = std::all_of(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        if (!blank) rows.push_back(line);
    }
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i) {
            if (rows[j][i] != 'O') continue;
            // Stamps wrap round the grid whatever `wrap` says.
            int y = ((row + static_cast<int>(j)) % _h + _h) % _h;
            // The offset may be negative when a pattern is wider than the grid: 36 columns centred
            // on 20 start at -8, which wraps to column 12.
            int x = ((col + static_cast<int>(i)) % _w + _w) % _w;
            _grid[static_cast<size_t>(y) * _w + x] = 1;
        }
}

void LifeSource::reseed() {
    std::fill(_grid.begin(), _grid.end(), 0);
    const RuleInfo& r = RULES[static_cast<size_t>(_rule)];
    const int cx = _w / 2, cy = _h / 2;
    switch (r.seed_style) {
        case Style::SINGLE:
            _grid[static_cast<size_t>(cy) * _w + cx] = 1;
            break;
        case Style::BLOCK:
            _stamp("OO\nOO\n", cy, cx);
            break;
        case Style::PATTERN: {
            std::uniform_int_distribution<int> pick(0, static_cast<int>(PATTERN_CHOICES.size()) - 1);
            const char* text = pattern_text(PATTERN_CHOICES[static_cast<size_t>(pick(_rng))]);
            // Measures the pattern with blank lines left out, as _stamp() does, so that the
            // centring matches what is stamped.
            int rows = 0, width = 0;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
                ++rows;
                width = std::max(width, static_cast<int>(line.size()));
            }
            _stamp(text, (_h - rows) / 2, (_w - width) / 2);
            std::uniform_int_distribution<int> count(2, 4), ry(0, _h - 1), rx(0, _w - 1);
            for (int k = count(_rng); k > 0; --k) {
                // The row is drawn in its own statement because C++ does not fix the order in
                // which arguments are evaluated; the same seed thus places row and column alike
                // everywhere.
                int y = ry(_rng);
                _stamp(GLIDER, y, rx(_rng));
            }
            break;
        }
        case Style::RANDOM: {
            float d = r.seed_density > 0 ? r.seed_density : 0.15f;
            // Diamoeba's 0.48 at scale 4 would be 1.92 and is held to 0.9; Gnarl's 0.004 at scale
            // 0.1 is raised to 0.0005. The scale itself is limited to 0.1 to 4, and a non-finite
            // one counts as 1.
            d = std::clamp(d * finite_clamp(density_scale, 0.1f, 4.0f, 1.0f), 0.0005f, 0.9f);
            std::uniform_real_distribution<float> u(0.0f, 1.0f);
            for (auto& c : _grid) c = u(_rng) < d ? 1 : 0;
            break;
        }
    }
    _seed_epilogue();
}

// Shared end of reseed() and load_cells(). Trails restart from the new cells, so nothing of the
// old picture fades on, and the cleared history keeps the stall test from comparing with the old
// pattern.
void LifeSource::_seed_epilogue() {
    for (size_t k = 0; k < _grid.size(); ++k) _trail[k] = _grid[k];
    std::fill(_prev.begin(), _prev.end(), 0);
    _stale = 0;
    _draw();
}

bool LifeSource::load_cells(const std::vector<std::uint8_t>& cells) {
    if (cells.size() != _grid.size()) return false;
    // Any non-zero input becomes 1, as the neighbour sum needs. A grid of the wrong size was
    // refused above before a cell was changed.
    for (size_t k = 0; k < cells.size(); ++k) _grid[k] = cells[k] ? 1 : 0;
    _seed_epilogue();
    return true;
}

void LifeSource::step() {
    bool any = false;
    // Neighbour columns and rows per cell; -1 marks an edge that counts as dead (no wrap).
    auto neighbour = [this](int i, int n) { return wrap ? (i % n + n) % n : (i < 0 || i >= n ? -1 : i); };
    for (int y = 0; y < _h; ++y) {
        const int rows[3] = {neighbour(y - 1, _h), y, neighbour(y + 1, _h)};
        for (int x = 0; x < _w; ++x) {
            const int cols[3] = {neighbour(x - 1, _w), x, neighbour(x + 1, _w)};
            int n = 0;
            for (int r : rows) {
                if (r < 0) continue;
                const std::uint8_t* row = _grid.data() + static_cast<size_t>(r) * _w;
                for (int c : cols)
                    if (c >= 0) n += row[c];
            }
            size_t k = static_cast<size_t>(y) * _w + x;
            // The 3 x 3 sum includes the cell itself, so it is taken out, leaving 0 to 8. Under
            // B3/S23 a live cell with a sum of 3 has two neighbours and survives; a dead cell with
            // the same sum has three and is born.
            n -= _grid[k];
            bool live = _grid[k] ? _survive[static_cast<size_t>(n)] : _birth[static_cast<size_t>(n)];
            _next[k] = live ? 1 : 0;
            any = any || live;
        }
    }
    if (!any)
        _stale = 999;
    else if (_next == _grid || _next == _prev)
        ++_stale;
    else
        _stale = 0;
    if (_stale >= std::clamp(stale_gens, 1, 60)) {
        reseed();  // the stagnant generation is not shown
        _rule_cycle_check();
        return;
    }
    // The buffers rotate without copying. The order matters: _prev must end up with the generation
    // just left, which the next two-state test compares against.
    std::swap(_prev, _grid);  // prev := current
    std::swap(_grid, _next);  // current := new (_next now holds scratch)
    const float decay = finite_clamp(trail_decay, 0.0f, 0.99f, 0.82f);
    // Live cells hold their trail at 1; a dead one fades by the factor each generation, at 0.82
    // from 1 to 0.82 to 0.672.
    for (size_t k = 0; k < _grid.size(); ++k) _trail[k] = std::max(_trail[k] * decay, static_cast<float>(_grid[k]));
    _draw();
    _rule_cycle_check();
}

void LifeSource::_rule_cycle_check() {
    if (!cycle) return;
    // A hold outside 5 to 600 s is brought to the nearer limit, and a non-finite one becomes 45 s.
    if (_clock.now_sec() - _rule_started_sec >= finite_clamp(hold_secs, 5.0f, 600.0f, 45.0f)) next_rule();
}

// In beat mode, 120 bpm with 2 generations per beat gives 60 / 120 / 2 = 0.25 s. A zero, negative
// or non-finite tempo falls back to gen_hz, so the interval stays positive.
double LifeSource::generation_interval_sec() const {
    if (clock_mode == Clock::BEAT && bpm > 0 && gens_per_beat > 0 && std::isfinite(bpm) && std::isfinite(gens_per_beat))
        return 60.0 / bpm / gens_per_beat;
    return 1.0 / std::max(static_cast<double>(finite_clamp(gen_hz, 1.0f, 60.0f, 12.0f)), 0.001);
}

void LifeSource::process(double delta_sec) {
    if (!_running) return;
    if (std::isfinite(delta_sec) && delta_sec > 0) _acc_sec += delta_sec;
    const double interval = generation_interval_sec();
    // At most four generations per call, which bounds the work after a long frame. At 12 per
    // second a delay of 0.5 s runs four, and the remaining 0.167 s exceeds one interval and is
    // dropped; a shorter rest is kept for the next call.
    for (int k = 0; k < 4 && _acc_sec >= interval; ++k) {
        _acc_sec -= interval;
        step();
    }
    if (_acc_sec > interval) _acc_sec = 0;  // a backlog is dropped, not caught up
}

void LifeSource::on_beat() {
    if (clock_mode != Clock::BEAT || !_running) return;
    // Restarts the count, so the generations process() adds between beats are timed from this
    // beat.
    _acc_sec = 0;
    step();
}

// An id that matches no entry leaves the colours and the picture as they were.
void LifeSource::set_palette(const std::string& id) {
    _palette = id;
    for (const Palette& p : PALETTES) {
        if (id != p.id) continue;
        _live = p.live;
        _trail_colour = p.trail;
        _background = p.background;
        _draw();
        return;
    }
}

void LifeSource::_draw() {
    const size_t n = static_cast<size_t>(_w) * _h;
    if (_grid.size() != n || _trail.size() != n || _rgb.size() != n * 3) return;
    for (size_t k = 0; k < n; ++k) {
        Color c;
        if (_grid[k]) {
            c = _live;
        } else {
            // A dead cell is blended from background to trail colour by its trail: 0 shows pure
            // background, values near 1 almost the full trail colour.
            float t = std::clamp(_trail[k], 0.0f, 1.0f);
            c = {_background.r + (_trail_colour.r - _background.r) * t, _background.g + (_trail_colour.g - _background.g) * t,
                 _background.b + (_trail_colour.b - _background.b) * t, 1.0f};
        }
        _rgb[k * 3] = to_byte(c.r);
        _rgb[k * 3 + 1] = to_byte(c.g);
        _rgb[k * 3 + 2] = to_byte(c.b);
    }
    ++_draws;
    if (_texture) _texture->update(0, 0, _w, _h, _rgb.data());
    // The target is otherwise disabled, so each request draws the new texture once and idle frames
    // cost no redraw.
    if (_target) _target->set_update_mode(UpdateMode::ONCE);
}

Image LifeSource::read_pixels() const {
    // Gives an empty image when there is no graphics device or the target's texture is not yet
    // valid.
    if (!_target || !_target->texture()->valid()) return {};
    return read_back(*_target);
}

}  // namespace vxr

/*
 * Describes the picture effects as one table and turns their settings into shader uniform writes.
 * The table is built once, and a position in it is the effect's id throughout: EffectValues keeps
 * its slots and texts by that id, and EffectUniformStore parks uniforms by it.
 * effect_param_writes() joins the table with the kept values into a list that
 * apply_uniform_writes() puts on a material. The ASCII and crowd helpers pack text and points into
 * the flat arrays the shaders take.
 */
#include "controller/kit/effect_table.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/gfx/font.h"
#include "platform/gfx/material.h"

namespace vxr {

namespace {

using K = EffectParamKind;

// A slider straight onto the shader's uniform.
EffectParam shader_slider(const char* uniform, double min, double max, double step, double start,
                          const char* suffix = "") {
    EffectParam p;
    p.kind = K::SHADER;
    // The key finds the parameter in the table and the uniform names the shader's variable; here
    // they are the same, but feeding_slices() can part them.
    p.key = p.uniform = uniform;
    p.def = start;
    p.min = min;
    p.max = max;
    p.step = step;
    p.suffix = suffix;
    return p;
}

// A slider onto a kept value.
EffectParam kept_slider(std::vector<std::string> captions, const char* key, double def, double min, double max,
                        double step, const char* suffix = "") {
    // The range and the default live in the table, while the current value lives in an
    // EffectValues slot that starts from def.
    EffectParam p;
    p.kind = K::KEPT;
    p.key = p.uniform = key;
    p.captions = std::move(captions);
    p.def = def;
    p.min = min;
    p.max = max;
    p.step = step;
    p.suffix = suffix;
    return p;
}

// One button per name onto a kept whole value; `messages` go to the status line as one is picked.
EffectParam choice(const char* key, std::vector<std::string> names, std::vector<std::string> messages) {
    EffectParam p;
    p.kind = K::CHOICE;
    p.key = p.uniform = key;
    // The largest value is the last button's index, so four names give 3. The size has to be read
    // before names is moved from below.
    p.max = static_cast<double>(names.size()) - 1.0;
    p.names = std::move(names);
    p.messages = std::move(messages);
    return p;
}

// The value of the named choice selects which of the captions effect_param_caption() returns, so
// the captions must stand in the order of that choice's names.
EffectParam following(EffectParam p, const char* choice) {
    p.follows = choice;
    return p;
}

// The key stays as it was, so the value is still found and saved under it. An empty uniform makes
// effect_param_writes() pass the parameter over.
EffectParam feeding_slices(EffectParam p, SliceRole role, const char* uniform) {
    p.slice = role;
    p.uniform = uniform;
    return p;
}

EffectDescription effect(const char* name, const char* shader) {
    EffectDescription d;
    d.entry = {name, shader, false, false};
    return d;
}

// The order of the blocks gives the effect ids: Off is 0, RGB Shift 1, HUD Rings 15. Inserting one
// in the middle shifts the ids after it, and with them what a stored id means. EFFECT_LAST has to
// stay the index of the last block, as clamp_effect_index() relies on it.
EffectDescriptions build_descriptions() {
    EffectDescriptions list;
    // Off must stay first, since a negative id is clamped to 0 and so ends up here.
    list.push_back(effect("Off", ""));
    {
        EffectDescription d = effect("RGB Shift", "rgb_shift");
        d.params = {shader_slider("amount", 0.0, 0.05, 0.001, 0.02)};
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Kaleidoscope", "kaleidoscope");
        d.params = {shader_slider("segments", 2, 16, 1, 6)};
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Feedback", "feedback");
        d.params = {shader_slider("zoom", 0.0, 0.2, 0.005, 0.07), shader_slider("rotation", 0.0, 0.4, 0.005, 0.06),
                    shader_slider("decay", 0.5, 0.98, 0.01, 0.82)};
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Pixelate", "pixelate");
        d.params = {shader_slider("coarse_blocks", 4, 64, 1, 16)};
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Chroma", "chromatic_aberration");
        d.params = {shader_slider("amount", 0.0, 0.08, 0.002, 0.025), shader_slider("jitter", 0.0, 0.02, 0.001, 0.004)};
        list.push_back(std::move(d));
    }
    {
        // Its values last for the run: nothing saved.
        EffectDescription d = effect("ASCII", "ascii");
        d.params = {kept_slider({"Density"}, "columns", 120.0, 40.0, 240.0, 4),
                    kept_slider({"Spacing"}, "spacing", 1.0, 0.0, 2.0, 0.05),
                    choice("mode", {"Brightness", "Binary 0/1", "Random", "Custom"},
                           {"ASCII: BRIGHTNESS", "ASCII: BINARY 0/1", "ASCII: RANDOM", "ASCII: CUSTOM"})};
        // Having a text at all makes effect_param_writes() add the text uniforms; this one starts
        // with a length of 4.
        d.text = "LOVE";
        d.quality_row = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Glitch", "glitch");
        d.params = {kept_slider({"Block count"}, "block_count", 110.0, 0.0, 250.0, 5),
                    kept_slider({"Block size"}, "block_size", 4.5, 1.0, 35.0, 0.5, "%"),  // of the picture's height
                    kept_slider({"Block aspect  (- tall / + wide)"}, "block_aspect", 0.0, -4.0, 4.0, 0.25)};
        d.section = "glitch";
        // These are parameter keys, looked up by name in take_saved(); a key that matches no
        // parameter is skipped there without notice.
        d.saved = {"block_count", "block_size", "block_aspect"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Bloom", "bloom");
        d.params = {kept_slider({"Threshold"}, "threshold", 0.6, 0.0, 1.0, 0.02),
                    kept_slider({"Radius"}, "radius", 2.5, 0.5, 10.0, 0.25, "%")};  // of the picture's width
        d.section = "bloom";
        d.saved = {"threshold", "radius"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Displace", "displace");
        // With pattern at 0 (Noise) the sliders below read "feature size" and "flow"; at 1
        // (Radial) they read "ring spacing" and "radiation".
        d.params = {choice("pattern", {"Noise", "Radial"}, {"DISPLACE: NOISE", "DISPLACE: RADIAL"}),
                    following(kept_slider({"Scale  (feature size)", "Scale  (ring spacing)"}, "scale", 3.0, 0.5, 12.0,
                                          0.25),
                              "pattern"),
                    following(kept_slider({"Speed  (flow)", "Speed  (radiation)"}, "speed", 1.0, 0.0, 3.0, 0.05, "x"),
                              "pattern")};
        d.section = "displace";
        d.saved = {"scale", "speed", "pattern"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Trails", "trails");
        d.entry.history = true;
        d.params = {choice("blend", {"Mix", "Max"},
                           {"TRAILS: MIX \u2014 GHOSTS ANY CONTENT", "TRAILS: MAX \u2014 LIGHT TRAILS, NEEDS DARK CONTENT"}),
                    kept_slider({"Decay  (persistence)"}, "decay", 0.9, 0.5, 0.97, 0.01)};
        d.section = "trails";
        d.saved = {"decay", "blend"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Slit-Scan", "slit_scan");
        d.entry.slices = true;
        // The direction has a slice role and a uniform as well, so it is also written to the
        // shader; the span below has the role alone.
        d.params = {feeding_slices(choice("direction", {"Horizontal", "Vertical"},
                                          {"SLIT-SCAN: HORIZONTAL \u2014 TIME DEEPENS TOP TO BOTTOM",
                                           "SLIT-SCAN: VERTICAL \u2014 TIME DEEPENS LEFT TO RIGHT"}),
                                   SliceRole::AXIS, "direction"),
                    // Frames back: the bands of the slice ring, not a uniform.
                    feeding_slices(kept_slider({"Span  (frames back)"}, "span", 32.0, 8.0, 90.0, 1), SliceRole::BANDS,
                                   "")};
        d.section = "slitscan";
        d.saved = {"direction", "span"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Solarize", "solarize");
        // The empty first caption belongs to Invert: in that mode effect_param_caption() returns
        // an empty string for the threshold, and the tone-flip caption appears with Solarize.
        d.params = {choice("mode", {"Invert", "Solarize"}, {"INVERT: WHOLE FRAME", "SOLARIZE: TONES ABOVE THRESHOLD FLIP"}),
                    following(kept_slider({"", "Threshold  (tone flip)"}, "threshold", 0.5, 0.0, 1.0, 0.01), "mode")};
        d.section = "solarize";
        d.saved = {"mode", "threshold"};
        d.intensity_note = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("Crowd", "crowd");
        // The literal's type decides what the uniform value holds: 3 is kept as an int and 0.45f
        // as a float, so the suffixes matter.
        d.fixed = {{"mode", 3}, {"reach", 0.45f}, {"sink", 0.75f}, {"push", 0.06f}};  // mode: Blob
        d.takes_crowd = true;
        list.push_back(std::move(d));
    }
    {
        // Choosing writes a scale of 1.0 while the slider opens at 3.0 without a present value.
        EffectDescription d = effect("HUD", "hud");
        d.params = {shader_slider("hud_scale", 0.2, 8, 0.1, 3.0, "x"), shader_slider("weight", 0.001, 0.02, 0.0005, 0.0035)};
        d.fixed = {{"mode", 1}, {"hud_scale", 1.0f}, {"weight", 0.0035f}, {"readout", 0}};  // mode: Full
        d.takes_crowd = true;
        list.push_back(std::move(d));
    }
    {
        EffectDescription d = effect("HUD Rings", "hud_rings");
        d.params = {shader_slider("ring_scale", 0.3, 10, 0.1, 4.0, "x"), shader_slider("steps", 8, 64, 4, 32),
                    shader_slider("rings", 1, 7, 1, 5), shader_slider("thickness", 0.002, 0.05, 0.002, 0.02)};
        // These writes carry a ring_scale of 1.6 although the slider's start is 4.0, and they
        // leave thickness out.
        d.fixed = {{"steps", 32}, {"rings", 5}, {"ring_scale", 1.6f}};
        d.takes_crowd = true;
        list.push_back(std::move(d));
    }
    return list;
}

// Copies in table order, so an index means the same effect in both lists.
EffectList entries_of(const EffectDescriptions& descriptions) {
    EffectList list;
    for (const EffectDescription& d : descriptions) list.push_back(d.entry);
    return list;
}

// Turns an id into its table row, or null when it is outside the table, for instance -1. The
// functions below take null to mean an unknown effect. The pointer stays good for the whole run
// because the table is static.
const EffectDescription* description(int effect) {
    const EffectDescriptions& list = effect_descriptions();
    if (effect < 0 || effect >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(effect)];
}

// Kept values are doubles; the cast makes the uniform value hold a float.
float f(double v) { return static_cast<float>(v); }

// Names the stage and the frame loop write for whichever effect is on.
constexpr const char* SHARED_UNIFORMS[] = {"prev_frame", "history_bound", "slices", "write_index", "bands",
                                           "slices_bound", "intensity", "crowd", "crowd_n", "aspect"};

}  // namespace

// Built at the first call rather than at program start, so other static objects can use it while
// they are being set up. The returned reference stays valid afterwards.
const EffectDescriptions& effect_descriptions() {
    static const EffectDescriptions list = build_descriptions();
    return list;
}

// Returns a list of its own that the caller may change, unlike the shared one below.
EffectList make_effect_list() { return entries_of(effect_descriptions()); }

const EffectList& effect_list() {
    static const EffectList list = entries_of(effect_descriptions());
    return list;
}

// The match is exact, including case and spaces: "Slit-Scan" gives 11, while "slit-scan" gives -1.
// The result therefore has to be checked before it is used as an index.
int effect_index(std::string_view name) {
    const EffectList& list = effect_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Clamps while the number is still wide and narrows afterwards. Cast to int first, 4294967296
// would typically turn into 0 and select Off; this way it becomes EFFECT_LAST.
int clamp_effect_index(long long id) { return static_cast<int>(std::clamp<long long>(id, 0, EFFECT_LAST)); }

bool effect_takes_crowd(int effect) {
    const EffectDescription* d = description(effect);
    return d && d->takes_crowd;
}

// An out-of-range quality takes the nearest end of the table, so -1 gives the first size.
QualitySize quality_size(long long quality) {
    return QUALITY_SIZES[std::clamp<long long>(quality, 0, QUALITY_COUNT - 1)];
}

// The position found here is also the parameter's slot position in EffectValues, which is why both
// are built from d.params in the same order.
int effect_param_index(const EffectDescription& d, std::string_view key) {
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (d.params[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

// ---- kept values ----

EffectValues::EffectValues() {
    // Gives each parameter a slot, including those that get() and set() refuse, so that a
    // parameter's index needs no translation into a slot index.
    const EffectDescriptions& list = effect_descriptions();
    _slots.resize(list.size());
    _texts.resize(list.size());
    for (std::size_t e = 0; e < list.size(); ++e) {
        const EffectDescription& d = list[e];
        for (const EffectParam& p : d.params) {
            Slot s;
            // A slot has room for both kinds of number, but just the one matching whole() is
            // filled with the default.
            if (p.whole()) s.whole = static_cast<int>(p.def);
            else s.real = p.def;
            _slots[e].push_back(s);
        }
        if (d.text) _texts[e] = *d.text;
    }
}

// Answers NaN for an unknown effect, an unknown key or a parameter that is not kept. Callers need
// std::isfinite() to tell that from a value, since NaN compares unequal even to itself.
double EffectValues::get(int effect, std::string_view key) const {
    const EffectDescription* d = description(effect);
    const int i = d ? effect_param_index(*d, key) : -1;
    if (i < 0 || !d->params[static_cast<std::size_t>(i)].kept()) return std::nan("");
    return d->params[static_cast<std::size_t>(i)].whole() ? whole(effect, i) : real(effect, i);
}

// Ignores the same cases for which get() answers NaN. A whole value loses its fraction, so 2.9 is
// stored as 2, and the parameter's min and max are not applied here.
void EffectValues::set(int effect, std::string_view key, double value) {
    const EffectDescription* d = description(effect);
    const int i = d ? effect_param_index(*d, key) : -1;
    if (i < 0 || !d->params[static_cast<std::size_t>(i)].kept()) return;
    if (d->params[static_cast<std::size_t>(i)].whole()) whole(effect, i) = static_cast<int>(value);
    else real(effect, i) = value;
}

// Unlike get() and set(), the four accessors take positions instead of keys and throw
// std::out_of_range on a bad one. They do not check the parameter's kind: asking for the real part
// of a whole value gives the slot's unused half.
double& EffectValues::real(int effect, int param) {
    return _slots.at(static_cast<std::size_t>(effect)).at(static_cast<std::size_t>(param)).real;
}
int& EffectValues::whole(int effect, int param) {
    return _slots.at(static_cast<std::size_t>(effect)).at(static_cast<std::size_t>(param)).whole;
}
const double& EffectValues::real(int effect, int param) const {
    return _slots.at(static_cast<std::size_t>(effect)).at(static_cast<std::size_t>(param)).real;
}
const int& EffectValues::whole(int effect, int param) const {
    return _slots.at(static_cast<std::size_t>(effect)).at(static_cast<std::size_t>(param)).whole;
}

const std::string& EffectValues::text(int effect) const {
    // A static empty string, so the reference returned for a bad id does not dangle.
    static const std::string none;
    if (effect < 0 || effect >= static_cast<int>(_texts.size())) return none;
    return _texts[static_cast<std::size_t>(effect)];
}

// Keeps the text at full length and as typed; cutting and upper-casing happen when it is turned
// into codes.
void EffectValues::set_text(int effect, std::string text) {
    if (effect < 0 || effect >= static_cast<int>(_texts.size())) return;
    _texts[static_cast<std::size_t>(effect)] = std::move(text);
}

// Copies the slots named in saved and leaves the rest alone. ASCII has no such list, so its
// density, spacing and mode stay as they are here, and texts are not copied for any effect. Both
// objects were shaped by the same table, so the indices agree.
void EffectValues::take_saved(const EffectValues& other) {
    const EffectDescriptions& list = effect_descriptions();
    for (std::size_t e = 0; e < list.size(); ++e) {
        for (const std::string& key : list[e].saved) {
            const int i = effect_param_index(list[e], key);
            if (i >= 0) _slots[e][static_cast<std::size_t>(i)] = other._slots[e][static_cast<std::size_t>(i)];
        }
    }
}

std::string effect_param_caption(const EffectDescription& d, int effect, int param, const EffectValues& values) {
    if (param < 0 || param >= static_cast<int>(d.params.size())) return "";
    const EffectParam& p = d.params[static_cast<std::size_t>(param)];
    if (p.kind == K::SHADER) {
        // "coarse_blocks" -> "Coarse Blocks".
        std::string out;
        bool word_start = true;
        for (char c : p.uniform) {
            if (c == '_') {
                out += ' ';
                word_start = true;
                continue;
            }
            // Raises a lower-case letter at the start of a word; other characters pass through
            // unchanged.
            out += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            word_start = false;
        }
        return out;
    }
    if (p.captions.empty()) return "";
    std::size_t which = 0;
    if (!p.follows.empty()) {
        const double v = values.get(effect, p.follows);
        // The finite test comes first because NaN, the answer for a missing choice, cannot be
        // turned into an index. The clamp keeps a choice with more values than captions on the
        // last caption: value 2 with two captions gives index 1.
        which = std::isfinite(v) ? static_cast<std::size_t>(std::clamp<double>(v, 0, double(p.captions.size() - 1))) : 0;
    }
    return p.captions[which];
}

// Gives the number of bands for a span. With the Slit-Scan range of 8 to 90 and its default of 32,
// NaN gives 32, 200 gives 90, 3 gives 8 and 40.7 gives 40. Clamping before the cast keeps huge
// values within what an int can hold.
int slice_bands(const EffectParam& bands, double value) {
    if (!std::isfinite(value)) value = bands.def;
    return static_cast<int>(std::clamp(value, bands.min, bands.max));
}

// Lists the kept parameters, then the text uniforms, then the fixed values. The list is applied
// from front to back, so a fixed value would win over a parameter of the same name. Trails, for
// example, yields blend as an int and then decay as a float. An unknown effect yields an empty
// list.
UniformWrites effect_param_writes(int effect, const EffectValues& v) {
    const EffectDescription* d = description(effect);
    if (!d) return {};
    UniformWrites out;
    for (std::size_t i = 0; i < d->params.size(); ++i) {
        const EffectParam& p = d->params[i];
        if (!p.kept() || p.uniform.empty()) continue;
        const int k = static_cast<int>(i);
        if (p.whole()) out.push_back({p.uniform, v.whole(effect, k)});
        else out.push_back({p.uniform, f(v.real(effect, k))});
    }
    if (d->text) {
        const std::string& text = v.text(effect);
        // The uniform value takes a vector, so the fixed-size glyph array is copied into one. It
        // goes along with the text because the codes are positions in this alphabet.
        std::vector<int> alphabet(ASCII_GLYPHS);
        auto glyphs = ascii_alphabet();
        std::copy(glyphs.begin(), glyphs.end(), alphabet.begin());
        out.push_back({"text_len", ascii_text_len(text)});
        out.push_back({"text_chars", ascii_text_codes(text)});
        out.push_back({"alphabet", std::move(alphabet)});
    }
    for (const UniformWrite& w : d->fixed) out.push_back(w);
    return out;
}

// Touches just the uniforms named in the list; others already on the material keep their values.
void apply_uniform_writes(Material& material, const UniformWrites& writes) {
    for (const UniformWrite& w : writes) material.set_uniform(w.name, w.value);
}

// ---- ASCII ----

const char* const ASCII_GLYPH_ROWS[ASCII_GLYPHS][5] = {
    {".###.", "#...#", "#####", "#...#", "#...#"},  // A
    {"####.", "#...#", "####.", "#...#", "####."},  // B
    {".####", "#....", "#....", "#....", ".####"},  // C
    {"####.", "#...#", "#...#", "#...#", "####."},  // D
    {"#####", "#....", "####.", "#....", "#####"},  // E
    {"#####", "#....", "####.", "#....", "#...."},  // F
    {".####", "#....", "#..##", "#...#", ".####"},  // G
    {"#...#", "#...#", "#####", "#...#", "#...#"},  // H
    {"#####", "..#..", "..#..", "..#..", "#####"},  // I
    {"..###", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "###..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},  // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "####.", "#....", "#...."},  // P
    {".###.", "#...#", "#.#.#", ".###.", "...##"},  // Q
    {"####.", "#...#", "####.", "#..#.", "#...#"},  // R
    {".####", "#....", ".###.", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},  // W
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // X
    {"#...#", ".#.#.", "..#..", "..#..", "..#.."},  // Y
    {"#####", "...#.", "..#..", ".#...", "#####"},  // Z
    {".###.", "#..##", "#.#.#", "##..#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "..##.", ".#...", "#####"},  // 2
    {"####.", "....#", "..##.", "....#", "####."},  // 3
    {"...#.", "..##.", ".#.#.", "#####", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "####."},  // 5
    {".###.", "#....", "####.", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#..."},  // 7
    {".###.", "#...#", ".###.", "#...#", ".###."},  // 8
    {".###.", "#...#", ".####", "....#", ".###."},  // 9
    {".....", ".....", ".....", ".....", "....."},  // blank
};

// Packs each 5 by 5 glyph into one int, row by row from the top with the left column in the lowest
// bit. The mark at row 1, column 2 becomes bit 1 * 5 + 2 = 7. The highest bit used is 24, so a
// glyph fits an int, and the blank one becomes 0.
std::array<int, ASCII_GLYPHS> ascii_alphabet() {
    std::array<int, ASCII_GLYPHS> out{};
    for (int k = 0; k < ASCII_GLYPHS; ++k) {
        int bits = 0;
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                if (ASCII_GLYPH_ROWS[k][r][c] == '#') bits |= 1 << (r * 5 + c);
            }
        }
        out[static_cast<std::size_t>(k)] = bits;
    }
    return out;
}

// Turns text into positions in the glyph table: letters of either case give 0 to 25, digits 26 to
// 35, and other characters the blank. "a7!" starts with 0, 33 and a blank. The rows of
// ASCII_GLYPH_ROWS must keep that order.
std::vector<int> ascii_text_codes(std::string_view text) {
    std::vector<int> codes;
    codes.reserve(ASCII_TEXT_CODES);
    for (char32_t ch : utf8_decode(text)) {
        if (codes.size() == static_cast<std::size_t>(ASCII_TEXT_CODES)) break;
        if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
        if (ch >= U'A' && ch <= U'Z') {
            codes.push_back(static_cast<int>(ch - U'A'));
        } else if (ch >= U'0' && ch <= U'9') {
            codes.push_back(26 + static_cast<int>(ch - U'0'));
        } else {
            codes.push_back(ASCII_BLANK);
        }
    }
    // Pads short text, so the array has the same length whatever was typed.
    codes.resize(ASCII_TEXT_CODES, ASCII_BLANK);
    return codes;
}

// Counts characters, not bytes, so a two-byte accented letter adds 1. The cap matches the one in
// ascii_text_codes(), and the padding there is not counted.
int ascii_text_len(std::string_view text) {
    return static_cast<int>(std::min<std::size_t>(utf8_decode(text).size(), ASCII_TEXT_CODES));
}

// ---- crowd ----

float crowd_aspect(int output_width, int output_height) {
    // Avoids dividing by zero while the output has no height; the max below also turns a negative
    // height into 1.
    if (output_height == 0) return 1.777f;
    return static_cast<float>(output_width) / static_cast<float>(std::max(output_height, 1));
}

// Sends an array of full size whatever the count, with four floats a point: point 2 fills places 8
// to 11. Places past the count stay zero, and crowd_n tells how many points are real.
UniformWrites crowd_uniform_writes(const std::array<CrowdPoint, CROWD_POINTS>& points, int count, float aspect) {
    // Keeps a wrong count from reading past the points array or writing past packed.
    int n = std::clamp(count, 0, CROWD_POINTS);
    std::vector<float> packed(static_cast<std::size_t>(CROWD_POINTS) * 4, 0.0f);
    for (int i = 0; i < n; ++i) {
        const CrowdPoint& p = points[static_cast<std::size_t>(i)];
        float* dst = &packed[static_cast<std::size_t>(i) * 4];
        dst[0] = p.x;
        dst[1] = p.y;
        dst[2] = p.size;
        dst[3] = p.weight;
    }
    return {{"crowd", std::move(packed)}, {"crowd_n", n}, {"aspect", aspect}};
}

// ---- per-effect store ----

EffectUniformStore::EffectUniformStore(int effect_count) : _parked(static_cast<std::size_t>(std::max(effect_count, 0))) {}

// Shared names belong to no single effect, so switch_effect() neither parks nor clears them.
bool EffectUniformStore::is_shared(const std::string& name) {
    for (const char* s : SHARED_UNIFORMS) {
        if (name == s) return true;
    }
    return false;
}

// Lets each effect find its own uniforms again after others have used the same material. The
// values of the effect being left are parked, its names are cleared, and those of the new one are
// put back. Without the clearing, an "amount" set for RGB Shift would carry over to Chroma, which
// uses the same name.
void EffectUniformStore::switch_effect(Material& material, int from, int to) {
    const int count = static_cast<int>(_parked.size());
    // The names are gathered first because clearing uniforms while walking over the material's
    // values could upset the loop.
    std::vector<std::string> own;
    for (const auto& [name, value] : material.values()) {
        if (!is_shared(name)) own.push_back(name);
    }
    if (from >= 0 && from < count) {
        auto& store = _parked[static_cast<std::size_t>(from)];
        // Drops what an earlier visit parked, so a uniform that is no longer set does not come
        // back.
        store.clear();
        for (const std::string& name : own) store[name] = *material.uniform(name);
    }
    for (const std::string& name : own) material.clear_uniform(name);
    // An id outside the store, such as -1, restores nothing and leaves the material with its
    // shared uniforms. The parked copies are kept after a restore, so parked() can return older
    // values for the effect that is on.
    if (to >= 0 && to < count) {
        for (const auto& [name, value] : _parked[static_cast<std::size_t>(to)]) material.set_uniform(name, value);
    }
}

// Hands out a copy, which later switches do not affect; an unknown effect or name gives an empty
// optional.
std::optional<UniformValue> EffectUniformStore::parked(int effect, const std::string& name) const {
    if (effect < 0 || effect >= static_cast<int>(_parked.size())) return std::nullopt;
    const auto& store = _parked[static_cast<std::size_t>(effect)];
    auto it = store.find(name);
    if (it == store.end()) return std::nullopt;
    return it->second;
}

// Reads a uniform as a float whichever scalar type it was written with: an int 6 gives 6.0 and
// true gives 1.0. A uniform that is absent or holds an array gives the fallback.
float present_uniform_float(const Material& material, const std::string& name, float fallback) {
    std::optional<UniformValue> v = material.uniform(name);
    if (!v) return fallback;
    if (auto x = std::get_if<float>(&*v)) return *x;
    if (auto x = std::get_if<int>(&*v)) return static_cast<float>(*x);
    if (auto x = std::get_if<bool>(&*v)) return *x ? 1.0f : 0.0f;
    return fallback;
}

}  // namespace vxr

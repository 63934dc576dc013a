#pragma once
// SectionedConfigFile: the reader and writer of every settings-like file. Ordered sections, each
// holding ordered keys with one typed value (config_value.h). Plain text a person can edit:
//
//   # comments start with '#' or ';'
//   [deck]
//   effect = 3
//   bpm = 120.0
//   clip = "x/a.mp4"
//   "peer name with spaces" = true
//   corners = vec2s[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
//   ["section with ] in its name"]
//
// Value forms: true/false, 42 (integer; one beyond 64 bits reads as the nearest 64-bit limit, with one
// warning line), 1.0 / 1e300 / nan / inf (a real always carries '.', 'e' or a word, so it never reads
// back as an integer), "text" (escapes \" \\ \n \r \t \uXXXX), vec2(x, y),
// ivec2(c, r), vec3(x, y, z), rect(x, y, w, h), vec2s[(x, y), ...], texts["a", ...], reals[1.0, ...],
// dict{"key": 0.5, ...}. Names that are not plain words ([A-Za-z0-9_.-]) are quoted and escaped, and
// every text is quoted and escaped, so no outside text can add a key or a section.
//
// Does: load with a result that tells missing from malformed; skips a leading UTF-8 byte-order mark; a
// key repeated in a section keeps its first place and its last value; keeps a file that exists but does
// not parse beside it as "<name>.bad" (one warning line; the three newest kept copies stay, see
// keep_bad_copy) before anything can overwrite it, and moves one larger than MAX_FILE_BYTES there whole; atomic save (temporary file in the same folder,
// flush, fsync, rename); owner-only files on request. Keys and sections are indexed by name, so load
// and save take time in proportion to the file and a lookup does not grow with it.
// Does not: keep comments or blank lines across a load and save; threads (use one object per thread).
//
// Load, modify, save:
//   SectionedConfigFile f;
//   f.load(path);                        // a failed load leaves f empty; a malformed file is kept as .bad
//   f.set("deck", "effect", 3);
//   f.save(path);
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/config_value.h"

namespace vxr {

enum class ConfigLoadStatus {
    OK,
    MISSING,     // no such file
    UNREADABLE,  // exists but cannot be read (a folder, no permission); one log line; save() to it is refused
    MALFORMED,   // does not parse, or is larger than MAX_FILE_BYTES; kept as "<name>.bad" (the large one moved)
};

struct ConfigLoadResult {
    ConfigLoadStatus status = ConfigLoadStatus::OK;
    int line = 0;        // 1-based line of the first error when MALFORMED
    std::string reason;  // empty when OK
    std::string kept_as; // the .bad copy this load made or found, when MALFORMED and kept
    bool ok() const { return status == ConfigLoadStatus::OK; }
};

class SectionedConfigFile {
public:
    // Largest file load() reads; settings files are a few kilobytes.
    static constexpr std::size_t MAX_FILE_BYTES = 16u << 20;

    // Replaces the content with the file's. On any failure the object is left empty.
    ConfigLoadResult load(const std::string& path);
    // Same, from text in memory (no .bad copy is made: there is no file).
    ConfigLoadResult parse(std::string_view text);

    // Writes the whole object to path atomically. False (and one log line) on failure; the old file is
    // then untouched. Refuses to replace a malformed file that load() could not keep as .bad, and a file
    // whose last load() could not read it while it still exists (its content would be lost unseen).
    bool save(const std::string& path, ConfigFileMode mode = ConfigFileMode::KEEP) const;
    std::string to_text() const;

    // Raw value, or nullptr when the section or key is missing.
    const ConfigValue* get(const std::string& section, const std::string& key) const;
    // The stored value as stored, or def.
    ConfigValue get(const std::string& section, const std::string& key, const ConfigValue& def) const;

    // Typed reads: the default when missing, of a type that does not convert, or not finite.
    bool get_bool(const std::string& section, const std::string& key, bool def) const;
    std::int64_t get_int(const std::string& section, const std::string& key, std::int64_t def) const;
    double get_real(const std::string& section, const std::string& key, double def) const;
    std::string get_text(const std::string& section, const std::string& key, const std::string& def) const;
    Vec2d get_vec2(const std::string& section, const std::string& key, Vec2d def) const;
    Vec2i get_ivec2(const std::string& section, const std::string& key, Vec2i def) const;
    Vec3d get_vec3(const std::string& section, const std::string& key, Vec3d def) const;
    Rect2d get_rect(const std::string& section, const std::string& key, Rect2d def) const;
    std::vector<Vec2d> get_vec2_array(const std::string& section, const std::string& key,
                                      const std::vector<Vec2d>& def = {}) const;
    std::vector<std::string> get_text_array(const std::string& section, const std::string& key,
                                            const std::vector<std::string>& def = {}) const;
    std::vector<double> get_real_array(const std::string& section, const std::string& key,
                                       const std::vector<double>& def = {}) const;
    RealDict get_real_dict(const std::string& section, const std::string& key, const RealDict& def = {}) const;

    // Creates the section and key when missing (at the end), replaces the value in place otherwise.
    void set(const std::string& section, const std::string& key, ConfigValue value);

    bool has_section(const std::string& section) const;
    bool has_key(const std::string& section, const std::string& key) const;
    std::vector<std::string> sections() const;                          // file order
    std::vector<std::string> keys(const std::string& section) const;    // file order; empty when missing
    void erase_section(const std::string& section);
    void erase_key(const std::string& section, const std::string& key);  // the section stays
    void clear();
    bool empty() const { return _sections.empty(); }

private:
    // Places in a list of named entries, found by name in constant time: an open-addressing table of
    // (place, hash) that holds no names of its own and so nothing to allocate per entry. name_at(i)
    // gives the name at place i.
    class PlaceIndex {
    public:
        static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
        template <typename NameAt>
        std::size_t find(std::string_view name, const NameAt& name_at) const;
        void add(std::string_view name, std::size_t place);  // a name not yet in it
        void clear();

    private:
        struct Slot {
            std::uint32_t place_plus_1 = 0;  // 0: empty
            std::uint32_t hash = 0;
        };
        void _put(Slot slot);
        std::vector<Slot> _slots;  // a power of two long, at most half full
        std::size_t _count = 0;
    };

    struct Section {
        std::string name;
        std::vector<std::pair<std::string, ConfigValue>> keys;  // file order
        PlaceIndex index;                                       // key -> place in keys
        std::size_t place(const std::string& key) const;  // PlaceIndex::NONE when missing
        ConfigValue* find(const std::string& key);
        const ConfigValue* find(const std::string& key) const;
        void put(std::string key, ConfigValue value);  // replaces in place, or appends
        void reindex();
    };
    ConfigLoadResult _parse(std::string_view text, const std::string& source);
    Section* _find(const std::string& name);
    const Section* _find(const std::string& name) const;
    Section& _find_or_add(const std::string& name);

    std::vector<Section> _sections;                              // file order
    PlaceIndex _section_index;                                   // name -> place in _sections
    // A malformed file that load() could not copy to .bad: save() to it is refused until it can be.
    std::string _unkept_bad_path;
    // A file that exists but load() could not read (too large, no permission, read error): save() to it
    // is refused while it exists, since nothing of it is in this object.
    std::string _unreadable_path;
    std::string _unreadable_reason;
};

// "<path>.bad": where a malformed file is kept.
std::string config_bad_path(const std::string& path);

// How many kept copies of a malformed file stay: "<path>.bad" (newest), "<path>.bad.1", "<path>.bad.2".
constexpr int CONFIG_BAD_COPIES = 3;

// Keeps `bytes` (the unparsed content of the file at path) as config_bad_path(path), shifting the older
// copies down one place and dropping the oldest beyond CONFIG_BAD_COPIES. The same content kept again
// (a writer that loads the file once more before replacing it) is not a new copy and shifts nothing.
// Only regular files are shifted: anything else in the way fails the keep. False with *error on failure.
bool keep_bad_copy(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace vxr

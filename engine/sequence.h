#pragma once
// Sequence: the record of a lane's step-sequencer slots, an ordered list of clip ids (repeats allowed)
// with a label, which reports every change through `changed`. Operations that change nothing emit
// nothing; a shuffle always emits. Bad indices are ignored or clamped as each operation says.
//
// Saved form: a config file with section "sequence" holding "label" (text) and "entries" (texts).
//
//   Sequence seq(random_bits);               // random source injected for the shuffle
//   seq.changed.connect([&] { strip.refresh(); });
//   seq.append("811c9dc5");
//   std::string keep = seq.shuffle_fisher_yates(current);
//   current = seq.find_id(keep);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clip_id.h"
#include "platform/scene/signal.h"

namespace vxr {

class SectionedConfigFile;

// Uniform random 32-bit words.
using RandomBits = std::function<std::uint32_t()>;

class Sequence {
public:
    // Without a random source the shuffle draws from a generator seeded from the system.
    explicit Sequence(RandomBits random = {});
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    const std::vector<ClipId>& entries() const { return _entries; }
    const std::string& label() const { return _label; }
    void set_label(const std::string& label);

    int size() const { return static_cast<int>(_entries.size()); }
    bool is_empty() const { return _entries.empty(); }
    ClipId get_id(int i) const;  // empty when out of range
    void append(const ClipId& clip_id);
    void insert(int i, const ClipId& clip_id);  // i clamped to 0..size
    void move(int from, int to);                 // nothing for a bad from; to clamped after the removal
    void remove_at(int i);                       // nothing out of range
    void clear();
    // Shuffles (Fisher-Yates) and returns the id that stood at keep_index before, empty for none.
    ClipId shuffle_fisher_yates(int keep_index = -1);
    int find_id(const ClipId& clip_id, int from = 0) const;  // first slot at or after from, else -1
    std::vector<ClipId> to_array() const { return _entries; }
    void from_array(const std::vector<ClipId>& ids);

    Signal<> changed;

private:
    // Uniform in 0..n inclusive, without modulo bias.
    int _draw(int n);

    std::vector<ClipId> _entries;
    std::string _label;
    RandomBits _random;
};

struct SequenceRecord {
    std::vector<ClipId> entries;
    std::string label;
};

// The saved record, or nothing when the file is missing, does not parse or holds no "entries" list.
// Entries that are not clip ids (eight lower-case hex digits) are dropped: a hand edit or a stray
// text can never become part of a file name later.
std::optional<SequenceRecord> read_sequence_file(const std::string& path);
// The same from a file already loaded.
std::optional<SequenceRecord> read_sequence(const SectionedConfigFile& f);
bool write_sequence_file(const std::string& path, const std::vector<ClipId>& entries, const std::string& label);
inline bool write_sequence_file(const std::string& path, const Sequence& seq) {
    return write_sequence_file(path, seq.entries(), seq.label());
}

}  // namespace vxr

/*
 * Keeps the ordered ids in one vector and emits `changed` after an edit, once the new state is in
 * place, so a listener can read it back at once. Edits that may turn out void check the range or
 * compare first and return early. The free functions at the end carry entries and label to a
 * config file and back.
 */
#include "engine/sequence.h"

#include <algorithm>
#include <memory>
#include <random>

#include "core/config_file.h"

namespace vxr {

Sequence::Sequence(RandomBits random) : _random(std::move(random)) {
    if (!_random) {
        // Held by shared_ptr so that copies of the std::function advance one generator instead of
        // each repeating its numbers.
        auto gen = std::make_shared<std::mt19937>(std::random_device{}());
        _random = [gen] { return static_cast<std::uint32_t>((*gen)()); };
    }
}

void Sequence::set_label(const std::string& label) {
    if (label == _label) return;
    _label = label;
    changed.emit();
}

ClipId Sequence::get_id(int i) const {
    if (i < 0 || i >= size()) return "";
    return _entries[static_cast<size_t>(i)];
}

void Sequence::append(const ClipId& clip_id) {
    _entries.push_back(clip_id);
    changed.emit();
}

void Sequence::insert(int i, const ClipId& clip_id) {
    i = std::clamp(i, 0, size());
    _entries.insert(_entries.begin() + i, clip_id);
    changed.emit();
}

void Sequence::move(int from, int to) {
    if (from < 0 || from >= size()) return;
    // Built on a copy so that a move ending in the same order, such as one between equal
    // neighbours, returns without a signal. In [a, b, c], move(0, 2) takes out a, keeps 2 as the
    // end of [b, c] and gives [b, c, a].
    std::vector<ClipId> next = _entries;
    ClipId id = next[static_cast<size_t>(from)];
    next.erase(next.begin() + from);
    to = std::clamp(to, 0, static_cast<int>(next.size()));
    next.insert(next.begin() + to, id);
    if (next == _entries) return;
    _entries = std::move(next);
    changed.emit();
}

void Sequence::remove_at(int i) {
    if (i < 0 || i >= size()) return;
    _entries.erase(_entries.begin() + i);
    changed.emit();
}

void Sequence::clear() {
    if (_entries.empty()) return;
    _entries.clear();
    changed.emit();
}

int Sequence::_draw(int n) {
    const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
    // Reject the top partial block of 2^32 so every value is equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % range);
    for (;;) {
        const std::uint64_t r = _random();
        // For n = 2 the range is 3 and 2^32 % 3 is 1, so limit is 4294967295 and only that one
        // word is drawn again.
        if (r < limit) return static_cast<int>(r % range);
    }
}

ClipId Sequence::shuffle_fisher_yates(int keep_index) {
    // Read before the swaps, while the index still means the old order. With repeated ids a later
    // find_id() may land on another copy.
    ClipId kept = get_id(keep_index);
    for (int i = size() - 1; i >= 1; --i) {
        const int j = _draw(i);
        std::swap(_entries[static_cast<size_t>(i)], _entries[static_cast<size_t>(j)]);
    }
    changed.emit();
    return kept;
}

int Sequence::find_id(const ClipId& clip_id, int from) const {
    for (int i = std::max(from, 0); i < size(); ++i)
        if (_entries[static_cast<size_t>(i)] == clip_id) return i;
    return -1;
}

void Sequence::from_array(const std::vector<ClipId>& ids) {
    if (ids == _entries) return;
    _entries = ids;
    changed.emit();
}

std::optional<SequenceRecord> read_sequence_file(const std::string& path) {
    SectionedConfigFile f;
    if (!f.load(path).ok()) return std::nullopt;
    return read_sequence(f);
}

std::optional<SequenceRecord> read_sequence(const SectionedConfigFile& f) {
    const ConfigValue* entries = f.get("sequence", "entries");
    if (!entries || entries->type() != ConfigType::TEXT_ARRAY) return std::nullopt;
    SequenceRecord r;
    // Dropped ids close up, so later entries take lower slots. A list with no valid id still gives
    // a record, with empty entries.
    for (const auto& id : entries->text_array())
        if (is_clip_id(id)) r.entries.push_back(id);
    r.label = f.get_text("sequence", "label", "");
    return r;
}

bool write_sequence_file(const std::string& path, const std::vector<ClipId>& entries, const std::string& label) {
    SectionedConfigFile f;
    f.set("sequence", "label", label);
    f.set("sequence", "entries", entries);
    return f.save(path);
}

}  // namespace vxr

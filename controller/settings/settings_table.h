#pragma once
// The row kinds of a settings table: one row per key of a section, saying the key's type, its built-in
// default, the rule applied when it is read, whether the writer owns it, and the member of the section's
// record it fills. read_rows and write_rows run a section's rows over a file; the show's own tables are
// in settings_sections.h.
// Does: convert a stored value to the key's type (an integer key given a real truncates toward zero,
// saturating), apply the rule, and refuse with one warning line (a non-finite number, a type that does
// not convert, a failed choice or validation), keeping the member's present value; clamps never warn.
// Writes owned rows with the key's type, in row order, in place. Does not: name any section or key.
// Row kinds: boolean; integer (a clamp, or a map such as snapping); real (a clamp); text (any, one of
// some words, valid by a function, or one exact word else another); named (a text naming an enum
// value); dictionary (name -> clamped real); free_keys (every key of the section, a free name); repeated
// (one element's rows over an array member). read_only(row) marks a row the writer skips.
//
//   const std::vector<Row<RecSettings>> rows = {
//       integer("segment_minutes", &RecSettings::segment_minutes, 5, range(1, 15)),  // minutes
//       boolean("audio", &RecSettings::audio, true),
//   };
//   read_rows(file, "rec", rows, record.rec);    // an absent key keeps the member's value
//   write_rows(rows, record.rec, "rec", file);   // owned rows only
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/config_file.h"
#include "core/config_value.h"
#include "native/tracking_desktop.h"

namespace vxr {

// OWNED keys are written on every save; READ_ONLY keys are only read (set by hand in the file).
enum class Access { OWNED, READ_ONLY };

// The member a row fills: a pointer to a member of the section's record, or, for what no pointer can
// name (an element of an array member, the record itself), a pair of accessors.
template <class S, class T>
class Member {
public:
    Member(T S::*member) : _member(member) {}
    Member(std::function<T&(S&)> get, std::function<const T&(const S&)> cget)
        : _get(std::move(get)), _cget(std::move(cget)) {}

    T& of(S& s) const { return _member ? s.*_member : _get(s); }
    const T& of(const S& s) const { return _member ? s.*_member : _cget(s); }

private:
    T S::*_member = nullptr;
    std::function<T&(S&)> _get;
    std::function<const T&(const S&)> _cget;
};

// ---- rules on reading, one per value type ----

// A warning is the whole log line, "[tag] text", with %s for the stored value (and a second %s, where a
// row has one, for the value kept).

struct NoRule {};

// Without a rule an integer key is only kept within int.
struct IntRule {
    std::int64_t lo = std::numeric_limits<int>::min();  // clamp, when `map` is not given
    std::int64_t hi = std::numeric_limits<int>::max();
    int (*map)(std::int64_t stored) = nullptr;  // replaces the clamp: snapping, wrapping, remapping
    std::optional<int> absent_in_file;          // taken when the (existing) file lacks the key

    IntRule if_absent_in_file(int value) const {
        IntRule r = *this;
        r.absent_in_file = value;
        return r;
    }
};
inline IntRule range(int lo, int hi) {
    IntRule r;
    r.lo = lo;
    r.hi = hi;
    return r;
}
inline IntRule mapped(int (*map)(std::int64_t stored)) {
    IntRule r;
    r.map = map;
    return r;
}

struct RealRule {
    double lo = std::numeric_limits<double>::lowest();
    double hi = std::numeric_limits<double>::max();
};
inline RealRule range(double lo, double hi) { return {lo, hi}; }

struct AnyText {};
// Taken only when it is one of `words`; otherwise the warning.
struct OneOf {
    std::vector<std::string> words;
    const char* warning;
};
// Taken only when `valid` says so; otherwise the warning.
struct ValidIf {
    bool (*valid)(const std::string& stored);
    const char* warning;
};
// `word` only when stored exactly so; anything else, of any type, reads as `otherwise`, silently.
struct ExactOr {
    std::string word;
    std::string otherwise;
};
using TextRule = std::variant<AnyText, OneOf, ValidIf, ExactOr>;

// A text naming one value of an enum; a text that names none gives the warning (stored, kept).
template <class E>
struct Named {
    std::optional<E> (*parse)(std::string_view text);
    const char* (*name)(E value);
    const char* warning;
};

// A dictionary of name -> real: the member is emptied, then every entry is taken with its value clamped;
// a non-finite entry is dropped with a warning naming `entry` ("a peer"); a stored value that is not a
// dictionary leaves the member empty.
struct DictRule {
    double lo;
    double hi;
    const char* entry;
};

// Every key of the section is a free name, and its value, as text, is that name's entry, in file order;
// the member is replaced only when the section exists. A value that is not a single one is dropped with a
// warning naming `entry` ("trigger lane").
using FreeEntries = std::vector<std::pair<std::string, std::string>>;
struct FreeKeys {
    const char* entry;
};

template <class S, class T, class R>
struct Key {
    Member<S, T> member;
    T def;  // the built-in default: the member's initial value
    R rule;
};

template <class S>
struct Row;

// A sub-table repeated over an array member: the rows of one element, keyed "<prefix><index>_<key>",
// expanded element by element (all of element 0's keys, then element 1's...).
template <class S>
struct Group {
    std::vector<Row<S>> rows;
};

template <class S>
struct Row {
    std::string key;  // for a group, its key pattern; for free keys, empty
    Access access = Access::OWNED;
    std::variant<Key<S, bool, NoRule>, Key<S, int, IntRule>, Key<S, double, RealRule>, Key<S, std::string, TextRule>,
                 Key<S, TrackingStandIn, Named<TrackingStandIn>>, Key<S, RealDict, DictRule>,
                 Key<S, FreeEntries, FreeKeys>, Group<S>>
        kind;
};

// ---- building rows ----

template <class S>
Row<S> boolean(std::string key, bool S::*member, bool def) {
    return {std::move(key), Access::OWNED, Key<S, bool, NoRule>{member, def, {}}};
}
template <class S>
Row<S> integer(std::string key, int S::*member, int def, IntRule rule = {}) {
    return {std::move(key), Access::OWNED, Key<S, int, IntRule>{member, def, std::move(rule)}};
}
template <class S>
Row<S> real(std::string key, double S::*member, double def, RealRule rule) {
    return {std::move(key), Access::OWNED, Key<S, double, RealRule>{member, def, rule}};
}
template <class S>
Row<S> text(std::string key, std::string S::*member, std::string def, TextRule rule = AnyText{}) {
    return {std::move(key), Access::OWNED, Key<S, std::string, TextRule>{member, std::move(def), std::move(rule)}};
}
template <class S, class E>
Row<S> named(std::string key, E S::*member, E def, Named<E> rule) {
    return {std::move(key), Access::OWNED, Key<S, E, Named<E>>{member, def, rule}};
}
template <class S>
Row<S> dictionary(std::string key, RealDict S::*member, DictRule rule) {
    return {std::move(key), Access::OWNED, Key<S, RealDict, DictRule>{member, {}, rule}};
}
// The whole section's keys into the section's record (S is FreeEntries itself). Read only.
inline Row<FreeEntries> free_keys(FreeKeys rule) {
    Member<FreeEntries, FreeEntries> whole([](FreeEntries& e) -> FreeEntries& { return e; },
                                           [](const FreeEntries& e) -> const FreeEntries& { return e; });
    return {"", Access::READ_ONLY, Key<FreeEntries, FreeEntries, FreeKeys>{std::move(whole), {}, rule}};
}
template <class S>
Row<S> read_only(Row<S> row) {
    row.access = Access::READ_ONLY;
    return row;
}

namespace settings_table_detail {

// `sub` re-aimed at one element of an array member, with that element's default.
template <class S, class Sub>
Row<S> element_row(const Row<Sub>& sub, std::string key, const std::function<Sub&(S&)>& get,
                   const std::function<const Sub&(const S&)>& cget, const Sub& def) {
    Row<S> out{std::move(key), sub.access, Group<S>{}};
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (requires { k.member; }) {
                using T = std::decay_t<decltype(k.def)>;
                Member<S, T> m([get, inner = k.member](S& s) -> T& { return inner.of(get(s)); },
                               [cget, inner = k.member](const S& s) -> const T& { return inner.of(cget(s)); });
                out.kind = Key<S, T, decltype(k.rule)>{std::move(m), k.member.of(def), k.rule};
            } else {
                static_assert(std::is_same_v<K, Group<Sub>>);
                Group<S> g;
                for (const Row<Sub>& r : k.rows) g.rows.push_back(element_row<S, Sub>(r, r.key, get, cget, def));
                out.kind = std::move(g);
            }
        },
        sub.kind);
    return out;
}

}  // namespace settings_table_detail

// The rows of one element repeated over `member`'s N elements; `defaults` are the elements' built-in
// values (the rows' own defaults are those of an element left empty).
template <class S, class Sub, std::size_t N>
Row<S> repeated(std::string prefix, std::array<Sub, N> S::*member, const std::array<Sub, N>& defaults,
                const std::vector<Row<Sub>>& rows) {
    Group<S> g;
    for (std::size_t i = 0; i < N; ++i) {
        std::function<Sub&(S&)> get = [member, i](S& s) -> Sub& { return (s.*member)[i]; };
        std::function<const Sub&(const S&)> cget = [member, i](const S& s) -> const Sub& { return (s.*member)[i]; };
        for (const Row<Sub>& r : rows) {
            std::string key = prefix + std::to_string(i) + "_" + r.key;
            g.rows.push_back(settings_table_detail::element_row<S, Sub>(r, std::move(key), get, cget, defaults[i]));
        }
    }
    return {prefix + "<n>_", Access::OWNED, std::move(g)};
}

// ---- reading and writing one value (settings_table.cpp) ----

namespace settings_table_detail {

// Where a value came from, for warnings.
struct KeyRef {
    const char* section;
    const std::string& key;
};

// Each: the value to store in the member, or nothing (the key is absent, or refused with its warning).
// `v` is null when the key is absent.
std::optional<bool> read_value(const ConfigValue* v, KeyRef at, const NoRule&, bool present);
std::optional<int> read_value(const ConfigValue* v, KeyRef at, const IntRule& rule, int present);
std::optional<double> read_value(const ConfigValue* v, KeyRef at, const RealRule& rule, double present);
std::optional<std::string> read_value(const ConfigValue* v, KeyRef at, const TextRule& rule,
                                      const std::string& present);
std::optional<RealDict> read_value(const ConfigValue* v, KeyRef at, const DictRule& rule, const RealDict& present);
std::optional<FreeEntries> read_free_keys(const SectionedConfigFile& file, const char* section, const FreeKeys& rule);

// Logs `warning` ("[tag] text") with its %s filled, in order, from `values` (each made safe for a log line).
void warn(const char* warning, std::initializer_list<std::string_view> values);
// A stored value as text (numbers as %lld / %g), as a free key's entry and in warnings.
std::string value_text(const ConfigValue& v);

template <class E>
std::optional<E> read_value(const ConfigValue* v, KeyRef at, const Named<E>& rule, E present) {
    std::optional<std::string> stored = read_value(v, at, TextRule{AnyText{}}, std::string());
    if (!stored) return std::nullopt;
    if (std::optional<E> value = rule.parse(*stored)) return value;
    warn(rule.warning, {*stored, rule.name(present)});
    return std::nullopt;
}

inline ConfigValue stored_form(bool b, const NoRule&) { return b; }
inline ConfigValue stored_form(int i, const IntRule&) { return std::int64_t{i}; }
inline ConfigValue stored_form(double d, const RealRule&) { return d; }
inline ConfigValue stored_form(const std::string& s, const TextRule&) { return s; }
inline ConfigValue stored_form(const RealDict& d, const DictRule&) { return d; }
template <class E>
ConfigValue stored_form(E e, const Named<E>& rule) {
    return std::string(rule.name(e));
}

}  // namespace settings_table_detail

// Reads every row of `rows` from `section` into `s`.
template <class S>
void read_rows(const SectionedConfigFile& file, const char* section, const std::vector<Row<S>>& rows, S& s) {
    namespace d = settings_table_detail;
    for (const Row<S>& row : rows) {
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, Group<S>>) {
                    read_rows(file, section, k.rows, s);
                } else if constexpr (std::is_same_v<K, Key<S, FreeEntries, FreeKeys>>) {
                    if (auto got = d::read_free_keys(file, section, k.rule)) k.member.of(s) = std::move(*got);
                } else {
                    const ConfigValue* v = file.get(section, row.key);
                    if (auto got = d::read_value(v, d::KeyRef{section, row.key}, k.rule, k.member.of(s))) {
                        k.member.of(s) = std::move(*got);
                    }
                }
            },
            row.kind);
    }
}

// Sets every owned row of `rows` in `section` from `s`: in place when the key exists, else at the
// section's end (the section at the file's end when missing).
template <class S>
void write_rows(const std::vector<Row<S>>& rows, const S& s, const char* section, SectionedConfigFile& file) {
    for (const Row<S>& row : rows) {
        if (row.access == Access::READ_ONLY) continue;
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, Group<S>>) {
                    write_rows(k.rows, s, section, file);
                } else if constexpr (std::is_same_v<K, Key<S, FreeEntries, FreeKeys>>) {
                    for (const auto& [name, entry] : k.member.of(s)) file.set(section, name, entry);
                } else {
                    file.set(section, row.key, settings_table_detail::stored_form(k.member.of(s), k.rule));
                }
            },
            row.kind);
    }
}

// The keys of `rows` whose member in `s` differs from the row's default (a group's rows by their own
// keys); empty for a record fresh from its initializers when the table's defaults are right.
template <class S>
std::vector<std::string> keys_off_default(const std::vector<Row<S>>& rows, const S& s) {
    std::vector<std::string> off;
    for (const Row<S>& row : rows) {
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, Group<S>>) {
                    for (std::string& key : keys_off_default(k.rows, s)) off.push_back(std::move(key));
                } else {
                    if (!(k.member.of(s) == k.def)) off.push_back(row.key);
                }
            },
            row.kind);
    }
    return off;
}

}  // namespace vxr

/*
 * Turns one stored config value into what a settings row puts in its member, or into an empty
 * optional, which makes read_rows leave the member alone. The row's rule type picks the read_value
 * overload, which switches on the stored type, refuses what does not convert and then clamps, maps
 * or matches the rest. Refusals are logged here, so callers need no error handling of their own.
 * No state is kept between calls; the caller does the assignment.
 */
#include "controller/settings/settings_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr::settings_table_detail {

namespace {

constexpr const char* TAG = "settings";

// Indexes the name table by the enum's number, so the table must stay in the order of ConfigType.
const char* type_name(const ConfigValue& v) { return CONFIG_TYPE_NAMES[static_cast<int>(v.type())]; }

bool finite(const ConfigValue& v, KeyRef at) {
    if (std::isfinite(v.as_real())) return true;
    log_line(TAG, "ignoring %s.%s in settings.cfg: %s is not a finite number", at.section, at.key.c_str(),
             value_text(v).c_str());
    return false;
}

void wrong_type(const ConfigValue& v, KeyRef at, const char* wanted) {
    log_line(TAG, "ignoring %s.%s in settings.cfg: %s value where %s is wanted", at.section, at.key.c_str(),
             type_name(v), wanted);
}

// The stored integer (a real truncated toward zero and saturated, a boolean 0/1), or nothing after a refusal.
std::optional<std::int64_t> stored_int(const ConfigValue& v, KeyRef at) {
    switch (v.type()) {
        case ConfigType::INT:
        case ConfigType::BOOL: return v.to_int(0);
        case ConfigType::REAL:
            if (!finite(v, at)) return std::nullopt;
            return v.to_int(0);  // saturates before any clamp sees it
        default: wrong_type(v, at, "an integer"); return std::nullopt;
    }
}

}  // namespace

// The buffer is ample: a 64-bit integer needs at most 20 characters. %g keeps six significant
// digits, so 0.1234567 becomes "0.123457". Text comes back raw; warn passes it through peer_text
// before logging.
std::string value_text(const ConfigValue& v) {
    char buf[64];
    switch (v.type()) {
        case ConfigType::TEXT: return v.text();
        case ConfigType::BOOL: return v.as_bool() ? "true" : "false";
        case ConfigType::INT: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.as_int())); return buf;
        case ConfigType::REAL: std::snprintf(buf, sizeof buf, "%g", v.as_real()); return buf;
        default: return std::string("(") + type_name(v) + ")";
    }
}

void warn(const char* warning, std::initializer_list<std::string_view> values) {
    std::string_view line(warning);
    std::string_view tag = TAG;
    // For "[osc] bad %s", close is 4, so the tag is "osc" and the line shrinks to "bad %s". A
    // warning without such a prefix keeps the default tag.
    if (line.size() > 2 && line[0] == '[') {
        std::size_t close = line.find("] ");
        if (close != std::string_view::npos) {
            tag = line.substr(1, close - 1);
            line.remove_prefix(close + 2);
        }
    }
    std::string out;
    const std::string_view* next = values.begin();
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Only %s is special, and filled-in text is not scanned again, so a stored value
        // containing %s cannot use up the next value. With the values used up, a further %s is
        // copied as it stands.
        if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == 's' && next != values.end()) {
            out += peer_text(*next++);
            ++i;
        } else {
            out.push_back(line[i]);
        }
    }
    // The finished line goes in as an argument, not as the format, because stored text may contain
    // percent signs.
    log_line(std::string(tag).c_str(), "%s", out.c_str());
}

std::optional<bool> read_value(const ConfigValue* v, KeyRef at, const NoRule&, bool present) {
    if (!v) return std::nullopt;
    switch (v->type()) {
        case ConfigType::BOOL:
        case ConfigType::INT: return v->to_bool(present);
        case ConfigType::REAL:
            // Must come before the comparison: NaN != 0.0 is true, so NaN would otherwise read as
            // true.
            if (!finite(*v, at)) return std::nullopt;
            return v->as_real() != 0.0;
        default: wrong_type(*v, at, "a boolean"); return std::nullopt;
    }
}

std::optional<int> read_value(const ConfigValue* v, KeyRef at, const IntRule& rule, int) {
    // Empty unless the row sets it, so an absent key normally keeps the member. A refused value
    // does not fall back to it.
    if (!v) return rule.absent_in_file;
    std::optional<std::int64_t> i = stored_int(*v, at);
    if (!i) return std::nullopt;
    // The map gets the full 64-bit value, unclamped, and must itself return a usable int for every
    // input.
    if (rule.map) return rule.map(*i);
    // The bounds start out as int's own limits and range() takes ints, so the cast cannot lose
    // anything. With range(1, 15), a stored 99 gives 15.
    return static_cast<int>(std::clamp(*i, rule.lo, rule.hi));
}

std::optional<double> read_value(const ConfigValue* v, KeyRef at, const RealRule& rule, double) {
    if (!v) return std::nullopt;
    switch (v->type()) {
        case ConfigType::REAL:
            if (!finite(*v, at)) return std::nullopt;
            return std::clamp(v->as_real(), rule.lo, rule.hi);
        case ConfigType::INT:
        case ConfigType::BOOL: return std::clamp(v->to_real(0.0), rule.lo, rule.hi);
        default: wrong_type(*v, at, "a number"); return std::nullopt;
    }
}

std::optional<std::string> read_value(const ConfigValue* v, KeyRef at, const TextRule& rule, const std::string&) {
    if (!v) return std::nullopt;
    const bool is_text = v->type() == ConfigType::TEXT;
    // Tested before any type check, so a number or dictionary also yields the fallback word
    // without a log line. An absent key has already returned and keeps the member.
    if (const auto* exact = std::get_if<ExactOr>(&rule)) {
        return is_text && v->text() == exact->word ? exact->word : exact->otherwise;
    }
    if (const auto* one_of = std::get_if<OneOf>(&rule)) {
        if (is_text && std::find(one_of->words.begin(), one_of->words.end(), v->text()) != one_of->words.end()) {
            return v->text();
        }
        warn(one_of->warning, {value_text(*v)});
        return std::nullopt;
    }
    if (const auto* valid = std::get_if<ValidIf>(&rule)) {
        if (is_text && valid->valid(v->text())) return v->text();
        warn(valid->warning, {value_text(*v)});
        return std::nullopt;
    }
    if (!is_text) {
        wrong_type(*v, at, "a text");
        return std::nullopt;
    }
    return v->text();
}

std::optional<RealDict> read_value(const ConfigValue* v, KeyRef at, const DictRule& rule, const RealDict&) {
    if (!v) return std::nullopt;
    RealDict out;
    if (v->type() != ConfigType::REAL_DICT) {
        wrong_type(*v, at, "a dictionary");
        // Returns an empty dictionary rather than nothing, so the member is cleared, unlike the
        // other refusals.
        return out;
    }
    for (const auto& [name, value] : v->real_dict()) {
        if (!std::isfinite(value)) {
            log_line(TAG, "ignoring %s.%s for %s in settings.cfg: not a finite number", at.section, at.key.c_str(),
                     rule.entry);
            // Drops just this entry; the rest of the dictionary is still taken.
            continue;
        }
        out[name] = std::clamp(value, rule.lo, rule.hi);
    }
    return out;
}

std::optional<FreeEntries> read_free_keys(const SectionedConfigFile& file, const char* section, const FreeKeys& rule) {
    // A missing section keeps the member, while a section that exists without keys returns an
    // empty list and so clears it.
    if (!file.has_section(section)) return std::nullopt;
    FreeEntries out;
    for (const std::string& key : file.keys(section)) {
        // Used without a null check because the key was just listed from this same section.
        const ConfigValue* v = file.get(section, key);
        switch (v->type()) {
            case ConfigType::TEXT:
            case ConfigType::INT:
            case ConfigType::REAL:
            case ConfigType::BOOL: out.emplace_back(key, value_text(*v)); break;
            default:
                log_line(TAG, "ignoring %s '%s' in settings.cfg: %s value where a text is wanted", rule.entry,
                         peer_text(key).c_str(), type_name(*v));
        }
    }
    return out;
}

}  // namespace vxr::settings_table_detail

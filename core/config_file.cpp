/*
 * Parses a sectioned text of typed values into memory, answers typed lookups on it and writes it
 * back out. load() reads the bytes, _parse() gives each line to a LineParser, and the values land
 * in ordered vectors through _find_or_add() and put(); to_text() walks those vectors and writes
 * forms that LineParser::value() reads back. Lookups go through PlaceIndex, a hash table of
 * positions in the vectors, so code that shifts elements must rebuild the index. load() also notes
 * a path whose content it could not read or keep, and save() then refuses to replace that file.
 */
#include "core/config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/os/log.h"

namespace vxr {

std::string config_bad_path(const std::string& path) { return path + ".bad"; }

namespace {

// The kept copy at place i: "<path>.bad", then "<path>.bad.1", ...
std::string bad_copy_path(const std::string& path, int i) {
    return i == 0 ? config_bad_path(path) : config_bad_path(path) + "." + std::to_string(i);
}

// What stands at a path itself. OTHER covers folders, pipes and symbolic links; NONE also covers a
// path that lstat cannot examine.
enum class Entry { NONE, REGULAR, OTHER };

// lstat does not follow a link, so a symbolic link in a copy's place counts as OTHER and is
// neither read nor moved. *st is filled only when the result is not NONE.
Entry entry_at(const std::string& path, struct stat* st) {
    if (::lstat(path.c_str(), st) != 0) return Entry::NONE;
    return S_ISREG(st->st_mode) ? Entry::REGULAR : Entry::OTHER;
}

bool holds_exactly(const std::string& path, std::string_view bytes) {
    std::ifstream in(path, std::ios::binary);
    // For 10 expected bytes the buffer takes 11: a 10-byte file gives a count of 10 and goes on to
    // the compare, while a longer one gives 11 and fails on the count alone.
    std::string have(bytes.size() + 1, '\0');  // one more, to see a longer file
    in.read(have.data(), static_cast<std::streamsize>(have.size()));
    return static_cast<std::size_t>(in.gcount()) == bytes.size() &&
           std::string_view(have.data(), bytes.size()) == bytes;
}

}  // namespace

namespace {

// Moves each kept copy one place down, oldest first, the last one dropped, so the newest place is free.
bool shift_bad_copies(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    struct stat st {};
    // Going from the far end matters: with three places, i=2 moves ".bad.1" over ".bad.2" and then
    // i=1 moves ".bad" to ".bad.1". The other way round, the newest copy would be moved over each
    // older one in turn.
    for (int i = CONFIG_BAD_COPIES - 1; i > 0; --i) {
        const std::string from = bad_copy_path(path, i - 1), to = bad_copy_path(path, i);
        // A gap in the chain has nothing to move, so the copy in the next place is simply left
        // where it is.
        if (entry_at(from, &st) != Entry::REGULAR) continue;
        if (entry_at(to, &st) == Entry::OTHER) return fail(to + " is not a file");
        // rename replaces a regular file already at the target, which is how the oldest copy is
        // dropped. A failure here stops the shift, and moves made in earlier rounds stay made.
        if (::rename(from.c_str(), to.c_str()) != 0)
            return fail("cannot move " + from + " to " + to + ": " + std::strerror(errno));
    }
    return true;
}

// Keeps the file itself as the newest copy by renaming it: byte for byte, and nothing read into memory.
bool keep_bad_file(const std::string& path, std::string* error) {
    const std::string newest = bad_copy_path(path, 0);
    struct stat st {};
    const Entry at_newest = entry_at(newest, &st);
    if (at_newest == Entry::OTHER) {
        if (error) *error = newest + " is not a file";
        return false;
    }
    // The older copies move only when the newest place is taken; with it free, nothing has to give
    // way.
    if (at_newest == Entry::REGULAR && !shift_bad_copies(path, error)) return false;
    // The new name only adds a suffix, so it lies in the same folder and the move needs no second
    // copy of the data on disk.
    if (::rename(path.c_str(), newest.c_str()) != 0) {
        if (error) *error = "cannot move " + path + " to " + newest + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Writes the copy from the bytes in memory and leaves the file at path where it is, unlike
// keep_bad_file(), which moves it away.
bool keep_bad_copy(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string newest = bad_copy_path(path, 0);
    struct stat st {};
    Entry at_newest = entry_at(newest, &st);
    if (at_newest == Entry::OTHER) {
        if (error) *error = newest + " is not a file";
        return false;
    }
    // Loading the same broken file again finds its copy already kept and stops here; without this,
    // repeated starts would push older, different copies out of the chain. The size is compared
    // first, so that a copy of another length is not read at all.
    if (at_newest == Entry::REGULAR && static_cast<std::size_t>(st.st_size) == bytes.size() &&
        holds_exactly(newest, bytes))
        return true;
    if (at_newest == Entry::REGULAR && !shift_bad_copies(path, error)) return false;
    // The copy is readable by its owner only, whatever mode the original had, because the unparsed
    // text may hold secrets.
    return write_file_atomic(newest, bytes, ConfigFileMode::OWNER_ONLY, error);
}

// ---------------------------------------------------------------------------------------------------------
// Writing

namespace {

// The characters of a bare name. put_name() and LineParser::name() share this test, so a name
// written without quotes is read back whole. '+' is not among them, which is why number() adds it
// for itself.
bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

void put_quoted(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // The loop variable must be unsigned: as signed chars, the bytes of multi-byte UTF-8 would
    // compare below 0x20 and be escaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);  // UTF-8 stays readable; bytes pass through unchanged
                }
        }
    }
    out += '"';
}

void put_name(std::string& out, const std::string& name) {
    // An empty name is quoted as well, since the reader refuses a bare name with no characters.
    bool word = !name.empty();
    for (char c : name) word = word && is_word_char(c);
    if (word) {
        out += name;
    } else {
        put_quoted(out, name);
    }
}

void put_real(std::string& out, double d) {
    // These two cases come first because the ".0" rule below would otherwise turn them into
    // "nan.0" and "inf.0", which the reader refuses.
    if (std::isnan(d)) {
        out += "nan";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // whatever the locale. So 0.1 is written "0.1", 3 becomes "3" and then "3.0", and 1e30 gives
    // "1e+30", which has an 'e' and needs no suffix.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    // A real always shows it is one, so a whole value never reads back as an integer.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    out += s;
}

void put_int(std::string& out, std::int64_t i) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, r.ptr);
}

// Each form written here has its counterpart in LineParser::value(), so a change to one needs the
// same change in the other. The word before a bracket carries the type, so an empty "reals[]"
// still reads back as an array of reals.
void put_value(std::string& out, const ConfigValue& v) {
    switch (v.type()) {
        case ConfigType::BOOL: out += v.as_bool() ? "true" : "false"; break;
        case ConfigType::INT: put_int(out, v.as_int()); break;
        case ConfigType::REAL: put_real(out, v.as_real()); break;
        case ConfigType::TEXT: put_quoted(out, v.text()); break;
        case ConfigType::VEC2:
            out += "vec2(";
            put_real(out, v.vec2().x);
            out += ", ";
            put_real(out, v.vec2().y);
            out += ")";
            break;
        // Whole numbers go through put_int() because the reader takes these two with small_int(),
        // which refuses "3.0".
        case ConfigType::IVEC2:
            out += "ivec2(";
            put_int(out, v.ivec2().x);
            out += ", ";
            put_int(out, v.ivec2().y);
            out += ")";
            break;
        case ConfigType::VEC3:
            out += "vec3(";
            put_real(out, v.vec3().x);
            out += ", ";
            put_real(out, v.vec3().y);
            out += ", ";
            put_real(out, v.vec3().z);
            out += ")";
            break;
        case ConfigType::RECT: {
            Rect2d r = v.rect();
            out += "rect(";
            put_real(out, r.x);
            out += ", ";
            put_real(out, r.y);
            out += ", ";
            put_real(out, r.w);
            out += ", ";
            put_real(out, r.h);
            out += ")";
            break;
        }
        case ConfigType::VEC2_ARRAY: {
            out += "vec2s[";
            bool first = true;
            for (const auto& p : v.vec2_array()) {
                if (!first) out += ", ";
                first = false;
                out += "(";
                put_real(out, p.x);
                out += ", ";
                put_real(out, p.y);
                out += ")";
            }
            out += "]";
            break;
        }
        case ConfigType::TEXT_ARRAY: {
            out += "texts[";
            bool first = true;
            for (const auto& s : v.text_array()) {
                if (!first) out += ", ";
                first = false;
                put_quoted(out, s);
            }
            out += "]";
            break;
        }
        case ConfigType::REAL_ARRAY: {
            out += "reals[";
            bool first = true;
            for (double d : v.real_array()) {
                if (!first) out += ", ";
                first = false;
                put_real(out, d);
            }
            out += "]";
            break;
        }
        case ConfigType::REAL_DICT: {
            out += "dict{";
            bool first = true;
            for (const auto& [k, d] : v.real_dict()) {
                if (!first) out += ", ";
                first = false;
                // Dictionary keys are quoted even when they are plain words, as the reader takes
                // them with quoted() and not with name().
                put_quoted(out, k);
                out += ": ";
                put_real(out, d);
            }
            out += "}";
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reading: one line at a time; a value never spans lines because every newline in a text is escaped.

class LineParser {
public:
    // Keeps a view and not a copy, so the line's bytes must outlive the parser. After a failed
    // call the position is wherever reading stopped, so the caller gives the line up instead of
    // trying another form.
    explicit LineParser(std::string_view s) : _s(s) {}

    std::string error;  // first error, empty while fine

    void skip_ws() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t')) ++_i;
    }
    bool at_end() {
        skip_ws();
        return _i >= _s.size();
    }
    // End of line, or a trailing comment.
    bool at_line_end() {
        // A '#' or ';' inside a quoted text does not end the line, because quoted() has already
        // read past it by the time this is asked.
        skip_ws();
        return _i >= _s.size() || _s[_i] == '#' || _s[_i] == ';';
    }
    char peek() {
        skip_ws();
        // The zero character stands for the end of the line. It cannot be confused with content,
        // because _parse() refuses lines that contain one. As blanks are skipped first, "vec2 ( 1
        // , 2 )" reads like "vec2(1, 2)".
        return _i < _s.size() ? _s[_i] : '\0';
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++_i;
        return true;
    }
    bool expect(char c) {
        if (eat(c)) return true;
        return fail(std::string("expected '") + c + "'");
    }
    bool fail(const std::string& why) {
        // Only the first reason is kept, being the one nearest the cause; the false result lets a
        // caller fail and return in one statement.
        if (error.empty()) error = why;
        return false;
    }

    // A bare word or a quoted text.
    std::optional<std::string> name() {
        // peek() has also skipped the blanks, so the start taken below is the first character of
        // the word.
        if (peek() == '"') return quoted();
        size_t start = _i;
        while (_i < _s.size() && is_word_char(_s[_i])) ++_i;
        if (_i == start) {
            fail("expected a name");
            return std::nullopt;
        }
        return std::string(_s.substr(start, _i - start));
    }

    std::optional<std::string> quoted() {
        if (!expect('"')) return std::nullopt;
        std::string out;
        while (_i < _s.size()) {
            // Characters are taken directly here and not through peek(), which would drop the
            // blanks inside the text.
            char c = _s[_i++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character of the line has nothing to escape, so the text
            // counts as unterminated.
            if (_i >= _s.size()) break;
            char e = _s[_i++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // Checked before from_chars gets its end pointer, which would otherwise lie
                    // beyond the line.
                    if (_i + 4 > _s.size()) {
                        fail("short \\u escape");
                        return std::nullopt;
                    }
                    unsigned cp = 0;
                    auto r = std::from_chars(_s.data() + _i, _s.data() + _i + 4, cp, 16);
                    // from_chars stops at the first character that is not a hex digit, so "00g1"
                    // parses but ends early and is refused by the pointer test. Surrogates are
                    // refused because they have no UTF-8 form of their own and pairs are not
                    // joined; a character above U+FFFF has to stand in the text as plain UTF-8.
                    if (r.ptr != _s.data() + _i + 4 || (cp >= 0xd800 && cp <= 0xdfff)) {
                        fail("bad \\u escape");
                        return std::nullopt;
                    }
                    _i += 4;
                    append_utf8(out, cp);
                    break;
                }
                default:
                    fail(std::string("unknown escape \\") + e);
                    return std::nullopt;
            }
        }
        fail("unterminated text");
        return std::nullopt;
    }

    // The first integer of the line that did not fit in 64 bits, as written; read as the nearest limit.
    std::string saturated;

    // A number token: INT when it is digits only (with an optional sign), else REAL. Where a real is
    // wanted, digits beyond 64 bits read as the real they spell.
    std::optional<ConfigValue> number(bool want_real = false) {
        skip_ws();
        // The token takes letters as well as digits, so "1e+30" stays whole and "12abc" is refused
        // as one bad number instead of reading as 12 with something left over.
        size_t start = _i;
        while (_i < _s.size() && (is_word_char(_s[_i]) || _s[_i] == '+')) ++_i;
        std::string_view tok = _s.substr(start, _i - start);
        if (tok.empty()) {
            fail("expected a value");
            return std::nullopt;
        }
        std::string_view body = tok;
        // from_chars does not accept a leading plus, so it is removed here.
        if (body.front() == '+') body.remove_prefix(1);
        // A lone sign must stop here: the digit test below starts after the minus and would take
        // an empty rest for a whole number.
        if (body.empty() || body == "-") {
            fail("bad number '" + std::string(tok) + "'");
            return std::nullopt;
        }
        bool digits = true;
        for (size_t k = (body.front() == '-' ? 1 : 0); k < body.size(); ++k) digits = digits && body[k] >= '0' && body[k] <= '9';
        if (digits) {
            std::int64_t i = 0;
            auto r = std::from_chars(body.data(), body.data() + body.size(), i);
            // On overflow from_chars still moves its pointer past the digits, so both tests
            // together mean a well-formed integer that is too large. 99999999999999999999 becomes
            // 9223372036854775807, and the first such token of the line is remembered for the log.
            if (r.ec == std::errc::result_out_of_range && r.ptr == body.data() + body.size()) {
                if (want_real) return real_of(body);
                // One oversized number must not cost the whole file; the key's own rule then applies.
                if (saturated.empty()) saturated = std::string(tok);
                return ConfigValue(body.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                                       : std::numeric_limits<std::int64_t>::max());
            }
            if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
                fail("bad number '" + std::string(tok) + "'");
                return std::nullopt;
            }
            return ConfigValue(i);
        }
        if (body.front() == '.' || (body.front() == '-' && body.size() > 1 && body[1] == '.')) {
            // from_chars wants a digit before the point; a hand-written ".5" is still a real.
            std::string fixed(body);
            // The zero goes after a minus sign: "-.5" becomes "-0.5".
            fixed.insert(fixed.front() == '-' ? 1 : 0, "0");
            return real_of(fixed);
        }
        return real_of(body);
    }

    std::optional<double> real() {
        // Integers are welcome where a real is wanted, so a hand-written "vec2(1, 2)" works. nan
        // and inf pass as well, since the token takes letters and from_chars reads both words;
        // put_real() can write them inside a vector or list.
        auto v = number(true);
        if (!v) return std::nullopt;
        return v->type() == ConfigType::INT ? static_cast<double>(v->as_int()) : v->as_real();
    }

    std::optional<int> small_int() {
        // An integer beyond 64 bits arrives here as the 64-bit limit and then fails the 32-bit
        // range test, so in an ivec2 it is an error and is not capped.
        auto v = number();
        if (!v) return std::nullopt;
        if (v->type() != ConfigType::INT || v->as_int() < std::numeric_limits<int>::min() ||
            v->as_int() > std::numeric_limits<int>::max()) {
            fail("expected a 32-bit integer");
            return std::nullopt;
        }
        return static_cast<int>(v->as_int());
    }

    // n reals separated by commas, inside parentheses.
    bool reals_in_parens(double* out, int n) {
        // On failure out may be partly filled, so callers use it only after a true result. It must
        // have room for n values.
        if (!expect('(')) return false;
        for (int k = 0; k < n; ++k) {
            if (k > 0 && !expect(',')) return false;
            auto d = real();
            if (!d) return false;
            out[k] = *d;
        }
        return expect(')');
    }

    // The first character chooses the form: a quote means text, a sign, point or digit means a
    // number, and otherwise a lower-case word names the type. An unquoted text such as "name =
    // show" fails as unknown value 'show', while "True" fails as a missing value because its
    // capital letter ends the word at once.
    std::optional<ConfigValue> value() {
        char c = peek();
        if (c == '"') {
            auto s = quoted();
            if (!s) return std::nullopt;
            return ConfigValue(std::move(*s));
        }
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return number();
        size_t start = _i;
        while (_i < _s.size() && ((_s[_i] >= 'a' && _s[_i] <= 'z') || (_s[_i] >= '0' && _s[_i] <= '9'))) ++_i;
        std::string_view word = _s.substr(start, _i - start);
        if (word == "true") return ConfigValue(true);
        if (word == "false") return ConfigValue(false);
        // These two words begin with a letter and so miss the number branch above; "-inf" begins
        // with a sign and goes through number().
        if (word == "nan" || word == "inf") return real_of(word);
        if (word == "vec2") {
            double v[2];
            if (!reals_in_parens(v, 2)) return std::nullopt;
            return ConfigValue(Vec2d{v[0], v[1]});
        }
        if (word == "vec3") {
            double v[3];
            if (!reals_in_parens(v, 3)) return std::nullopt;
            return ConfigValue(Vec3d{v[0], v[1], v[2]});
        }
        if (word == "rect") {
            double v[4];
            if (!reals_in_parens(v, 4)) return std::nullopt;
            return ConfigValue(Rect2d{v[0], v[1], v[2], v[3]});
        }
        if (word == "ivec2") {
            if (!expect('(')) return std::nullopt;
            auto x = small_int();
            if (!x || !expect(',')) return std::nullopt;
            auto y = small_int();
            if (!y || !expect(')')) return std::nullopt;
            return ConfigValue(Vec2i{*x, *y});
        }
        if (word == "vec2s") {
            std::vector<Vec2d> out;
            if (!list('[', ']', [&] {
                    double v[2];
                    if (!reals_in_parens(v, 2)) return false;
                    out.push_back({v[0], v[1]});
                    return true;
                }))
                return std::nullopt;
            return ConfigValue(std::move(out));
        }
        if (word == "texts") {
            std::vector<std::string> out;
            if (!list('[', ']', [&] {
                    auto s = quoted();
                    if (!s) return false;
                    out.push_back(std::move(*s));
                    return true;
                }))
                return std::nullopt;
            return ConfigValue(std::move(out));
        }
        if (word == "reals") {
            std::vector<double> out;
            if (!list('[', ']', [&] {
                    auto d = real();
                    if (!d) return false;
                    out.push_back(*d);
                    return true;
                }))
                return std::nullopt;
            return ConfigValue(std::move(out));
        }
        if (word == "dict") {
            RealDict out;
            if (!list('{', '}', [&] {
                    auto k = quoted();
                    if (!k || !expect(':')) return false;
                    auto d = real();
                    if (!d) return false;
                    out[*k] = *d;
                    return true;
                }))
                return std::nullopt;
            return ConfigValue(std::move(out));
        }
        fail(word.empty() ? "expected a value" : "unknown value '" + std::string(word) + "'");
        return std::nullopt;
    }

private:
    // Reads items separated by commas up to the closing character. "[]" is an empty list, but "[1,
    // ]" is refused, because after a comma another item must follow. The item function has to set
    // the parser's error before it returns false, as nothing is reported here on its behalf.
    template <typename F>
    bool list(char open, char close, F item) {
        if (!expect(open)) return false;
        if (eat(close)) return true;
        for (;;) {
            if (!item()) return false;
            if (eat(close)) return true;
            if (!expect(',')) return false;
        }
    }

    std::optional<ConfigValue> real_of(std::string_view tok) {
        double d = 0.0;
        auto r = std::from_chars(tok.data(), tok.data() + tok.size(), d);
        // The whole token must be used up, so "1.2.3" is refused. A size beyond the range of a
        // double, such as 1e999, is refused too, where an oversized integer would be capped.
        if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) {
            fail("bad number '" + std::string(tok) + "'");
            return std::nullopt;
        }
        return ConfigValue(d);
    }

    // cp comes from four hex digits, so it is at most 0xffff and three bytes are enough; the
    // caller has ruled surrogates out. For example 0x20ac becomes e2 82 ac, and 0xe9 becomes c3
    // a9.
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }

    std::string_view _s;
    // Position of the next unread byte. It moves only after a bounds check, so it does not pass
    // the end of the line.
    size_t _i = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------

ConfigLoadResult SectionedConfigFile::parse(std::string_view text) { return _parse(text, ""); }

// Replaces all sections with those of the text, and leaves none when the text is malformed, so
// half a file is not taken for settings. The source is used only to name the file in the log. The
// notes that save() checks are left alone here; clear() resets them.
ConfigLoadResult SectionedConfigFile::_parse(std::string_view text, const std::string& source) {
    _sections.clear();
    _section_index.clear();
    // Some editors start a UTF-8 file with a byte-order mark; it is not part of the first line.
    static constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    // Points into the section vector, which may move its elements when it grows. That is harmless
    // here because a section is added only at a header, and the header sets this pointer anew.
    Section* current = nullptr;
    int line_no = 0;
    size_t pos = 0;
    std::vector<std::pair<int, std::string>> saturated;  // line, number as written
    auto malformed = [&](const std::string& why) {
        _sections.clear();
        _section_index.clear();
        return ConfigLoadResult{ConfigLoadStatus::MALFORMED, line_no, why};
    };
    // The "<=" lets empty text, and the empty piece after a final newline, count as one blank
    // line; the tests for nl at the end of the text then leave the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        // Lines ending in CR LF read the same as lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return malformed("NUL byte");
        LineParser p(line);
        if (p.at_line_end()) {
            if (nl == text.size()) break;
            continue;
        }
        if (p.eat('[')) {
            auto name = p.name();
            // expect() and name() leave a reason in the parser but at_line_end() does not, hence
            // the fixed message when the error is empty.
            if (!name || !p.expect(']') || !p.at_line_end())
                return malformed(p.error.empty() ? "junk after section header" : p.error);
            current = &_find_or_add(*name);  // a repeated header continues its section
        } else {
            auto key = p.name();
            if (!key || !p.expect('=')) return malformed(p.error);
            auto value = p.value();
            if (!value) return malformed(p.error);
            if (!p.at_line_end()) return malformed("junk after value");
            if (!current) return malformed("key before any section");
            current->put(std::move(*key), std::move(*value));  // a repeated key: the later value wins
            if (!p.saturated.empty()) saturated.emplace_back(line_no, std::move(p.saturated));
        }
        if (nl == text.size()) break;
    }
    // Told only once the whole text reads: a malformed file has its own line, and its .bad copy.
    const std::string where = source.empty() ? std::string("config text") : source;
    for (const auto& [line, number] : saturated)
        log_line("config", "%s line %d: %s does not fit in 64 bits; read as %s", where.c_str(), line,
                 number.c_str(), number.front() == '-' ? "-9223372036854775808" : "9223372036854775807");
    return {};
}

ConfigLoadResult SectionedConfigFile::load(const std::string& path) {
    // Starts over, which also drops the notes of an earlier load, so that save() judges by this
    // one.
    clear();
    // Notes the path and the reason as well as returning them; save() then leaves the file alone
    // for as long as it exists.
    auto unreadable = [&](std::string why) {
        _unreadable_path = path;
        _unreadable_reason = why;
        return ConfigLoadResult{ConfigLoadStatus::UNREADABLE, 0, std::move(why)};
    };
    // A file in the way that cannot be read (a folder, a pipe, no permission) is refused with one line,
    // and the caller goes on with its defaults.
    auto refused = [&](std::string why) {
        // Once per path and reason: several readers load the same file at start.
        log_warn_once("config-refused:" + path + ":" + why, "config", "%s cannot be read (%s); not used",
                      path.c_str(), why.c_str());
        return unreadable(std::move(why));
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file, or a path that runs through something that is not a folder, leaves no
        // note behind, so a later save() is free to try creating the file.
        if (errno == ENOENT || errno == ENOTDIR) return {ConfigLoadStatus::MISSING, 0, "no such file"};
        return refused(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return refused("not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > MAX_FILE_BYTES) {
        // Far beyond any file this app writes: kept whole as .bad, moved out of the way, so the show starts
        // on defaults and its next save writes a fresh file.
        const std::string bad = config_bad_path(path);
        std::string err;
        if (!keep_bad_file(path, &err)) {
            log_line("config", "%s is larger than %zu MiB and could not be kept as %s (%s)", path.c_str(),
                     MAX_FILE_BYTES >> 20, bad.c_str(), err.c_str());
            // The oversized file is still at its path, so it is noted as unreadable and the next
            // save() does not replace it.
            return unreadable("file too large");
        }
        log_line("config", "%s is larger than %zu MiB; kept as %s", path.c_str(), MAX_FILE_BYTES >> 20, bad.c_str());
        ConfigLoadResult r{ConfigLoadStatus::MALFORMED, 0, "file too large"};
        r.kept_as = bad;
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused("cannot open");
    // The size seen and one byte more, so the first read meets the end; on should the file have grown.
    std::string bytes;
    // For a file of 100 bytes the first block is 101: the read delivers 100, meets the end and
    // stops the loop. If the file has grown since stat, the block fills up and reading goes on in
    // 64 KiB steps.
    for (std::size_t block = static_cast<std::size_t>(st.st_size) + 1; in; block = 1u << 16) {
        const std::size_t had = bytes.size();
        bytes.resize(had + block);
        in.read(bytes.data() + had, static_cast<std::streamsize>(block));
        // Cuts off the part of the block that was not filled; otherwise zero bytes would follow
        // the text and _parse() would refuse it.
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        // The size from stat may be out of date, so the limit is checked again on the bytes
        // actually read.
        if (bytes.size() > MAX_FILE_BYTES) return unreadable("file too large");
    }
    // Meeting the end of the file sets the stream's fail state too, so only bad() tells a real
    // read error. Parsing what had arrived by then could let the next save() drop the rest of the
    // file.
    if (in.bad()) return unreadable("read error");

    ConfigLoadResult r = _parse(bytes, path);
    if (r.status == ConfigLoadStatus::MALFORMED) {
        // Kept before any writer can replace it; a person can mend it and put it back.
        std::string bad = config_bad_path(path);
        std::string err;
        if (keep_bad_copy(path, bytes, &err)) {
            r.kept_as = bad;
            log_line("config", "%s does not parse (line %d: %s); kept as %s", path.c_str(), r.line,
                     r.reason.c_str(), bad.c_str());
        } else {
            // The only copy of the unparsed content is now the file itself, so save() is told to
            // leave this path alone.
            _unkept_bad_path = path;
            log_line("config", "%s does not parse (line %d: %s) and could not be kept as %s (%s)", path.c_str(),
                     r.line, r.reason.c_str(), bad.c_str(), err.c_str());
        }
    }
    return r;
}

// The two refusals concern only the path that this object last loaded; saving to another path goes
// ahead.
bool SectionedConfigFile::save(const std::string& path, ConfigFileMode mode) const {
    if (!_unkept_bad_path.empty() && _unkept_bad_path == path) {
        log_line("config", "not replacing %s: its unparsed content could not be kept", path.c_str());
        return false;
    }
    if (!_unreadable_path.empty() && _unreadable_path == path) {
        // Gone since (deleted or moved away): nothing left to lose.
        struct stat st {};
        // lstat sees a link even when its target is missing, so such a link still counts as
        // present. An error other than these two does not prove that the file is gone, and the
        // refusal stands.
        bool gone = ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
        if (!gone) {
            log_line("config", "not replacing %s: it exists but could not be read (%s)", path.c_str(),
                     _unreadable_reason.c_str());
            return false;
        }
    }
    std::string err;
    if (!write_file_atomic(path, to_text(), mode, &err)) {
        log_line("config", "could not write %s (%s)", path.c_str(), err.c_str());
        return false;
    }
    return true;
}

// Sections and keys come out in the order they were first added. Comments are not stored when a
// text is parsed, so those written by hand in a file are not in this output.
std::string SectionedConfigFile::to_text() const {
    std::string out;
    for (const auto& s : _sections) {
        if (!out.empty()) out += '\n';
        out += '[';
        put_name(out, s.name);
        out += "]\n";
        for (const auto& [k, v] : s.keys) {
            put_name(out, k);
            out += " = ";
            put_value(out, v);
            out += '\n';
        }
    }
    return out;
}

namespace {
std::uint32_t hash_of(std::string_view name) {
    // These hashes live only in memory and are not written anywhere, so it does not matter if
    // another standard library gives other values.
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}
}  // namespace

// Probes slot after slot from the hash's place until it finds the name or an empty slot. The index
// holds no names: name_at gives the name at a place in the caller's vector, so that vector and the
// index must agree. The loop ends because add() keeps at least half of the slots empty.
template <typename NameAt>
std::size_t SectionedConfigFile::PlaceIndex::find(std::string_view name, const NameAt& name_at) const {
    if (_slots.empty()) return NONE;
    const std::uint32_t h = hash_of(name);
    // The table size is a power of two (16, 32, 64 and so on), so the mask does the work of a
    // remainder.
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = _slots[i];
        // Places are stored plus one, which leaves zero to mean an empty slot; place 0 is held as
        // 1.
        if (s.place_plus_1 == 0) return NONE;
        if (s.hash == h && name_at(s.place_plus_1 - 1) == name) return s.place_plus_1 - 1;
    }
}

void SectionedConfigFile::PlaceIndex::add(std::string_view name, std::size_t place) {
    // Keeps the table at most half full. With 16 slots the eighth name still fits (8 * 2 = 16),
    // and the ninth (18) doubles the table to 32. The name is not checked for being present
    // already, so callers look it up first.
    if ((_count + 1) * 2 > _slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, _slots.size() * 2));
        // After the swap the new empty table is in use and old holds the previous slots, which are
        // placed again by their stored hashes without needing the names.
        old.swap(_slots);
        for (const Slot& s : old)
            if (s.place_plus_1 != 0) _put(s);
    }
    _put(Slot{static_cast<std::uint32_t>(place + 1), hash_of(name)});
    ++_count;
}

// Needs at least one empty slot or the search would not end; add() makes room before it calls
// this.
void SectionedConfigFile::PlaceIndex::_put(Slot slot) {
    const std::size_t mask = _slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (_slots[i].place_plus_1 != 0) i = (i + 1) & mask;
    _slots[i] = slot;
}

void SectionedConfigFile::PlaceIndex::clear() {
    _slots.clear();
    _count = 0;
}

std::size_t SectionedConfigFile::Section::place(const std::string& key) const {
    return index.find(key, [this](std::size_t i) -> const std::string& { return keys[i].first; });
}

ConfigValue* SectionedConfigFile::Section::find(const std::string& key) {
    const std::size_t at = place(key);
    return at == PlaceIndex::NONE ? nullptr : &keys[at].second;
}

const ConfigValue* SectionedConfigFile::Section::find(const std::string& key) const {
    const std::size_t at = place(key);
    return at == PlaceIndex::NONE ? nullptr : &keys[at].second;
}

void SectionedConfigFile::Section::put(std::string key, ConfigValue value) {
    // A known key gets its new value in place, so it keeps its position in the written file. The
    // pointer from find() holds only until the keys change.
    if (ConfigValue* v = find(key)) {
        *v = std::move(value);
        return;
    }
    // The index is updated first: the vector's size is still the new key's place, and the key has
    // not been moved away yet.
    index.add(key, keys.size());
    keys.emplace_back(std::move(key), std::move(value));
}

// Needed after a key is removed, because the places after it all drop by one. The index has no way
// to remove a single entry; a slot merely emptied would cut off names that were probed past it.
void SectionedConfigFile::Section::reindex() {
    index.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) index.add(keys[i].first, i);
}

SectionedConfigFile::Section* SectionedConfigFile::_find(const std::string& name) {
    const std::size_t at =
        _section_index.find(name, [this](std::size_t i) -> const std::string& { return _sections[i].name; });
    return at == PlaceIndex::NONE ? nullptr : &_sections[at];
}

const SectionedConfigFile::Section* SectionedConfigFile::_find(const std::string& name) const {
    const std::size_t at =
        _section_index.find(name, [this](std::size_t i) -> const std::string& { return _sections[i].name; });
    return at == PlaceIndex::NONE ? nullptr : &_sections[at];
}

SectionedConfigFile::Section& SectionedConfigFile::_find_or_add(const std::string& name) {
    // The returned reference, like the one at the end, holds only until sections are next added or
    // erased, as the vector may then move its elements.
    if (Section* s = _find(name)) return *s;
    _section_index.add(name, _sections.size());
    _sections.push_back(Section{name, {}, {}});
    return _sections.back();
}

// Null means that the section or the key is absent. The pointer leads into the stored data, so a
// later change to the sections or keys can make it stale.
const ConfigValue* SectionedConfigFile::get(const std::string& section, const std::string& key) const {
    const Section* s = _find(section);
    return s ? s->find(key) : nullptr;
}

ConfigValue SectionedConfigFile::get(const std::string& section, const std::string& key,
                                     const ConfigValue& def) const {
    const ConfigValue* v = get(section, key);
    return v ? *v : def;
}

// The default serves twice: it is the result when the key is absent, and it is handed to the
// conversion when a value is present.
#define VXR_TYPED_GET(RET, NAME, CONV, DEFTYPE)                                                              \
    RET SectionedConfigFile::NAME(const std::string& section, const std::string& key, DEFTYPE def) const { \
        const ConfigValue* v = get(section, key);                                                        \
        return v ? v->CONV(def) : def;                                                                   \
    }

VXR_TYPED_GET(bool, get_bool, to_bool, bool)
VXR_TYPED_GET(std::int64_t, get_int, to_int, std::int64_t)
VXR_TYPED_GET(double, get_real, to_real, double)
VXR_TYPED_GET(std::string, get_text, to_text, const std::string&)
VXR_TYPED_GET(Vec2d, get_vec2, to_vec2, Vec2d)
VXR_TYPED_GET(Vec2i, get_ivec2, to_ivec2, Vec2i)
VXR_TYPED_GET(Vec3d, get_vec3, to_vec3, Vec3d)
VXR_TYPED_GET(Rect2d, get_rect, to_rect, Rect2d)
VXR_TYPED_GET(std::vector<Vec2d>, get_vec2_array, to_vec2_array, const std::vector<Vec2d>&)
VXR_TYPED_GET(std::vector<std::string>, get_text_array, to_text_array, const std::vector<std::string>&)
VXR_TYPED_GET(std::vector<double>, get_real_array, to_real_array, const std::vector<double>&)
VXR_TYPED_GET(RealDict, get_real_dict, to_real_dict, const RealDict&)
#undef VXR_TYPED_GET

void SectionedConfigFile::set(const std::string& section, const std::string& key, ConfigValue value) {
    _find_or_add(section).put(key, std::move(value));
}

bool SectionedConfigFile::has_section(const std::string& section) const { return _find(section) != nullptr; }

bool SectionedConfigFile::has_key(const std::string& section, const std::string& key) const {
    return get(section, key) != nullptr;
}

std::vector<std::string> SectionedConfigFile::sections() const {
    // The names are copied, so a caller can erase sections while going through the list.
    std::vector<std::string> out;
    for (const auto& s : _sections) out.push_back(s.name);
    return out;
}

std::vector<std::string> SectionedConfigFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = _find(section))
        for (const auto& kv : s->keys) out.push_back(kv.first);
    return out;
}

void SectionedConfigFile::erase_section(const std::string& section) {
    const Section* s = _find(section);
    if (!s) return;
    // The pointer's distance from the start of the vector is the section's place. Erasing place 1
    // of four moves places 2 and 3 to 1 and 2, so the section index is rebuilt below; each
    // section's own key index moves along with it and stays right.
    _sections.erase(_sections.begin() + (s - _sections.data()));
    _section_index.clear();
    for (std::size_t i = 0; i < _sections.size(); ++i) _section_index.add(_sections[i].name, i);
}

void SectionedConfigFile::erase_key(const std::string& section, const std::string& key) {
    Section* s = _find(section);
    if (!s) return;
    const std::size_t at = s->place(key);
    if (at == PlaceIndex::NONE) return;
    // Erasing the last key leaves the section itself in place, so has_section() stays true and
    // to_text() still writes its header.
    s->keys.erase(s->keys.begin() + static_cast<std::ptrdiff_t>(at));
    s->reindex();
}

void SectionedConfigFile::clear() {
    _sections.clear();
    _section_index.clear();
    // The notes go together with the content, so after this save() treats every path alike until
    // another load.
    _unkept_bad_path.clear();
    _unreadable_path.clear();
    _unreadable_reason.clear();
}

}  // namespace vxr

/*
 * Compares and converts the one typed value that a ConfigValue holds in its variant. Exact
 * accessors such as as_int() and vec2() look only at the stored alternative and fall back to a
 * zero or empty value. The to_*() conversions switch on type(), read through those accessors and
 * return the caller's default when the value does not fit. Equality works on stored values, so it
 * treats NaN and the sign of zero differently from plain double comparison. Nothing here changes a
 * value after it is built.
 */
#include "core/config_value.h"

#include <cmath>
#include <limits>

namespace vxr {

// Indexed by the numeric value of ConfigType, so a type added or moved there has to be added or
// moved here and in ConfigValue::Storage as well.
const char* const CONFIG_TYPE_NAMES[12] = {"bool",  "int",   "real",  "text",  "vec2",  "ivec2",
                                           "vec3",  "rect",  "vec2s", "texts", "reals", "dict"};

namespace {

// Plain == would make a value holding NaN differ from its own copy, since NaN never equals itself.
bool same_real(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    // -0.0 and 0.0 differ as stored values.
    return a == b && std::signbit(a) == std::signbit(b);
}

bool finite2(Vec2d v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Converts a real to a signed integer type, clamping first because casting an out-of-range double
// is undefined behaviour. The caller must rule out NaN: it fails both comparisons and would reach
// the cast. T must be signed, as the upper bound is the negated minimum. For int, 3e9 gives
// 2147483647 and -2.9 gives -2.
template <typename T>
T saturate(double d) {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // 2^63 (or 2^31) itself is out of range; compare against the exact power of two.
    constexpr double hi = -lo;
    if (d <= lo) return std::numeric_limits<T>::min();
    if (d >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

// One shared empty object per type, so accessors that return a reference have something that
// outlives the call when the type does not match.
template <typename T>
const T& empty_of() {
    static const T empty{};
    return empty;
}

}  // namespace

// Values of different types are never equal, even when the numbers agree: INT 1 differs from REAL
// 1.0.
bool ConfigValue::operator==(const ConfigValue& o) const {
    if (type() != o.type()) return false;
    switch (type()) {
        case ConfigType::REAL:
            return same_real(as_real(), o.as_real());
        case ConfigType::VEC2:
            return same_real(vec2().x, o.vec2().x) && same_real(vec2().y, o.vec2().y);
        case ConfigType::VEC3:
            return same_real(vec3().x, o.vec3().x) && same_real(vec3().y, o.vec3().y) &&
                   same_real(vec3().z, o.vec3().z);
        case ConfigType::RECT: {
            Rect2d a = rect(), b = o.rect();
            return same_real(a.x, b.x) && same_real(a.y, b.y) && same_real(a.w, b.w) && same_real(a.h, b.h);
        }
        case ConfigType::VEC2_ARRAY: {
            const auto &a = vec2_array(), &b = o.vec2_array();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!same_real(a[i].x, b[i].x) || !same_real(a[i].y, b[i].y)) return false;
            return true;
        }
        case ConfigType::REAL_ARRAY: {
            const auto &a = real_array(), &b = o.real_array();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!same_real(a[i], b[i])) return false;
            return true;
        }
        case ConfigType::REAL_DICT: {
            const auto &a = real_dict(), &b = o.real_dict();
            if (a.size() != b.size()) return false;
            // Both maps iterate in key order, so equal dicts line up pair by pair. The size check
            // above keeps ib from running past its end.
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
                if (ia->first != ib->first || !same_real(ia->second, ib->second)) return false;
            return true;
        }
        // The remaining types (BOOL, INT, TEXT, IVEC2, TEXT_ARRAY) hold no doubles, so the
        // variant's own comparison is exact. A new type with a real inside needs its own case.
        default:
            return _v == o._v;
    }
}

bool ConfigValue::as_bool() const { return std::holds_alternative<bool>(_v) && std::get<bool>(_v); }
std::int64_t ConfigValue::as_int() const {
    auto p = std::get_if<std::int64_t>(&_v);
    return p ? *p : 0;
}
double ConfigValue::as_real() const {
    auto p = std::get_if<double>(&_v);
    return p ? *p : 0.0;
}
// On a match the reference points into this value's storage, so it must not be used after the
// value is assigned to or destroyed.
const std::string& ConfigValue::text() const {
    auto p = std::get_if<std::string>(&_v);
    return p ? *p : empty_of<std::string>();
}
Vec2d ConfigValue::vec2() const {
    auto p = std::get_if<Vec2d>(&_v);
    return p ? *p : Vec2d{};
}
Vec2i ConfigValue::ivec2() const {
    auto p = std::get_if<Vec2i>(&_v);
    return p ? *p : Vec2i{};
}
Vec3d ConfigValue::vec3() const {
    auto p = std::get_if<Vec3d>(&_v);
    return p ? *p : Vec3d{};
}
Rect2d ConfigValue::rect() const {
    auto p = std::get_if<Rect2d>(&_v);
    return p ? *p : Rect2d{};
}
const std::vector<Vec2d>& ConfigValue::vec2_array() const {
    auto p = std::get_if<std::vector<Vec2d>>(&_v);
    return p ? *p : empty_of<std::vector<Vec2d>>();
}
const std::vector<std::string>& ConfigValue::text_array() const {
    auto p = std::get_if<std::vector<std::string>>(&_v);
    return p ? *p : empty_of<std::vector<std::string>>();
}
const std::vector<double>& ConfigValue::real_array() const {
    auto p = std::get_if<std::vector<double>>(&_v);
    return p ? *p : empty_of<std::vector<double>>();
}
const RealDict& ConfigValue::real_dict() const {
    auto p = std::get_if<RealDict>(&_v);
    return p ? *p : empty_of<RealDict>();
}

// Any finite non-zero number counts as true, so 0.5 gives true while 0.0 and -0.0 give false. Text
// is not interpreted: "true" in quotes gives def.
bool ConfigValue::to_bool(bool def) const {
    switch (type()) {
        case ConfigType::BOOL: return as_bool();
        case ConfigType::INT: return as_int() != 0;
        case ConfigType::REAL: return std::isfinite(as_real()) ? as_real() != 0.0 : def;
        default: return def;
    }
}

std::int64_t ConfigValue::to_int(std::int64_t def) const {
    switch (type()) {
        case ConfigType::INT: return as_int();
        case ConfigType::BOOL: return as_bool() ? 1 : 0;
        // The finite check keeps NaN out of saturate(). A large finite real is clamped instead of
        // replaced by def: 1e300 gives the largest 64-bit integer.
        case ConfigType::REAL: return std::isfinite(as_real()) ? saturate<std::int64_t>(as_real()) : def;
        default: return def;
    }
}

double ConfigValue::to_real(double def) const {
    switch (type()) {
        case ConfigType::REAL: return std::isfinite(as_real()) ? as_real() : def;
        // Integers beyond 2^53 in magnitude may round: 9007199254740993 becomes 9007199254740992.
        case ConfigType::INT: return static_cast<double>(as_int());
        case ConfigType::BOOL: return as_bool() ? 1.0 : 0.0;
        default: return def;
    }
}

std::string ConfigValue::to_text(const std::string& def) const {
    return type() == ConfigType::TEXT ? text() : def;
}

Vec2d ConfigValue::to_vec2(Vec2d def) const {
    if (type() == ConfigType::VEC2) return finite2(vec2()) ? vec2() : def;
    if (type() == ConfigType::IVEC2) return {static_cast<double>(ivec2().x), static_cast<double>(ivec2().y)};
    return def;
}

Vec2i ConfigValue::to_ivec2(Vec2i def) const {
    if (type() == ConfigType::IVEC2) return ivec2();
    // One non-finite component rejects the whole pair, so a result never mixes stored and default
    // parts. (2.9, -1e12) gives (2, -2147483648).
    if (type() == ConfigType::VEC2 && finite2(vec2())) return {saturate<int>(vec2().x), saturate<int>(vec2().y)};
    return def;
}

Vec3d ConfigValue::to_vec3(Vec3d def) const {
    if (type() != ConfigType::VEC3) return def;
    Vec3d v = vec3();
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : def;
}

Rect2d ConfigValue::to_rect(Rect2d def) const {
    if (type() != ConfigType::RECT) return def;
    Rect2d r = rect();
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) ? r : def;
}

// All or nothing: a single non-finite element gives def for the whole array. A stored empty array
// passes the loop and comes back empty, not as def.
std::vector<Vec2d> ConfigValue::to_vec2_array(const std::vector<Vec2d>& def) const {
    if (type() != ConfigType::VEC2_ARRAY) return def;
    for (const auto& v : vec2_array())
        if (!finite2(v)) return def;
    return vec2_array();
}

std::vector<std::string> ConfigValue::to_text_array(const std::vector<std::string>& def) const {
    return type() == ConfigType::TEXT_ARRAY ? text_array() : def;
}

std::vector<double> ConfigValue::to_real_array(const std::vector<double>& def) const {
    if (type() != ConfigType::REAL_ARRAY) return def;
    for (double d : real_array())
        if (!std::isfinite(d)) return def;
    return real_array();
}

// The stored dict is returned as it is, without merging in keys from def, so a caller that needs a
// certain key still has to look for it.
RealDict ConfigValue::to_real_dict(const RealDict& def) const {
    if (type() != ConfigType::REAL_DICT) return def;
    for (const auto& [k, d] : real_dict())
        if (!std::isfinite(d)) return def;
    return real_dict();
}

}  // namespace vxr

#pragma once
// ConfigValue: one typed value of a config file. The twelve types below are all a config file stores;
// every value reads back with the type it was written with (a whole real stays a real, an empty array
// keeps its element type), and type() tells readers which one they hold.
//
//   ConfigValue v = 1.0;                 // REAL, not INT
//   if (v.type() == ConfigType::REAL_ARRAY && v.real_array().size() == 9) ...
//
// The to_*() conversions are what readers that clamp use: a non-finite real (a hand-edited "nan" or
// "inf") converts to the caller's default, so it never reaches a clamp.
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vxr {

struct Vec2d {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Vec2d&) const = default;
};

struct Vec2i {
    int x = 0;
    int y = 0;
    bool operator==(const Vec2i&) const = default;
};

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Vec3d&) const = default;
};

// Position and size.
struct Rect2d {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    bool operator==(const Rect2d&) const = default;
};

using RealDict = std::map<std::string, double>;

enum class ConfigType {
    BOOL,
    INT,
    REAL,
    TEXT,
    VEC2,
    IVEC2,
    VEC3,
    RECT,
    VEC2_ARRAY,
    TEXT_ARRAY,
    REAL_ARRAY,
    REAL_DICT,
};

// Names of the types, in ConfigType order (log lines, test messages).
extern const char* const CONFIG_TYPE_NAMES[12];

class ConfigValue {
public:
    // Alternatives in ConfigType order.
    using Storage = std::variant<bool, std::int64_t, double, std::string, Vec2d, Vec2i, Vec3d, Rect2d,
                                 std::vector<Vec2d>, std::vector<std::string>, std::vector<double>,
                                 RealDict>;

    ConfigValue() : _v(false) {}
    ConfigValue(bool b) : _v(b) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    ConfigValue(T i) : _v(static_cast<std::int64_t>(i)) {}
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    ConfigValue(T d) : _v(static_cast<double>(d)) {}
    ConfigValue(const char* s) : _v(std::string(s)) {}
    ConfigValue(std::string s) : _v(std::move(s)) {}
    ConfigValue(Vec2d v) : _v(v) {}
    ConfigValue(Vec2i v) : _v(v) {}
    ConfigValue(Vec3d v) : _v(v) {}
    ConfigValue(Rect2d v) : _v(v) {}
    ConfigValue(std::vector<Vec2d> v) : _v(std::move(v)) {}
    ConfigValue(std::vector<std::string> v) : _v(std::move(v)) {}
    ConfigValue(std::vector<double> v) : _v(std::move(v)) {}
    ConfigValue(RealDict v) : _v(std::move(v)) {}

    ConfigType type() const { return static_cast<ConfigType>(_v.index()); }
    bool operator==(const ConfigValue& o) const;  // NaN equals NaN here: equal as stored

    // Exact access; the caller has checked type(). Wrong type: a static empty value of the asked type.
    bool as_bool() const;
    std::int64_t as_int() const;
    double as_real() const;
    const std::string& text() const;
    Vec2d vec2() const;
    Vec2i ivec2() const;
    Vec3d vec3() const;
    Rect2d rect() const;
    const std::vector<Vec2d>& vec2_array() const;
    const std::vector<std::string>& text_array() const;
    const std::vector<double>& real_array() const;
    const RealDict& real_dict() const;

    // Conversions for readers. Each gives `def` for a type it does not convert or for a non-finite real.
    bool to_bool(bool def) const;                // BOOL; INT, REAL: non-zero
    std::int64_t to_int(std::int64_t def) const; // INT; BOOL; REAL truncated toward zero, saturated
    double to_real(double def) const;            // REAL (finite); INT; BOOL
    std::string to_text(const std::string& def) const;  // TEXT only
    Vec2d to_vec2(Vec2d def) const;              // VEC2 (finite); IVEC2
    Vec2i to_ivec2(Vec2i def) const;             // IVEC2; VEC2 (finite) truncated, saturated
    Vec3d to_vec3(Vec3d def) const;              // VEC3 (finite)
    Rect2d to_rect(Rect2d def) const;            // RECT (finite)
    std::vector<Vec2d> to_vec2_array(const std::vector<Vec2d>& def) const;       // all finite
    std::vector<std::string> to_text_array(const std::vector<std::string>& def) const;
    std::vector<double> to_real_array(const std::vector<double>& def) const;     // all finite
    RealDict to_real_dict(const RealDict& def) const;                            // all finite

    const Storage& storage() const { return _v; }

private:
    Storage _v;
};

}  // namespace vxr

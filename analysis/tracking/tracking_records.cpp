/*
 * Turns the tracking component's text and array answers into plain records. The text parsers split
 * an answer, check its field count and convert the fields through field_number or field_int, while
 * the matrix parser goes through float_array. No state is kept, and a malformed answer yields
 * defaults instead of an error.
 */
#include "analysis/tracking/tracking_records.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vxr {

// A leading number is enough, so "12px" reads 12; text without one, and inf or nan, read 0.
double field_number(const std::string& field) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (end == field.c_str() || !std::isfinite(v)) return 0.0;
    return v;
}

// Truncates toward zero, so "-2.7" gives -2. The clamp precedes the cast because converting a
// double outside the int range is undefined.
int field_int(const std::string& field) {
    const double v = std::trunc(field_number(field));
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

CrowdCount parse_crowd_count(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    const auto f = split_fields(*text);
    if (f.size() != 3) return {};
    return {field_int(f[0]), field_int(f[1]), field_number(f[2])};
}

ExposureRange parse_exposure_range(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    const auto f = split_fields(*text);
    if (f.size() != 4) return {};
    return {field_int(f[0]), field_int(f[1]), field_int(f[2]), field_number(f[3])};
}

PublishTransform parse_publish_transform(const std::optional<std::string>& text) {
    PublishTransform p;
    if (!text || text->empty()) return p;
    const auto f = split_fields(*text);
    // Extra fields are tolerated here, while the two parsers above want an exact count.
    if (f.size() < 8) return p;
    // Into 0..359 even for a negative rotation, which the picture's undo step would otherwise read as 0.
    p.rot = ((field_int(f[0]) % 360) + 360) % 360;
    p.mirror = field_number(f[1]) == 1.0;
    // The crop arrives as edges and is kept as origin and size: 10, 20, 110, 70 becomes x 10, y
    // 20, w 100, h 50. Edges that enclose nothing leave it empty.
    const double l = field_number(f[2]), t = field_number(f[3]), r = field_number(f[4]), b = field_number(f[5]);
    if (r > l && b > t) p.crop = {l, t, r - l, b - t};
    p.buf = {field_int(f[6]), field_int(f[7])};
    return p;
}

PreviewMatrix identity_matrix() {
    PreviewMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

std::optional<std::vector<float>> float_array(const NativeAnswer& answer) {
    if (const auto* f = std::get_if<std::vector<float>>(&answer)) return *f;
    if (const auto* d = std::get_if<std::vector<double>>(&answer)) {
        std::vector<float> out;
        out.reserve(d->size());
        // Out of float range stays out of range (infinite) instead of an undefined conversion.
        for (double v : *d) {
            if (std::isfinite(v) && std::fabs(v) > FLT_MAX) out.push_back(v > 0 ? INFINITY : -INFINITY);
            else out.push_back(static_cast<float>(v));
        }
        return out;
    }
    return std::nullopt;
}

PreviewMatrix parse_preview_matrix(const NativeAnswer& answer) {
    const auto a = float_array(answer);
    if (!a || a->size() < 16) return identity_matrix();
    PreviewMatrix m;
    // A non-finite entry, such as the infinity float_array makes of 1e39, becomes 0.
    for (size_t i = 0; i < 16; ++i) m[i] = std::isfinite((*a)[i]) ? (*a)[i] : 0.0f;
    return m;
}

}  // namespace vxr

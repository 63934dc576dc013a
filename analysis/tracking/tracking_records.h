#pragma once
// Records parsed from the tracking component's "|"-separated texts and arrays. A text with the wrong
// number of fields, or no answer at all, gives the record's zero form; a field that is not a finite
// number reads 0.
#include "native/answer_fields.h"
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "native/tracking.h"

namespace vxr {

struct CrowdCount {
    int n = 0;
    int max = 0;
    double conf = 0.0;
};

struct ExposureRange {
    int index = 0;  // current exposure index
    int min = 0;
    int max = 0;
    double step = 0.0;  // EV per index
};

struct TrackRect {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    bool empty() const { return w <= 0.0 || h <= 0.0; }
};

struct TrackSize {
    int w = 0, h = 0;
};

struct PublishTransform {
    int rot = 0;          // sensor rotation, degrees 0..359
    bool mirror = false;
    TrackRect crop;       // buffer pixels; empty when the component gave none
    TrackSize buf;
};

using PreviewMatrix = std::array<float, 16>;  // 4x4, column by column

double field_number(const std::string& field);                   // 0 when not a finite number
int field_int(const std::string& field);                         // clamped to the int range first

CrowdCount parse_crowd_count(const std::optional<std::string>& text);
ExposureRange parse_exposure_range(const std::optional<std::string>& text);
PublishTransform parse_publish_transform(const std::optional<std::string>& text);
PreviewMatrix parse_preview_matrix(const NativeAnswer& answer);  // identity unless >= 16 floats
PreviewMatrix identity_matrix();

// A float32 array, or a float64 array converted; empty for any other answer.
std::optional<std::vector<float>> float_array(const NativeAnswer& answer);

}  // namespace vxr

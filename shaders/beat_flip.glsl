// Beat flip, on the output warp: while "flip_on" is set, the half of the picture chosen by "src_half"
// along "axis" (0: left | right, 1: top | bottom; src_half 0 the left or top half) stays as it is and is
// also drawn over the other half: "treatment" 0 reflected across the middle line, 1 turned by 180°, 3
// repeated unchanged. Off, the picture passes through untouched.
uniform int axis = 0;
uniform bool flip_on = false;
uniform int src_half = 0;
uniform int treatment = 0;

void main() {
    vec2 uv = UV;
    if (flip_on) {
        float t = axis == 0 ? uv.x : uv.y;
        bool driving = src_half == 0 ? t < 0.5 : t >= 0.5;
        if (!driving) {
            if (treatment == 1) {
                uv = vec2(1.0) - uv;
            } else if (treatment == 3) {
                float shift = src_half == 0 ? -0.5 : 0.5;
                if (axis == 0) uv.x += shift; else uv.y += shift;
            } else {
                if (axis == 0) uv.x = 1.0 - uv.x; else uv.y = 1.0 - uv.y;
            }
        }
    }
    COLOR = texture(TEXTURE, uv) * MODULATE;
}

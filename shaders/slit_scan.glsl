// Slit-Scan: each strip of the picture shows a different moment. The stage's slice atlas ("slices", live
// while "slices_bound") already holds every strip as it was when last written, "write_index" being the
// strip written this frame of "bands"; the atlas is shown as it is, with a faint line where time is
// being written. "direction" 0 stacks the strips top to bottom, 1 left to right. Without an atlas (a
// region) the strips are staggered in place from the current frame. Intensity blends from the plain
// picture (0) to the full effect (1).
uniform float intensity = 1.0;
uniform int direction = 0;
uniform sampler2D slices;
uniform int write_index = 0;
uniform int bands = 32;
uniform bool slices_bound = false;

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 cur = texture(TEXTURE, UV);
    int n = max(bands, 1);
    float along = direction == 0 ? UV.y : UV.x;
    float strip = floor(along * float(n));
    vec4 fx;
    if (slices_bound) {
        fx = texture(slices, UV);
        // The strip written this frame (the writer places band b at strip n - 1 - b).
        float fresh = float(n - 1 - clamp(write_index, 0, n - 1));
        float edge = abs(along * float(n) - fresh - 0.5);
        fx.rgb += vec3(0.0, 1.0, 0.255) * 0.18 * smoothstep(0.5, 0.35, edge);
    } else {
        float shift = sin(strip * 0.9 + TIME * 1.7) * 0.03;
        vec2 uv = direction == 0 ? vec2(UV.x + shift, UV.y) : vec2(UV.x, UV.y + shift);
        fx = texture(TEXTURE, clamp(uv, 0.0, 1.0));
    }
    COLOR = vec4(mix(cur.rgb, fx.rgb, k), cur.a) * MODULATE;
}

// Slit-Scan: each strip of the picture shows a different moment, the newest at the top ("direction" 0)
// or the left (1), each further strip one frame older. The stage's slice atlas ("slices", live while
// "slices_bound") is a ring of "bands" shrunk whole frames, "write_index" the tile written this frame (see
// slice_write.glsl): strip d reads the tile written d frames ago, at its own place in the picture.
// Without an atlas (a region) the strips are staggered in place from the current frame. Intensity blends
// from the plain picture (0) to the full effect (1).
uniform float intensity = 1.0;
uniform int direction = 0;
uniform sampler2D slices;
uniform int write_index = 0;
uniform int bands = 32;
uniform bool slices_bound = false;

// As in slice_write.glsl: the ring's column count for n tiles.
int ring_cols(int n) {
    int cols = 1;
    for (int c = 1; c <= 16; ++c) {
        cols = c;
        if (c * c >= n) break;
    }
    return cols;
}

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 cur = texture(TEXTURE, UV);
    int n = clamp(bands, 1, 256);
    float along = direction == 0 ? UV.y : UV.x;
    float strip = floor(along * float(n));
    vec4 fx;
    if (slices_bound) {
        int age = clamp(int(strip), 0, n - 1);
        int tile = (clamp(write_index, 0, n - 1) - age + n) % n;
        int cols = ring_cols(n);
        int rows = (n + cols - 1) / cols;
        vec2 grid = vec2(float(cols), float(rows));
        vec2 cell = vec2(float(tile % cols), float(tile / cols));
        // Half an atlas pixel in from the tile's edges, so the filter never reads the next tile.
        vec2 inset = 0.5 * grid / vec2(textureSize(slices, 0));
        fx = texture(slices, (cell + clamp(UV, inset, 1.0 - inset)) / grid);
    } else {
        float shift = sin(strip * 0.9 + TIME * 1.7) * 0.03;
        vec2 uv = direction == 0 ? vec2(UV.x + shift, UV.y) : vec2(UV.x, UV.y + shift);
        fx = texture(TEXTURE, clamp(uv, 0.0, 1.0));
    }
    COLOR = vec4(mix(cur.rgb, fx.rgb, k), cur.a) * MODULATE;
}

// Glitch: rectangular blocks of the picture torn sideways, split into colour channels or inverted, a new
// set of blocks several times a second. "block_size" is a block's height in percent of the picture,
// "block_aspect" makes blocks wider (+) or taller (-) by powers of two, "block_count" is about how many
// blocks tear at once at intensity 1; intensity scales both the count and the tear.
uniform float intensity = 1.0;
uniform float block_count = 110.0;
uniform float block_size = 4.5;
uniform float block_aspect = 0.0;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    vec4 plain = texture(TEXTURE, UV);
    float aspect = ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0);
    float h = clamp(block_size, 0.5, 50.0) / 100.0;
    float w = h * exp2(clamp(block_aspect, -4.0, 4.0)) / aspect;
    vec2 grid = vec2(max(w, 0.002), max(h, 0.002));
    vec2 cell = floor(UV / grid);
    float cells = ceil(1.0 / grid.x) * ceil(1.0 / grid.y);
    float t = floor(TIME * 9.0);
    float chance = clamp(block_count * k / max(cells, 1.0), 0.0, 1.0);
    float pick = hash12(cell + vec2(t * 0.731, t * 1.113));
    if (pick >= chance || k <= 0.0) {
        COLOR = plain * MODULATE;
        return;
    }
    float kind = hash12(cell * 1.7 + t);
    float tear = (hash12(cell + t + 3.1) - 0.5) * 0.25 * min(k, 2.0);
    vec2 uv = vec2(fract(UV.x + tear), UV.y);
    vec4 c = texture(TEXTURE, uv);
    if (kind < 0.4) {
        float split = 0.02 * min(k, 2.0);
        c.r = texture(TEXTURE, uv + vec2(split, 0.0)).r;
        c.b = texture(TEXTURE, uv - vec2(split, 0.0)).b;
    } else if (kind < 0.55) {
        c.rgb = 1.0 - c.rgb;
    } else if (kind < 0.7) {
        c.rgb = c.gbr;
    }
    COLOR = vec4(c.rgb, plain.a) * MODULATE;
}

// Bloom: the parts brighter than "threshold" glow outwards over "radius" percent of the picture's width.
// One pass over a ring of taps, cheap enough for a software renderer; intensity is the glow's strength.
uniform float intensity = 1.0;
uniform float threshold = 0.6;
uniform float radius = 2.5;

vec3 bright(vec2 uv) {
    vec3 c = texture(TEXTURE, uv).rgb;
    float l = max(c.r, max(c.g, c.b));
    return c * max(l - threshold, 0.0) / max(1.0 - threshold, 0.05);
}

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    vec4 base = texture(TEXTURE, UV);
    float aspect = ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0);
    vec2 r = vec2(1.0, aspect) * clamp(radius, 0.1, 20.0) / 100.0;
    vec3 glow = bright(UV) * 0.2;
    float wsum = 0.2;
    // Two rings of eight taps, the inner one turned half a step, weighted towards the centre.
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.785398;
        vec2 d = vec2(cos(a), sin(a));
        vec2 d2 = vec2(cos(a + 0.392699), sin(a + 0.392699));
        glow += bright(UV + d2 * r * 0.45) * 0.12;
        glow += bright(UV + d * r) * 0.06;
        wsum += 0.18;
    }
    glow /= wsum;
    COLOR = vec4(base.rgb + glow * k * 1.6, base.a) * MODULATE;
}

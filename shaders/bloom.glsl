// Bloom: the parts brighter than "threshold" glow outwards over "radius" percent of the picture's width.
// One pass; intensity is the glow's strength.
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
    // Eight taps on two rings (a cross inside, a diagonal cross outside) and the centre: few enough
    // for a software renderer at the fast quality size, smooth enough once the glow is spread.
    vec3 glow = bright(UV) * 0.28;
    float wsum = 0.28;
    const vec2 CROSS[4] = vec2[4](vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(-1.0, 0.0), vec2(0.0, -1.0));
    for (int i = 0; i < 4; ++i) {
        vec2 d = CROSS[i];
        vec2 diag = vec2(d.x - d.y, d.x + d.y) * 0.7071;
        glow += bright(UV + d * r * 0.45) * 0.12;
        glow += bright(UV + diag * r) * 0.06;
        wsum += 0.18;
    }
    glow /= wsum;
    COLOR = vec4(base.rgb + glow * k * 1.6, base.a) * MODULATE;
}

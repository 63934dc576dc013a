// Displace: the picture pushed about by a moving field. Pattern 0 (Noise): a smooth flowing noise whose
// features are about 1 / "scale" of the picture, drifting at "speed". Pattern 1 (Radial): rings spreading
// from the centre, "scale" rings across, moving outwards at "speed". Intensity is how far pixels move.
uniform float intensity = 1.0;
uniform float scale = 3.0;
uniform float speed = 1.0;
uniform int pattern = 0;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash12(i), b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0)), d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    float aspect = ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0);
    float t = TIME * speed;
    vec2 off;
    if (pattern == 1) {
        vec2 p = (UV - 0.5) * vec2(aspect, 1.0);
        float r = length(p);
        float wave = sin(r * scale * 6.28318 * 2.0 - t * 4.0);
        off = (r > 0.0001 ? p / r : vec2(0.0)) * wave * 0.018 / vec2(aspect, 1.0);
    } else {
        vec2 p = UV * vec2(aspect, 1.0) * scale;
        off = vec2(noise(p + vec2(t * 0.6, 0.0)), noise(p + vec2(5.2, t * 0.5))) - 0.5;
        off *= 0.07;
    }
    vec2 uv = clamp(UV + off * k, 0.0, 1.0);
    COLOR = texture(TEXTURE, uv) * MODULATE;
}

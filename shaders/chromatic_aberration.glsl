// Chroma: a lens's colour fringes: red pushed outwards and blue inwards, more towards the edges, with a
// shimmer of "jitter" that changes every few frames.
uniform float intensity = 1.0;
uniform float amount = 0.025;
uniform float jitter = 0.004;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    vec2 d = UV - 0.5;
    float r2 = dot(d, d) * 2.0;
    float step_t = floor(TIME * 20.0);
    vec2 shake = vec2(hash12(vec2(step_t, floor(UV.y * 90.0))) - 0.5, hash12(vec2(step_t, 7.0)) - 0.5);
    vec2 off = d * amount * k * (0.4 + r2) + shake * jitter * k;
    vec4 c = texture(TEXTURE, UV);
    float r = texture(TEXTURE, UV + off).r;
    float b = texture(TEXTURE, UV - off).b;
    COLOR = vec4(r, c.g, b, c.a) * MODULATE;
}

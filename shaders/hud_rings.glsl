// HUD Rings: dashed rings turning round every tracked person (round the centre while nobody is tracked),
// "rings" of them, each cut into "steps" dashes, neighbours turning opposite ways. "ring_scale" sizes the
// rings against the person's size and "thickness" is the line width as a fraction of the picture's
// height. The tracked people come as in the Crowd effect ("crowd", "crowd_n", "aspect"). Intensity fades
// the rings and the darkening under them; 0 leaves the picture untouched.
uniform float intensity = 1.0;
uniform int steps = 32;
uniform int rings = 5;
uniform float ring_scale = 1.6;
uniform float thickness = 0.02;
uniform float crowd[32];
uniform int crowd_n = 0;
uniform float aspect = 1.777;

const vec3 GREEN = vec3(0.0, 1.0, 0.255);
const float TAU = 6.28318;

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 c = texture(TEXTURE, UV);
    float a = aspect > 0.0 ? aspect : 1.777;
    vec2 p = UV * vec2(a, 1.0);
    float px = 1.0 / max(ITEM_SIZE.y, 1.0);
    int n = clamp(crowd_n, 0, 8);
    int count = max(n, 1);
    int nr = clamp(rings, 1, 7);
    float dashes = float(clamp(steps, 1, 128));
    float line = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (i >= count) break;
        vec4 q = n == 0 ? vec4(0.5, 0.5, 0.25, 1.0)
                        : vec4(crowd[i * 4], crowd[i * 4 + 1], crowd[i * 4 + 2], crowd[i * 4 + 3]);
        if (q.w <= 0.0) continue;
        vec2 d = p - vec2(q.x * a, q.y);
        float dist = length(d);
        float ang = atan(d.y, d.x) / TAU;
        float base = max(q.z, 0.08) * 0.3 * clamp(ring_scale, 0.1, 12.0);
        for (int j = 0; j < 7; ++j) {
            if (j >= nr) break;
            float fj = float(j);
            float r = base * (1.0 + fj * 0.42);
            float w = max(thickness, 0.001) * (1.0 - fj * 0.08) * 0.5;
            float cover = 1.0 - smoothstep(w, w + px * 1.5, abs(dist - r));
            float turn = TIME * (0.05 + 0.03 * fj) * (mod(fj, 2.0) < 0.5 ? 1.0 : -1.0);
            float dash = step(fract(ang * dashes * (1.0 + fj * 0.25) + turn * dashes * 0.2), 0.55);
            line = max(line, cover * dash * q.w * (1.0 - fj * 0.09));
        }
    }
    vec3 under = c.rgb * (1.0 - 0.25 * k);
    COLOR = vec4(mix(under, GREEN, clamp(line, 0.0, 1.0) * k), c.a) * MODULATE;
}

// HUD: a heads-up display drawn over the picture in the interface's green. Modes: 0 Reticle (a centre
// crosshair and circle, corner brackets), 1 Full (the reticle, edge ticks, a sweeping scan line and a
// bracket round every tracked person), 2 Target (the brackets only; a searching arc while nobody is
// tracked). "hud_scale" sizes the reticle and brackets, "weight" is the line width as a fraction of the
// picture's height, "readout" 1 adds a level bar under each bracket. The tracked people come as in the
// Crowd effect ("crowd", "crowd_n", "aspect"). Intensity fades the display and the tint; 0 leaves the
// picture untouched.
uniform float intensity = 1.0;
uniform int mode = 1;
uniform float hud_scale = 1.0;
uniform float weight = 0.0035;
uniform int readout = 0;
uniform float crowd[32];
uniform int crowd_n = 0;
uniform float aspect = 1.777;

const vec3 GREEN = vec3(0.0, 1.0, 0.255);

float px_size() { return 1.0 / max(ITEM_SIZE.y, 1.0); }

// Coverage of a line of the HUD's width at distance `d` (height units).
float stroke(float d) {
    float w = max(weight, 0.0005) * 0.5;
    return 1.0 - smoothstep(w, w + px_size() * 1.5, d);
}

float segment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
    return stroke(length(pa - ba * h));
}

// Four corner brackets of a box centred on c with half-size h; arms of length l.
float brackets(vec2 p, vec2 c, vec2 h, float l) {
    vec2 q = abs(p - c);
    vec2 e = q - h;
    float best = 0.0;
    // Near a corner: within the arm length of it along one edge.
    if (q.x > h.x - l && q.y > h.y - l) {
        best = max(stroke(abs(e.x)) * step(q.y, h.y + 0.001), stroke(abs(e.y)) * step(q.x, h.x + 0.001));
    }
    return best;
}

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 c = texture(TEXTURE, UV);
    float a = aspect > 0.0 ? aspect : 1.777;
    vec2 p = UV * vec2(a, 1.0);          // height units, x across 0..aspect
    vec2 centre = vec2(0.5 * a, 0.5);
    float s = clamp(hud_scale, 0.1, 10.0);
    float line = 0.0;

    if (mode == 0 || mode == 1) {
        float arm = 0.06 * s, gap = 0.015 * s;
        line = max(line, segment(p, centre + vec2(gap, 0.0), centre + vec2(gap + arm, 0.0)));
        line = max(line, segment(p, centre - vec2(gap, 0.0), centre - vec2(gap + arm, 0.0)));
        line = max(line, segment(p, centre + vec2(0.0, gap), centre + vec2(0.0, gap + arm)));
        line = max(line, segment(p, centre - vec2(0.0, gap), centre - vec2(0.0, gap + arm)));
        line = max(line, stroke(abs(length(p - centre) - 0.11 * s)));
        line = max(line, brackets(p, centre, vec2(0.5 * a - 0.05, 0.45), 0.07));
    }
    if (mode == 1) {
        // Ticks along the top and bottom edges, and a scan line sweeping down.
        float tick = abs(fract(p.x / 0.05 + 0.5) - 0.5) * 0.05;
        float edge = min(p.y, 1.0 - p.y);
        line = max(line, stroke(tick) * step(edge, 0.025));
        float scan = fract(TIME * 0.25);
        line = max(line, 0.35 * stroke(abs(p.y - scan)));
    }
    int n = clamp(crowd_n, 0, 8);
    if (mode == 1 || mode == 2) {
        for (int i = 0; i < 8; ++i) {
            if (i >= n) break;
            float w = crowd[i * 4 + 3];
            if (w <= 0.0) continue;
            vec2 pc = vec2(crowd[i * 4] * a, crowd[i * 4 + 1]);
            float half_size = max(crowd[i * 4 + 2], 0.05) * 0.5 * s + 0.02;
            vec2 h = vec2(half_size * 0.8, half_size);
            line = max(line, brackets(p, pc, h, half_size * 0.45));
            if (readout == 1) {
                vec2 b0 = pc + vec2(-h.x, h.y + 0.02);
                line = max(line, segment(p, b0, b0 + vec2(2.0 * h.x * clamp(w, 0.0, 1.0), 0.0)));
            }
        }
        if (mode == 2 && n == 0) {
            float ang = atan(p.y - centre.y, p.x - centre.x);
            float sweep = fract((ang / 6.28318) - TIME * 0.3);
            line = max(line, stroke(abs(length(p - centre) - 0.14 * s)) * step(sweep, 0.25));
        }
    }
    vec3 tinted = mix(c.rgb, c.rgb * vec3(0.55, 0.9, 0.65), 0.35 * k);
    COLOR = vec4(mix(tinted, GREEN, clamp(line, 0.0, 1.0) * k), c.a) * MODULATE;
}

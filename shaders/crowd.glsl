// Crowd: the picture reacts to the tracked people ("crowd": x, y, size, weight per point, "crowd_n" of
// them; x, y in 0..1 of the picture with (0,0) top-left, size a fraction of its height; "aspect" the
// output's width / height, so the shapes stay round on the output). Modes: 0 Spotlight (light pools on
// each person, the rest sinks by "sink"), 1 Markers (a ring and a dot on each person), 2 Warp (the
// picture bulges by "push" round each person), 3 Blob (people merge into one glowing blob; outside it the
// picture sinks). "reach" is the radius of a person's pool, ring or blob. With nobody tracked one slow
// wandering point stands in, so the effect still shows. Intensity 0 leaves the picture untouched.
uniform float intensity = 1.0;
uniform int mode = 3;
uniform float reach = 0.45;
uniform float sink = 0.75;
uniform float push = 0.06;
uniform float crowd[32];
uniform int crowd_n = 0;
uniform float aspect = 1.777;

const vec3 GREEN = vec3(0.0, 1.0, 0.255);

int point_count() { return clamp(crowd_n, 0, 8); }

// Point i as (x, y, size, weight); the stand-in when nobody is tracked.
vec4 point(int i) {
    if (point_count() == 0) {
        return vec4(0.5 + 0.28 * sin(TIME * 0.31), 0.5 + 0.18 * sin(TIME * 0.23 + 1.0), 0.3, 0.6);
    }
    return vec4(crowd[i * 4], crowd[i * 4 + 1], crowd[i * 4 + 2], crowd[i * 4 + 3]);
}

void main() {
    float k = clamp(intensity, 0.0, 2.0);
    float a = aspect > 0.0 ? aspect : 1.777;
    vec2 scale = vec2(a, 1.0);
    int n = max(point_count(), 1);
    float px = 1.0 / max(ITEM_SIZE.y, 1.0);

    vec2 uv = UV;
    float light = 0.0;   // Spotlight: how lit this pixel is
    float ring = 0.0;    // Markers: outline coverage
    float field = 0.0;   // Blob: metaball field, 1 at the surface
    for (int i = 0; i < 8; ++i) {
        if (i >= n) break;
        vec4 p = point(i);
        if (p.w <= 0.0) continue;
        float r = max(reach, 0.01) * (0.4 + clamp(p.z, 0.0, 1.0));
        vec2 d = (UV - p.xy) * scale;
        float dist = length(d);
        // Only what the mode draws is worked out: the loop runs per pixel for up to eight people.
        if (mode == 0) {
            light = max(light, p.w * (1.0 - smoothstep(r * 0.55, r, dist)));
        } else if (mode == 1) {
            float w = 0.004 + 0.002 * p.w;
            ring = max(ring, 1.0 - smoothstep(w, w + px * 1.5, abs(dist - r * 0.5)));
            ring = max(ring, 1.0 - smoothstep(0.012, 0.012 + px * 1.5, dist));
        } else if (mode == 3) {
            field += p.w * r * r * 0.25 / (dist * dist + 1e-4);
        }
        if (mode == 2) {
            float fall = exp(-(dist * dist) / (r * r));
            vec2 dir = dist > 1e-4 ? d / dist : vec2(0.0);
            uv -= dir / scale * push * k * p.w * fall * 1.5;
        }
    }

    vec4 c = texture(TEXTURE, clamp(uv, 0.0, 1.0));
    vec3 rgb = c.rgb;
    float s = clamp(sink, 0.0, 1.0) * min(k, 1.0);
    if (mode == 0) {
        rgb *= mix(1.0 - s, 1.0 + 0.2 * min(k, 1.0), light);
    } else if (mode == 1) {
        rgb *= 1.0 - 0.3 * s;
        rgb = mix(rgb, GREEN, ring * min(k, 1.0));
    } else if (mode == 3) {
        float inside = smoothstep(0.85, 1.15, field);
        float rim = 1.0 - smoothstep(0.0, 0.12, abs(field - 1.0));
        rgb *= mix(1.0 - s, 1.0 + 0.15 * min(k, 1.0), inside);
        rgb = mix(rgb, GREEN, rim * 0.8 * min(k, 1.0));
    }
    COLOR = vec4(rgb, c.a) * MODULATE;
}

// Trails: the stage's own last picture ("prev_frame", live while "history_bound") laid back under the new
// one, so moving things leave trails that fade by "decay" each frame. Blend 0 (Mix) ghosts any picture;
// blend 1 (Max) keeps only what was brighter: light trails, best on dark content. Intensity scales the
// persistence. Without a history (a region) the trail is smeared from the current frame instead.
uniform float intensity = 1.0;
uniform float decay = 0.9;
uniform int blend = 0;
uniform sampler2D prev_frame;
uniform bool history_bound = false;

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 cur = texture(TEXTURE, UV);
    float keep = clamp(decay, 0.0, 0.99) * k;
    vec4 prev;
    if (history_bound) {
        prev = texture(prev_frame, UV);
    } else {
        // A short diagonal smear standing in for the frames a region has no memory of.
        vec2 step_uv = vec2(0.012, 0.006) * (0.5 + 0.5 * sin(TIME * 0.9));
        prev = vec4(0.0);
        float w = 1.0, wsum = 0.0;
        for (int i = 1; i <= 5; ++i) {
            w *= clamp(decay, 0.0, 0.99);
            prev += texture(TEXTURE, UV - step_uv * float(i)) * w;
            wsum += w;
        }
        prev /= max(wsum, 0.0001);
    }
    vec4 outc;
    if (blend == 1) {
        outc = max(cur, prev * keep);
    } else {
        outc = mix(cur, prev, keep);
    }
    COLOR = vec4(outc.rgb, max(cur.a, outc.a)) * MODULATE;
}

// Solarize: mode 0 (Invert) turns the whole frame negative; mode 1 (Solarize) flips only the tones above
// "threshold", the darkroom's half-negative look. Intensity blends from the plain picture (0) to the full
// effect (1).
uniform float intensity = 1.0;
uniform int mode = 0;
uniform float threshold = 0.5;

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 c = texture(TEXTURE, UV);
    vec3 fx;
    if (mode == 1) {
        // Soft edge, so the flip does not alias into speckle on gradients.
        vec3 above = smoothstep(vec3(threshold - 0.02), vec3(threshold + 0.02), c.rgb);
        fx = mix(c.rgb, 1.0 - c.rgb, above);
    } else {
        fx = 1.0 - c.rgb;
    }
    COLOR = vec4(mix(c.rgb, fx, k), c.a) * MODULATE;
}

// RGB Shift: red and blue pulled apart along a slowly swinging direction, green left in place.
// "amount" is the split at intensity 1, as a fraction of the picture's width.
uniform float intensity = 1.0;
uniform float amount = 0.02;

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    float a = amount * k;
    float swing = 0.35 * sin(TIME * 0.7);
    vec2 dir = vec2(1.0, swing * ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0));
    vec2 off = dir * a;
    vec4 c = texture(TEXTURE, UV);
    float r = texture(TEXTURE, UV + off).r;
    float b = texture(TEXTURE, UV - off).b;
    COLOR = vec4(r, c.g, b, c.a) * MODULATE;
}

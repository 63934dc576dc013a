// Image mask over the warped output, drawn as a full-output rectangle with normal blending: it paints
// black, as opaque as the mask hides. Brightness is the mask picture's luma times its alpha (a transparent
// pixel counts as black). Black hides, white shows; `invert` swaps them; `opacity` 1 hides fully (values
// from a file outside 0..1 are clamped here). `fit_mode` places the picture on the output: 0 STRETCH over
// it, 1 FIT whole inside it (the margins count as black), 2 FILL covering it (the overflow cropped).
uniform sampler2D mask_tex;
uniform bool invert = false;
uniform float opacity = 1.0;
uniform int fit_mode = 0;

void main() {
    vec2 uv = UV;
    vec2 mask_size = vec2(textureSize(mask_tex, 0));
    if (fit_mode != 0 && mask_size.x > 0.0 && mask_size.y > 0.0 && ITEM_SIZE.x > 0.0 && ITEM_SIZE.y > 0.0) {
        vec2 k = ITEM_SIZE / mask_size;
        float scale = fit_mode == 1 ? min(k.x, k.y) : max(k.x, k.y);
        vec2 shown = mask_size * scale;
        uv = (UV * ITEM_SIZE - (ITEM_SIZE - shown) * 0.5) / shown;
    }
    float bright = 0.0;
    if (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0) {
        vec4 m = texture(mask_tex, uv);
        bright = dot(m.rgb, vec3(0.299, 0.587, 0.114)) * m.a;
    }
    if (invert) bright = 1.0 - bright;
    float hide = (1.0 - bright) * clamp(opacity, 0.0, 1.0);
    COLOR = vec4(0.0, 0.0, 0.0, hide * MODULATE.a);
}

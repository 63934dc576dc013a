// Draws the item's texture tinted by its modulate colour: the canvas's default and the example every
// effect shader follows (the built-ins TEXTURE, UV, MODULATE, COLOR... are described in
// platform/gfx/shader.h). A uniform may carry its default: uniform float intensity = 1.0;
uniform float intensity = 1.0;

void main() {
    COLOR = texture(TEXTURE, UV) * MODULATE;
}

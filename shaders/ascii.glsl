// ASCII: the picture as a grid of 5x5 glyphs, "columns" across, lit in each cell's own colour.
// "alphabet" holds the 37 glyph bitmaps (bit r*5+c = row r from the top, column c from the left); "mode"
// picks the glyphs: 0 by brightness (denser glyphs for brighter cells), 1 binary ("1" bright, "0" dark),
// 2 random glyphs that change with time, 3 the performer's text ("text_chars", "text_len" of them)
// repeated across the grid. "spacing" is the gap between glyphs in glyph dots. Intensity blends from the
// plain picture (0) to the full grid (1).
uniform float intensity = 1.0;
uniform float columns = 120.0;
uniform float spacing = 1.0;
uniform int mode = 0;
uniform int text_len = 0;
uniform int text_chars[64];
uniform int alphabet[37];

const int BLANK = 36;
// The same glyph table, for materials that were never given one (a drawn region's effect gets only
// "intensity"): "A" is never blank, so a zero there means no table was written.
const int GLYPHS[37] = int[37](
    18415150, 16301615, 31491134, 16303663, 32554047, 1096767, 32039998, 18415153,
    32641183, 6594844, 18128177, 32539681, 18405233, 18667121, 15255086, 1097263,
    25646638, 18136623, 16267326, 4329631, 15255089, 4539953, 18732593, 18157905,
    4329809, 32575775, 15324974, 14815428, 32584238, 16265743, 9415048, 16268351,
    15252526, 2236959, 15252014, 15235630, 0);
// Glyph codes from sparse to dense: blank Y 1 T C O N A 0 E.
const int RAMP[10] = int[10](36, 24, 27, 19, 2, 14, 13, 0, 26, 4);

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float k = clamp(intensity, 0.0, 1.0);
    vec4 plain = texture(TEXTURE, UV);
    float cols = clamp(columns, 1.0, 480.0);
    float cell_px = max(ITEM_SIZE.x / cols, 1.0);
    vec2 px = UV * ITEM_SIZE;
    vec2 cell = floor(px / cell_px);
    vec2 cell_uv = clamp((cell + 0.5) * cell_px / ITEM_SIZE, 0.0, 1.0);
    vec4 src = texture(TEXTURE, cell_uv);
    float lum = dot(src.rgb, vec3(0.299, 0.587, 0.114));

    int code = BLANK;
    if (mode == 1) {
        code = lum > 0.5 ? 27 : 26;
    } else if (mode == 2) {
        float t = floor(TIME * 8.0 + hash12(cell) * 4.0);
        code = lum < 0.08 ? BLANK : int(hash12(cell + t * 1.37) * 35.99);
    } else if (mode == 3 && text_len > 0) {
        int per_row = int(ceil(ITEM_SIZE.x / cell_px));
        int idx = int(cell.y) * per_row + int(cell.x);
        int n = min(text_len, 64);
        code = text_chars[idx - (idx / n) * n];
    } else {
        code = RAMP[clamp(int(lum * 9.99), 0, 9)];
    }
    code = clamp(code, 0, BLANK);

    // The glyph takes 5 of every 5 + spacing dots of its cell.
    float dots = 5.0 + clamp(spacing, 0.0, 4.0);
    vec2 in_cell = (px - cell * cell_px) / cell_px * dots - 0.5 * (dots - 5.0);
    bool lit = false;
    if (in_cell.x >= 0.0 && in_cell.y >= 0.0 && in_cell.x < 5.0 && in_cell.y < 5.0) {
        int c = int(in_cell.x);
        int r = int(in_cell.y);
        int bits = alphabet[0] != 0 ? alphabet[code] : GLYPHS[code];
        lit = ((bits >> (r * 5 + c)) & 1) == 1;
    }
    // Glyphs carry the cell's colour, lifted so dark cells still read; the ground is near black.
    vec3 ink = mode == 3 ? max(src.rgb, vec3(0.25)) * 1.2 : src.rgb * 1.3 + 0.08;
    vec3 grid = lit ? min(ink, vec3(1.0)) : src.rgb * 0.06;
    COLOR = vec4(mix(plain.rgb, grid, k), plain.a) * MODULATE;
}
